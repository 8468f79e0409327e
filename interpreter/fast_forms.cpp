// The fast forms of prepared common events, run inline by the dispatcher.
// Each does what the command it replaced does, with its jump lines found
// and its operands resolved once. Their arithmetic computes in 32 bits and
// wraps on overflow, as common events always ran; a fast-form code that
// reaches here without its prepared data (a damaged file, a map event) does
// nothing.
#include "interpreter/fast_forms.h"

#include "core/error_message.h"
#include "data/database.h"
#include "data/fast_operand.h"
#include "data/page_conditions.h"
#include "data/reference_numbers.h"
#include "interpreter/fast_form_codes.h"
#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"
#include "picture/display_state.h"

namespace {

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Subtract(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Multiply(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// INT_MIN / -1 wraps to INT_MIN; callers keep b from being 0.
int32_t Divide(int32_t a, int32_t b) { return b == -1 ? Wrap(0u - static_cast<uint32_t>(a)) : a / b; }
int32_t Remainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// Loop ends and continues of prepared loops: another round while the
// innermost counter allows it.
bool TakeRound(Game_Interpreter& in)
{
    if (in.loopCounters.empty() || in.loopCounters.back() <= 0) return false;
    in.loopCounters.back() -= 1;
    return true;
}

void RunNumberBranch(Game_Interpreter& in, const EventCommand& c, int32_t op)
{
    const std::vector<int32_t>& j = c.FastValues;
    if (j.size() < 11 || c.FastPointers.size() < 2) return;
    if (int32_t* state = in.BranchSlot(c.Indent)) *state = BRANCH_TAKEN;
    in.pc = CompareCondition(op, c.FastPointers[0].Get(), c.FastPointers[1].Get()) ? j[6] : j[10];
}

void RunElse(Game_Interpreter& in, const EventCommand& c)
{
    if (c.FastValues.size() < 2) return;
    int32_t* state = in.BranchSlot(c.Indent);
    const int32_t wanted = c.Number(1);
    if (state && *state == wanted) {
        *state = BRANCH_TAKEN;
        return;
    }
    in.pc = c.FastValues[1] - 1;
}

void RunVariableOperation(const EventCommand& c, int32_t assign, int32_t calc)
{
    const std::vector<FastOperand>& p = c.FastPointers;
    if (p.size() < 3) return;
    const int32_t a = p[1].Get();
    const int32_t b = p[2].Get();
    int32_t v = 0;
    switch (calc) {
    case 0: v = Add(a, b); break;
    case 1: v = Subtract(a, b); break;
    default: v = Multiply(a, b); break;
    }
    switch (assign) {
    case 0: p[0].Set(v); break;
    case 1: p[0].Set(Add(p[0].Get(), v)); break;
    case 2: p[0].Set(Subtract(p[0].Get(), v)); break;
    default: p[0].Set(Multiply(p[0].Get(), v)); break;
    }
}

void RunDivideByLiterals(const EventCommand& c, bool difference)
{
    const std::vector<FastOperand>& p = c.FastPointers;
    if (p.size() < 3) return;
    const int32_t divisor = difference ? Subtract(p[1].Get(), p[2].Get()) : Add(p[1].Get(), p[2].Get());
    // The pre-pass only makes this form for a divisor that is not 0.
    if (divisor == 0) return;
    p[0].Set(Divide(p[0].Get(), divisor));
}

void RunOne(Game_Interpreter& in, EventCommand& c)
{
    const int32_t code = c.Code();
    const std::vector<int32_t>& j = c.FastValues;
    if (code >= FAST_VARIABLE_OPERATION && code <= FAST_VARIABLE_OPERATION + 32) {
        const int32_t assign = (code - FAST_VARIABLE_OPERATION) / 10;
        const int32_t calc = (code - FAST_VARIABLE_OPERATION) % 10;
        if (calc <= 2) RunVariableOperation(c, assign, calc);
        return;
    }
    if (code >= FAST_NUMBER_BRANCH && code <= FAST_NUMBER_BRANCH + 6) {
        RunNumberBranch(in, c, code - FAST_NUMBER_BRANCH);
        return;
    }
    switch (code) {
    case FAST_SKIP_RUN:
    case FAST_EMPTY_COUNTED_LOOP:
    case FAST_ENDLESS_LOOP_END:
        if (!j.empty()) in.pc = j[0];
        return;
    case FAST_BREAK:
        if (j.empty()) return;
        in.pc = j[0];
        in.PopLoop();
        return;
    case FAST_CONTINUE:
        if (j.size() < 2) return;
        if (TakeRound(in)) {
            in.pc = j[0];
        } else {
            in.pc = j[1];
            in.PopLoop();
        }
        return;
    case FAST_COUNTED_LOOP_END:
        if (j.empty()) return;
        if (TakeRound(in)) in.pc = j[0];
        else in.PopLoop();
        return;
    case FAST_ELSE:
        RunElse(in, c);
        return;
    case FAST_DIVIDE_BY_SUM:
    case FAST_DIVIDE_BY_DIFFERENCE:
        RunDivideByLiterals(c, code == FAST_DIVIDE_BY_DIFFERENCE);
        return;
    case FAST_DATABASE_WRITE:
    case FAST_DATABASE_READ:
        RunDatabaseForm(c, code == FAST_DATABASE_READ);
        return;
    default:
        return;
    }
}

// The forms that may follow one another here without a trip through the
// dispatcher: they never wait, end the run, show anything or change lists.
bool RunsInLine(const EventCommand& c)
{
    const int32_t code = c.Code();
    if (code >= FAST_VARIABLE_OPERATION && code <= FAST_DIVIDE_BY_DIFFERENCE) return true;
    if (code >= FAST_NUMBER_BRANCH && code <= FAST_NUMBER_BRANCH + 6) return true;
    switch (code) {
    case FAST_SKIP_RUN:
    case FAST_BREAK:
    case FAST_CONTINUE:
    case FAST_EMPTY_COUNTED_LOOP:
    case FAST_ELSE:
    case FAST_ENDLESS_LOOP_END:
    case FAST_COUNTED_LOOP_END:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ApplyDatabaseOperator(int32_t op, int32_t x, int32_t v, int32_t& result)
{
    switch (op) {
    case 0: result = v; return true;
    case 1: result = Add(x, v); return true;
    case 2: result = Subtract(x, v); return true;
    case 3: result = Multiply(x, v); return true;
    case 4: result = v == 0 ? x : Divide(x, v); return true;
    case 5: result = v == 0 ? 1 : Remainder(x, v); return true;
    case 6: result = std::max(x, v); return true;
    case 7: result = std::min(x, v); return true;
    default: return false;
    }
}

// 250100 (the variable into the cell) and 250101 (the cell into the
// variable). The cell is found anew each run from the command's type and
// item and the data number of this run.
void RunDatabaseForm(const EventCommand& c, bool read)
{
    const std::vector<int32_t>& j = c.FastValues;
    const std::vector<FastOperand>& p = c.FastPointers;
    if (j.size() < 5 || p.size() < 4) return;
    Database& db = p[0].TargetDatabase();
    const int32_t d = p[1].Get();
    if (d < 0) {
        ShowErrorMessage(FormatText(GetSystemMessage("DB操作：データ番号がマイナスです！ => データ %d"), d),
                         FormatProcessingPoint(), "");
        return;
    }
    const int32_t type = c.Number(1);
    const int32_t item = c.Number(3);
    const int32_t op = j[2];
    const bool knownInRange = j[4] != 0;
    const bool inRange = d < db.GetDataCount(type);
    if (!read) {
        if (!knownInRange && !inRange) {
            // No type grows past the row limit: the write is refused as the
            // command refuses it. A type that is gone has nothing to grow.
            if (d >= MAX_CHANGEABLE_ROWS) {
                ShowErrorMessage(FormatSystemMessage("格納先 %d 代入値 %d  変数処理:エラー、代入できません",
                                                     static_cast<int32_t>(DatabaseCellReference(CHANGEABLE_DB_FIRST, type, d, item)),
                                                     p[2].Get()),
                                 FormatProcessingPoint(), "");
                return;
            }
            if (type < 0 || static_cast<size_t>(type) >= db.typeData.size()) return;
            db.SetDataCount(type, d + 1);
        }
        const int32_t* cell = db.GetNumberAddress(type, d, item);
        int32_t result = 0;
        if (ApplyDatabaseOperator(op, cell ? *cell : 0, p[2].Get(), result)) db.SetNumber(type, d, item, result);
        return;
    }
    const int32_t* cell = (knownInRange || inRange) ? db.GetNumberAddress(type, d, item) : nullptr;
    const int32_t source = cell ? *cell : p[3].Get();
    int32_t result = 0;
    if (ApplyDatabaseOperator(op, p[2].Get(), source, result)) p[2].Set(result);
}

// A run of fast forms goes on here, command after command, exactly as the
// dispatcher would take them: each counts once, the frame's limit and a
// pending restart stop the run where the dispatcher would, and the running
// line is published before each command. The dispatcher counts the last.
void RunFastForm(Game_Interpreter& in, EventCommand& c)
{
    RunOne(in, c);
    std::vector<EventCommand>* list = in.CommandList();
    if (!list) return;
    for (;;) {
        if (CommandCounter + 1 >= COMMANDS_PER_FRAME_LIMIT || Display.RestartPending) return;
        const int64_t next = int64_t{in.pc} + 1;
        if (next < 0 || static_cast<size_t>(next) >= list->size()) return;
        EventCommand& following = (*list)[static_cast<size_t>(next)];
        if (!RunsInLine(following)) return;
        CommandCounter += 1;
        in.pc = static_cast<int32_t>(next);
        in.currentLine = in.pc;
        RunningLine = in.pc;
        RunOne(in, following);
    }
}
