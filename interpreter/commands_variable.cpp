#include "interpreter/commands_variable.h"

#include "core/error_message.h"
#include "core/random.h"
#include "data/event_command.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "text/text_codes.h"

#include <cmath>

namespace {

// The stored games were made with this value of pi; angles at the quadrant
// borders come out as they always have only with it.
constexpr double PI = 3.1415926535;

int32_t Limit(int64_t value) { return static_cast<int32_t>(std::clamp(value, -VAROP_LIMIT, VAROP_LIMIT)); }

// A quotient that leaves 32 bits (INT_MIN / -1, abs(INT_MIN)) is beyond any
// stored number; it becomes the bound instead of wrapping to its negative.
int32_t FitOrBound(int64_t value)
{
    if (value > INT32_MAX || value < INT32_MIN) return static_cast<int32_t>(VAROP_LIMIT);
    return static_cast<int32_t>(value);
}

// trunc() toward zero, limited to the bound. Limiting first keeps the
// conversion defined for any double.
int32_t TruncLimit(double value)
{
    if (std::isnan(value)) return 0;
    const double bound = static_cast<double>(VAROP_LIMIT);
    return static_cast<int32_t>(std::trunc(std::clamp(value, -bound, bound)));
}

int64_t DivisorOf(int64_t value) { return value == 0 ? 1 : value; }

int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }

int32_t WrappingAbs(int32_t value) { return value < 0 ? Wrap(0u - static_cast<uint32_t>(value)) : value; }

// Division and remainder in 64 bits so INT_MIN / -1 is defined; the
// quotient then wraps back to INT_MIN as 32-bit arithmetic does.
int32_t WrappingDivide(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(static_cast<int64_t>(a) / b)); }
int32_t WrappingRemainder(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<int64_t>(a) % b); }

}  // namespace

int32_t DrawGameRandom() { return GenerateRandom(0, 0); }

int32_t CalculateInteger(int32_t calc, int32_t a, int32_t b, RandomDraw draw)
{
    const int64_t x = a;
    const int64_t y = b;
    switch (calc) {
        case 0: return Limit(x + y);
        case 1: return Limit(x - y);
        case 2: return Limit(x * y);
        case 3: return FitOrBound(x / DivisorOf(y));
        case 4: return static_cast<int32_t>(x % DivisorOf(y));
        case 5: return a & b;
        case VAROP_CALC_RANDOM: {
            // The width reaches 2^32 for operands at both ends of the range;
            // 64 bits keep it from wrapping to 0.
            const uint64_t width = static_cast<uint64_t>(std::llabs(x - y)) + 1;
            const uint64_t r = static_cast<uint32_t>(draw());
            return static_cast<int32_t>(std::min(x, y) + static_cast<int64_t>(r % width));
        }
        default: return 0;
    }
}

double CalculateReal(int32_t calc, int32_t a, int32_t b)
{
    const double x = a;
    const double y = b;
    const double bound = static_cast<double>(VAROP_LIMIT);
    switch (calc) {
        case 0: return x + y;
        case 1: return x - y;
        case 2: return std::clamp(x * y, -bound, bound);
        case 3: return x / (b == 0 ? 1.0 : y);
        case 4: return static_cast<double>(static_cast<int64_t>(a) % DivisorOf(b));
        case 5: return static_cast<double>(a & b);
        default: return 0.0;
    }
}

int32_t AngleOfPoint(int32_t x, int32_t y)
{
    const double degrees = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 1800.0 / PI;
    const int64_t d = static_cast<int64_t>(std::trunc(degrees));
    return static_cast<int32_t>((3600 + d) % 3600);
}

int32_t PreparedAngleOfPoint(int32_t x, int32_t y)
{
    const double degrees = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 1800.0 / PI;
    return static_cast<int32_t>(static_cast<int64_t>(std::trunc(degrees + 3600.0)) % 3600);
}

int32_t SineTimes1000(double tenths) { return TruncLimit(std::sin(tenths * PI / 1800.0) * 1000.0); }
int32_t CosineTimes1000(double tenths) { return TruncLimit(std::cos(tenths * PI / 1800.0) * 1000.0); }

int32_t AssignInteger(int32_t assign, int32_t old, int32_t v, int32_t a, int32_t b)
{
    const int64_t o = old;
    const int64_t w = v;
    switch (assign) {
        case 0: return v;
        case 1: return Limit(o + w);
        case 2: return Limit(o - w);
        case 3: return Limit(o * w);
        case 4: return FitOrBound(o / DivisorOf(w));
        case 5: return static_cast<int32_t>(o % DivisorOf(w));
        case 6: return std::max(old, v);
        case 7: return std::min(old, v);
        case 8: return FitOrBound(std::llabs(w));
        case VAROP_ASSIGN_ANGLE: return AngleOfPoint(a, b);
        case VAROP_ASSIGN_SINE: return SineTimes1000(static_cast<double>(v));
        case VAROP_ASSIGN_COSINE: return CosineTimes1000(static_cast<double>(v));
        // Operators 12-15 have no meaning: the target keeps its value.
        default: return old;
    }
}

int32_t AssignReal(int32_t assign, int32_t old, double v, int32_t a, int32_t b)
{
    const double o = old;
    switch (assign) {
        case 0: return TruncLimit(v);
        case 1: return TruncLimit(o + v);
        case 2: return TruncLimit(o - v);
        // Limiting the real product covers the 64-bit test of old x trunc(v):
        // that product never exceeds the real one in size nor differs in sign.
        case 3: return TruncLimit(o * v);
        case 4: return TruncLimit(o / (v == 0.0 ? 1.0 : v));
        case 5: {
            const double divisor = std::trunc(std::clamp(v, -4294967296.0, 4294967296.0));
            return static_cast<int32_t>(static_cast<int64_t>(old) % DivisorOf(static_cast<int64_t>(divisor)));
        }
        case 6: return v > o ? TruncLimit(v) : old;
        case 7: return v < o ? TruncLimit(v) : old;
        case 8: return TruncLimit(std::fabs(std::trunc(v)));
        case VAROP_ASSIGN_ANGLE: return AngleOfPoint(a, b);
        case VAROP_ASSIGN_SINE: return SineTimes1000(v);
        case VAROP_ASSIGN_COSINE: return CosineTimes1000(v);
        default: return old;
    }
}

int32_t PreparedCalculate(int32_t calc, int32_t a, int32_t b, RandomDraw draw)
{
    const uint32_t x = static_cast<uint32_t>(a);
    const uint32_t y = static_cast<uint32_t>(b);
    switch (calc) {
        case 0: return Wrap(x + y);
        case 1: return Wrap(x - y);
        case 2: return Wrap(x * y);
        case 3: return b == 0 ? a : WrappingDivide(a, b);
        case 4: return b == 0 ? 0 : WrappingRemainder(a, b);
        case 5: return a & b;
        case VAROP_CALC_RANDOM: {
            // The width is taken as the 32-bit difference, wrapped, as it
            // always was; abs(INT_MIN) + 1 is still a non-zero width.
            const uint32_t width = static_cast<uint32_t>(WrappingAbs(Wrap(x - y))) + 1u;
            const uint32_t r = static_cast<uint32_t>(draw());
            return Wrap(static_cast<uint32_t>(std::min(a, b)) + r % width);
        }
        default: return 0;
    }
}

int32_t PreparedAssign(int32_t assign, int32_t old, int32_t v, int32_t a, int32_t b)
{
    const uint32_t o = static_cast<uint32_t>(old);
    const uint32_t w = static_cast<uint32_t>(v);
    switch (assign) {
        case 0: return v;
        case 1: return Wrap(o + w);
        case 2: return Wrap(o - w);
        case 3: return Wrap(o * w);
        case 4: return v == 0 ? old : WrappingDivide(old, v);
        case 5: return v == 0 ? 0 : WrappingRemainder(old, v);
        case 6: return std::max(old, v);
        case 7: return std::min(old, v);
        case 8: return WrappingAbs(v);
        case VAROP_ASSIGN_ANGLE: return PreparedAngleOfPoint(a, b);
        case VAROP_ASSIGN_SINE: return SineTimes1000(static_cast<double>(v));
        case VAROP_ASSIGN_COSINE: return CosineTimes1000(static_cast<double>(v));
        default: return old;
    }
}

namespace {

// The cells the pre-pass bound: 0 the target, 1 and 2 the operands. The
// handles check their cell on every use, so a prepared command survives
// row changes and reloads under it.
int32_t ReadPreparedCell(const EventCommand& command, size_t index) { return command.FastPointers[index].Get(); }

void WritePreparedCell(const EventCommand& command, size_t index, int32_t value)
{
    command.FastPointers[index].Set(value);
}

}  // namespace

bool RunPreparedVariableOperation(EventCommand& command)
{
    const std::vector<int32_t>& layout = command.FastValues;
    if (layout.size() < 3 || command.FastPointers.size() < 3) return false;
    const int32_t form = layout[0];
    if (form != 1 && form != 2) return false;
    const int32_t assign = layout[1];
    const int32_t calc = layout[2];

    const int32_t a = ReadPreparedCell(command, 1);
    const int32_t b = form == 1 ? ReadPreparedCell(command, 2) : 0;
    const int32_t v = form == 1 ? PreparedCalculate(calc, a, b) : a;
    const int32_t old = ReadPreparedCell(command, 0);
    WritePreparedCell(command, 0, PreparedAssign(assign, old, v, a, b));
    return true;
}

int32_t LeadingDecimalNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturates: a long digit string in a text is not a reason to wrap.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

namespace {

bool NamesNumber(int32_t reference) { return Variables.IsNumberReference(reference); }

// Operand value of the general form: a literal when flagged, a number
// variable's value, or the leading number of a string variable.
int32_t ReadNumberOrText(Game_Interpreter& self, int32_t operand)
{
    if (NamesNumber(operand)) return self.ReadOperand(operand);
    return LeadingDecimalNumber(self.ReadStringOperand(operand));
}

int32_t ReportNumber(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

void ReportIndirection(const char* key, int32_t value)
{
    ShowErrorMessage(FormatSystemMessage(key, value), FormatProcessingPoint(), "");
}

// The command's arguments, read once: a long range runs many passes.
struct Operation {
    int32_t target;
    int32_t operand1;
    int32_t operand2;
    int32_t flags;
    // The database form's type, data and item operands; the type is also
    // the number of further targets of a range.
    int32_t type;
    int32_t data;
    int32_t item;
};

// The string form: the target names a text.
void AssignText(Game_Interpreter& self, const Operation& op, int32_t target)
{
    const int32_t flags = op.flags;
    const int32_t assign = AssignmentOperatorOf(flags);
    std::string text = assign == 1 ? self.ReadStringOperand(target) : std::string();
    const int32_t operand1 = (flags & VAROP_INDIRECT_OPERAND1) ? self.ReadOperand(op.operand1) : op.operand1;
    const int32_t operand2 = (flags & VAROP_INDIRECT_OPERAND2) ? self.ReadOperand(op.operand2) : op.operand2;
    if (operand1 != 0 && (NamesNumber(operand1) || (flags & VAROP_LITERAL_OPERAND1))) {
        ShowErrorMessage(GetSystemMessage("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"),
                         GetSystemMessage("格納したい場合は、「右辺の左」にだけ、数値を格納して下さい"),
                         FormatProcessingPoint());
        return;
    }
    std::string added;
    if (CalculationOperatorOf(flags) == 0 && operand2 != 0) {
        added = self.ReadStringOperand(operand2);
        if (added == "<<ERROR>>") added.clear();
    }
    text += ExpandTextCodes(std::move(added), self.mapEventId, self.commonEventId, self.mapId);
    self.WriteStringVariable(target, text);
}

enum class Pass { Next, End };

Pass RunPass(Game_Interpreter& self, const Operation& op, int64_t k, bool ranged)
{
    const int32_t flags = op.flags;
    const int32_t first = op.target;

    int64_t target0 = 0;
    bool cellMissing = false;
    if (first == VAROP_DATABASE_TARGET) {
        const int64_t type = self.ReadOperand(op.type);
        const int64_t data = self.ReadOperand(op.data);
        const int64_t item = self.ReadOperand(op.item);
        // Each operand must lie inside the numbering, or the sum would name
        // some other cell.
        cellMissing = type < 0 || type >= DATABASE_TYPES || data < 0 || data >= DATABASE_ROWS || item < 0 ||
                      item >= DATABASE_ITEMS;
        target0 = DatabaseCellReference(VAROP_DATABASE_TARGET, type, data, item);
    } else {
        target0 = int64_t{first} + k;
        if (target0 > INT32_MAX) return Pass::End;
    }
    // A cell outside the numbering is never read (its number would name a
    // neighbour); it reads as 0 and a write to it is reported, not stored.
    auto readTarget = [&](int64_t reference) {
        return cellMissing ? 0 : self.ReadOperand(static_cast<int32_t>(reference));
    };

    const bool indirectTarget = (flags & VAROP_INDIRECT_TARGET) != 0;
    const int32_t target = indirectTarget ? readTarget(target0) : ReportNumber(target0);
    if (!cellMissing || indirectTarget) {
        if (!NamesNumber(target)) {
            if (ranged) return Pass::Next;
            AssignText(self, op, target);
            return Pass::End;
        }
    }
    int32_t old = readTarget(target0);

    int32_t a = (flags & VAROP_LITERAL_OPERAND1) ? op.operand1 : ReadNumberOrText(self, op.operand1);
    int32_t b = (flags & VAROP_LITERAL_OPERAND2) ? op.operand2 : ReadNumberOrText(self, op.operand2);
    if (flags & VAROP_INDIRECT_OPERAND1) {
        if (a < MAP_SELF_FIRST) {
            ReportIndirection("変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d", a);
            return Pass::End;
        }
        a = ReadNumberOrText(self, a);
    }
    if (flags & VAROP_INDIRECT_OPERAND2) {
        if (b < MAP_SELF_FIRST) {
            ReportIndirection("変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d", b);
            return Pass::End;
        }
        b = ReadNumberOrText(self, b);
    }

    int64_t writeTarget = target0;
    bool writeMissing = cellMissing;
    if (indirectTarget) {
        const int32_t reference = old;
        if (reference < MAP_SELF_FIRST) {
            ReportIndirection("変数操作エラーD：999999以下の場所に格納しようとしました > %d", reference);
            return Pass::End;
        }
        old = self.ReadOperand(reference);
        writeTarget = reference;
        writeMissing = false;
    }
    EventRefreshPending = 1;

    const int32_t assign = AssignmentOperatorOf(flags);
    const int32_t calc = CalculationOperatorOf(flags);
    int32_t value = (flags & VAROP_REAL_MODE) ? AssignReal(assign, old, CalculateReal(calc, a, b), a, b)
                                              : AssignInteger(assign, old, CalculateInteger(calc, a, b), a, b);
    if ((flags & VAROP_LIMIT_999999) && assign != VAROP_ASSIGN_ANGLE) value = std::clamp(value, -999999, 999999);

    if (writeMissing) {
        ShowErrorMessage(FormatSystemMessage("格納先 %d 代入値 %d  変数処理:エラー、代入できません",
                                             ReportNumber(writeTarget), value),
                         FormatProcessingPoint(), "");
        return Pass::End;
    }
    self.WriteVariable(static_cast<int32_t>(writeTarget), value);
    return Pass::Next;
}

}  // namespace

bool Game_Interpreter::CommandVariableOperation()
{
    if (EventCommand* command = CurrentCommand(); command && RunPreparedVariableOperation(*command)) return true;
    const Operation op{Arg(1), Arg(2), Arg(3), Arg(4), Arg(5), Arg(6), Arg(7)};
    const int64_t passes = (op.flags & VAROP_RANGE) ? std::max(op.type, 0) : 0;
    for (int64_t k = 0; k <= passes; ++k) {
        // Every further pass costs like a command, so a huge range ends at
        // the frame's limit and the runaway report names it.
        if (k > 0) {
            CommandCounter += 1;
            if (CommandCounter >= COMMANDS_PER_FRAME_LIMIT) break;
        }
        if (RunPass(*this, op, k, passes > 0) == Pass::End) break;
    }
    return true;
}
