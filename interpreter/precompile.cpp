// The common-event pre-pass: rewrites simple commands of every common event
// into fast forms with pre-computed jump lines and prepared operands, so that
// loops, branches and arithmetic of common events run without scanning for
// targets or decoding reference numbers. Map events are never prepared.
#include "interpreter/precompile.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/startup.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/fast_operand.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"
#include "interpreter/database_names.h"
#include "interpreter/fast_form_codes.h"
#include "interpreter/label_walk.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

using CommandList = std::vector<EventCommand>;

constexpr int32_t ENDLESS_LOOP_ROUNDS = 2000000000;
constexpr int MAX_PREPARED_CONDITIONS = 4;
constexpr int MAX_PREPARED_CASE_LINES = 5;
constexpr int PUMP_EVERY_EVENTS = 40;
constexpr int VALWATCH_PAUSE_MS = 400;

void SetArg(EventCommand& c, size_t k, int32_t value)
{
    if (c.Numbers.size() <= k) c.Numbers.resize(k + 1, 0);
    c.Numbers[k] = value;
}
void SetCode(EventCommand& c, int32_t code) { SetArg(c, 0, code); }
void Unprepare(EventCommand& c)
{
    c.FastValues.clear();
    c.FastPointers.clear();
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

int32_t LineOf(size_t index) { return static_cast<int32_t>(index); }

// A stack of line numbers whose bottom -1 means "no open loop"; popping
// never removes that bottom, so unbalanced loops in damaged lists stay safe.
class LineStack {
public:
    int32_t Top() const { return lines_.back(); }
    void Push(int32_t line) { lines_.push_back(line); }
    int32_t Pop()
    {
        if (lines_.size() == 1) return -1;
        const int32_t top = lines_.back();
        lines_.pop_back();
        return top;
    }

private:
    std::vector<int32_t> lines_{-1};
};

// Runs of two or more comment lines (and, outside test play, debug texts)
// are jumped over in one step.
void PrepareSkippableRuns(CommandList& list, bool testPlay)
{
    const auto skippable = [testPlay](int32_t code) {
        return code == 103 || code == FAST_SKIP_RUN || (!testPlay && (code == 106 || code == 107));
    };
    size_t runStart = 0;
    size_t runLength = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (skippable(list[i].Code())) {
            if (runLength == 0) runStart = i;
            ++runLength;
            continue;
        }
        if (runLength >= 2) {
            SetCode(list[runStart], FAST_SKIP_RUN);
            list[runStart].FastPointers.clear();
            list[runStart].FastValues = {LineOf(i) - 1};
        }
        runLength = 0;
    }
}

// Forward: every continue learns the start of the loop it is in.
void PrepareContinues(CommandList& list)
{
    LineStack starts;
    for (size_t i = 0; i < list.size(); ++i) {
        const int32_t code = list[i].Code();
        if (IsLoopStartCode(code)) {
            starts.Push(LineOf(i));
        } else if (IsLoopEndCode(code)) {
            starts.Pop();
        } else if (code == 176 && starts.Top() != -1) {
            SetCode(list[i], FAST_CONTINUE);
            list[i].FastPointers.clear();
            list[i].FastValues = {starts.Top(), 0};
        }
    }
}

// Backward: breaks, continues and loop ends learn the other end of their loop.
void PrepareLoopEnds(CommandList& list)
{
    LineStack ends;
    for (size_t n = list.size(); n-- > 0;) {
        EventCommand& c = list[n];
        const int32_t code = c.Code();
        if (IsLoopEndCode(code)) {
            ends.Push(LineOf(n));
        } else if (code == 171 && ends.Top() != -1) {
            SetCode(c, FAST_BREAK);
            c.FastPointers.clear();
            c.FastValues = {ends.Top()};
        } else if (code == FAST_CONTINUE) {
            if (ends.Top() != -1 && c.FastValues.size() >= 2) {
                c.FastValues[1] = ends.Top();
            } else {
                SetCode(c, 176);
                Unprepare(c);
            }
        } else if (code == 170) {
            const int32_t e = ends.Pop();
            if (e != -1) {
                SetCode(list[static_cast<size_t>(e)], FAST_ENDLESS_LOOP_END);
                list[static_cast<size_t>(e)].FastValues = {LineOf(n)};
            }
        } else if (code == 179 || code == FAST_EMPTY_COUNTED_LOOP) {
            // A count of literal 0 skips the body at once. Without a loop end
            // below there is nothing to skip to: the plain command then goes
            // on with the next line, and so does the unprepared form.
            if (c.Number(1) == 0 && ends.Top() != -1) {
                SetCode(c, FAST_EMPTY_COUNTED_LOOP);
                c.FastPointers.clear();
                c.FastValues = {ends.Top()};
            }
            const int32_t e = ends.Pop();
            if (e != -1) {
                SetCode(list[static_cast<size_t>(e)], FAST_COUNTED_LOOP_END);
                list[static_cast<size_t>(e)].FastValues = {LineOf(n)};
            }
        }
    }
}

void PrepareLabelJump(CommandList& list, size_t line)
{
    EventCommand& c = list[line];
    c.FastPointers.clear();
    const std::string& wanted = c.Text(0);
    // A label text with escape codes is expanded at run time.
    if (wanted.find('\\') != std::string::npos) {
        c.FastValues.clear();
        return;
    }
    const std::optional<LabelWalk> target =
        WalkToLabel(list, line, [&wanted](const EventCommand& label) { return label.Text(0) == wanted; });
    if (!target) {
        c.FastValues.clear();
        return;
    }
    std::vector<int32_t> values{1, target->line, static_cast<int32_t>(target->operations.size())};
    for (const LoopOperation& op : target->operations) {
        if (op.leave) {
            values.push_back(-1);
            values.push_back(-1);
        } else {
            values.push_back(op.indent);
            values.push_back(op.endless ? ENDLESS_LOOP_ROUNDS : 0);
        }
    }
    c.FastValues = std::move(values);
}

// The first line after `line` with the same indent, or the list's end.
int32_t NextSameIndent(const CommandList& list, size_t line)
{
    for (size_t i = line + 1; i < list.size(); ++i) {
        if (list[i].Indent == list[line].Indent) return LineOf(i);
    }
    return LineOf(list.size());
}

void PrepareCaseLine(CommandList& list, size_t line)
{
    EventCommand& c = list[line];
    if (!c.FastValues.empty()) return;
    c.FastPointers.clear();
    c.FastValues = {1, NextSameIndent(list, line)};
    if (c.Code() == 420) SetCode(c, FAST_ELSE);
}

bool IsBranchCase(int32_t code) { return code == 401 || code == 420 || code == FAST_ELSE; }

void PrepareNumberBranch(VariableStore& store, CommandList& list, size_t line, int32_t commonEvent)
{
    EventCommand& branch = list[line];
    const int8_t indent = branch.Indent;
    // The case lines of this branch, up to its end line.
    std::vector<size_t> caseLines;
    size_t endLine = list.size();
    for (size_t i = line + 1; i < list.size(); ++i) {
        if (list[i].Indent != indent) continue;
        const int32_t code = list[i].Code();
        if (code == 499) {
            endLine = i;
            break;
        }
        if (IsBranchCase(code)) caseLines.push_back(i);
    }
    // Case lines that an earlier pass tied to this branch go back to the
    // plain case entry, so that a branch left unprepared never has its
    // first case jump straight to the end.
    for (size_t i : caseLines) {
        if (!list[i].FastValues.empty() && list[i].FastValues[0] == 2) Unprepare(list[i]);
    }

    Unprepare(branch);
    const int32_t n = branch.Number(1) & 15;
    if (n > MAX_PREPARED_CONDITIONS || endLine == list.size() ||
        caseLines.size() > static_cast<size_t>(MAX_PREPARED_CASE_LINES)) {
        return;
    }
    std::vector<int32_t> values(12, 0);
    std::vector<FastOperand> operands;
    for (int32_t k = 0; k < n; ++k) {
        const size_t at = 2 + 3 * static_cast<size_t>(k);
        const int32_t left = branch.Number(at);
        const int32_t right = branch.Number(at + 1);
        const int32_t flags = branch.Number(at + 2);
        if (left >= CHANGEABLE_DB_FIRST) return;
        std::optional<FastOperand> l = FastOperand::Resolve(store, left, commonEvent);
        std::optional<FastOperand> r = (flags & 0x10) || right < MAP_SELF_FIRST
                                           ? std::optional<FastOperand>(FastOperand::Literal(right))
                                           : FastOperand::Resolve(store, right, commonEvent);
        if (!l || !r) return;
        operands.push_back(*l);
        operands.push_back(*r);
        values[2 + static_cast<size_t>(k)] = flags & 15;
    }
    size_t cases = 0;
    for (size_t i : caseLines) {
        EventCommand& c = list[i];
        if (c.Code() == 401 && cases < 5) values[6 + cases++] = LineOf(i);
        // An else line made a fast else by an earlier pass belongs to this
        // branch now.
        if (c.Code() == FAST_ELSE) SetCode(c, 420);
        c.FastPointers.clear();
        c.FastValues = {2, LineOf(endLine)};
    }
    values[10] = LineOf(endLine);
    for (size_t i : caseLines) {
        if (list[i].Code() == 420) {
            values[10] = LineOf(i);
            break;
        }
    }
    values[0] = 1;
    values[1] = n;
    branch.FastValues = std::move(values);
    branch.FastPointers = std::move(operands);
    // Operators 7-15 never hold; the kept form sends such a branch to its
    // else line as the plain branch does.
    if (n == 1 && branch.FastValues[2] <= 6) SetCode(branch, FAST_NUMBER_BRANCH + branch.FastValues[2]);
}

int32_t SelectorKind(int32_t selector)
{
    switch (selector) {
    case DATABASE_SELECTOR_CHANGEABLE:
        return DATABASE_KIND_CHANGEABLE;
    case DATABASE_SELECTOR_SYSTEM:
        return DATABASE_KIND_SYSTEM;
    default:
        return DATABASE_KIND_USER;
    }
}

// Names of a database command resolve once; the command keeps the numbers.
void ResolveDatabaseNames(EventCommand& c, int32_t selector)
{
    int32_t flags = c.Number(4);
    // The command itself reads names only with four texts; below that it
    // ignores the name bits, and so does the pre-pass.
    if ((flags & 0xF0000) == 0 || c.Strings.size() < 4) return;
    if (flags & 0x10000) {
        if (const auto type = FindDatabaseTypeByName(selector, c.Text(1))) {
            SetArg(c, 1, *type);
            if (c.Number(2) != -3 && c.Number(3) != -3) flags &= ~0x10000;
        }
    }
    const int32_t t = c.Number(1);
    if (t >= 0 && t < MAP_SELF_FIRST && static_cast<size_t>(t) < DatabaseOfKind(SelectorKind(selector)).typeData.size()) {
        if ((flags & 0x20000) && selector != DATABASE_SELECTOR_CHANGEABLE) {
            if (const auto data = FindDatabaseDataByName(selector, t, c.Text(2))) {
                SetArg(c, 2, *data);
                if (c.Number(3) != -3) flags &= ~0x20000;
            }
        }
        if (flags & 0x40000) {
            if (const auto item = FindDatabaseItemByName(selector, t, c.Text(3))) {
                SetArg(c, 3, *item);
                if (c.Number(2) != -3) flags &= ~0x40000;
            }
        }
    }
    SetArg(c, 4, flags);
}

void PrepareDatabaseCommand(VariableStore& store, EventCommand& c, int32_t commonEvent)
{
    const int32_t selector = (c.Number(4) >> 8) & 15;
    if (selector > DATABASE_SELECTOR_USER) return;
    ResolveDatabaseNames(c, selector);
    Unprepare(c);

    const int32_t type = c.Number(1);
    const int32_t data = c.Number(2);
    const int32_t item = c.Number(3);
    const int32_t flags = c.Number(4);
    const int32_t variable = c.Number(5);
    const int32_t direction = (flags >> 12) & 15;
    // Names still unresolved are looked up, and reported, by the command.
    const int32_t openNames = c.Strings.size() >= 4 ? flags & 0x70000 : flags & 0x20000;
    if (c.Numbers.size() < 6 || !store.IsNumberReference(variable) || variable >= DATABASE_FIRST ||
        type < 0 || type >= MAP_SELF_FIRST || item < 0 || item >= MAP_SELF_FIRST || data < 0 || (flags & 15) != 0 ||
        openNames != 0 || direction > 1) {
        return;
    }
    // Writes always go to the changeable database, whatever the selector;
    // the fast form writes to the selected one, so only that selector gets it.
    if (direction == 0 && selector != DATABASE_SELECTOR_CHANGEABLE) return;
    const int32_t kind = SelectorKind(selector);
    const Database& db = DatabaseOfKind(kind);
    const int32_t code = db.GetItemCode(type, item);
    if (static_cast<size_t>(type) >= db.typeData.size() || !IsNumberItemCode(code)) return;

    const auto operand = [&](int32_t n) {
        return n < MAP_SELF_FIRST ? std::optional<FastOperand>(FastOperand::Literal(n))
                                 : FastOperand::Resolve(store, n, commonEvent);
    };
    const std::optional<FastOperand> dataOperand = operand(data);
    const std::optional<FastOperand> variableOperand = operand(variable);
    if (!dataOperand || !variableOperand) return;
    const bool knownInRange = data < MAP_SELF_FIRST && data < db.GetDataCount(type) && selector != DATABASE_SELECTOR_CHANGEABLE;
    c.FastValues = {1, code - NUMBER_ITEM_BASE, (flags >> 4) & 15, direction, knownInRange ? 1 : 0};
    c.FastPointers = {FastOperand::WholeDatabase(kind), *dataOperand, *variableOperand,
                      FastOperand::ItemDefaultOf(kind, type, item)};
    SetCode(c, FAST_DATABASE_WRITE + direction);
}

void PrepareVariableOperation(VariableStore& store, EventCommand& c, int32_t commonEvent)
{
    Unprepare(c);
    const int32_t target = c.Number(1);
    const int32_t left = c.Number(2);
    const int32_t right = c.Number(3);
    const int32_t flags = c.Number(4);
    if (target == CHANGEABLE_DB_FIRST || (flags & 0x100FF) != 0) return;
    if (!store.IsNumberReference(left) || !store.IsNumberReference(right) || left >= DATABASE_FIRST ||
        right >= DATABASE_FIRST) {
        return;
    }
    const auto operand = [&](int32_t n) {
        return n < MAP_SELF_FIRST ? std::optional<FastOperand>(FastOperand::Literal(n))
                                 : FastOperand::Resolve(store, n, commonEvent);
    };
    const std::optional<FastOperand> t = FastOperand::Resolve(store, target, commonEvent);
    const std::optional<FastOperand> a = operand(left);
    const std::optional<FastOperand> b = operand(right);
    if (!t || !a || !b) return;

    const int32_t assign = (flags >> 8) & 15;
    const int32_t calc = (flags >> 12) & 15;
    const int32_t form = (calc == 0 || calc == 1) && right == 0 ? 2 : 1;
    c.FastValues = {form, assign, calc, 0, 0, 0, 0, 0};
    c.FastPointers = {*t, *a, *b};
    if (assign < 4 && calc < 3) {
        SetCode(c, FAST_VARIABLE_OPERATION + 10 * assign + calc);
    } else if (assign == 4 && left < MAP_SELF_FIRST && right < MAP_SELF_FIRST) {
        // Integer division by the sum or difference of two literals that is
        // known not to be 0.
        if (calc == 0 && left + right != 0) SetCode(c, FAST_DIVIDE_BY_SUM);
        else if (calc == 1 && left != right) SetCode(c, FAST_DIVIDE_BY_DIFFERENCE);
    }
}

// Fast forms that an earlier pass made go back to their command first and
// are prepared again; the others keep their form.
void TurnBack(EventCommand& c)
{
    const int32_t code = c.Code();
    const int32_t offset = code - FAST_VARIABLE_OPERATION;
    if (offset >= 0 && offset <= 43 && offset % 10 <= 3) SetCode(c, 121);
    else if (code >= FAST_NUMBER_BRANCH && code <= FAST_NUMBER_BRANCH + 5) SetCode(c, 111);
}

void PreparePerCommand(VariableStore& store, CommandList& list, int32_t commonEvent, bool testPlay)
{
    for (size_t i = 0; i < list.size(); ++i) {
        EventCommand& c = list[i];
        TurnBack(c);
        switch (c.Code()) {
        case 106:
            // Debug texts do nothing outside test play but show a message box.
            if (!testPlay && !c.Strings.empty() && !StartsWith(c.Text(0), "MessageBox:")) SetCode(c, 103);
            break;
        case 213:
            PrepareLabelJump(list, i);
            break;
        case 401:
        case 420:
            PrepareCaseLine(list, i);
            break;
        case 111:
            PrepareNumberBranch(store, list, i, commonEvent);
            break;
        case 250:
            PrepareDatabaseCommand(store, c, commonEvent);
            break;
        case 121:
            PrepareVariableOperation(store, c, commonEvent);
            break;
        default:
            break;
        }
    }
}

// Watched writes must go through the traced writes, which fast forms skip.
bool UsesValWatch(const CommonEventListType& events)
{
    for (const CommonEventData& event : events) {
        for (const EventCommand& c : event.Commands) {
            if (c.Code() == 106 && StartsWith(c.Text(0), "ValWatch:")) return true;
        }
    }
    return false;
}

} // namespace

void PrecompileCommonEvents(VariableStore& store)
{
    const bool testPlay = TestPlay == 1;
    // Checked before anything changes, so every list is left as it was.
    if (testPlay && UsesValWatch(CommonEventList)) {
        platform::SetWindowTitle(GetSystemMessage("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
        platform::PumpMessages();
        platform::WaitMilliseconds(VALWATCH_PAUSE_MS);
        return;
    }
    for (size_t e = 0; e < CommonEventList.size(); ++e) {
        if (e % PUMP_EVERY_EVENTS == 0) platform::PumpMessages();
        CommandList& list = CommonEventList[e].Commands;
        const int32_t number = static_cast<int32_t>(e);
        PrepareSkippableRuns(list, testPlay);
        PrepareContinues(list);
        PrepareLoopEnds(list);
        PreparePerCommand(store, list, number, testPlay);
    }
}
