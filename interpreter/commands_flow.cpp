// Structure without jump addresses: loops bracketed by a start and an end
// of the same indent, branch and choice cases that compare the branch
// state of their indent, and labels found by their text.
#include "interpreter/game_interpreter.h"
#include "interpreter/label_walk.h"
#include "text/text_codes.h"

namespace {

constexpr int32_t LOOP_END = 498;
constexpr int32_t LOOP_END_FAST_FIRST = 498000;
constexpr int32_t LOOP_END_FAST_LAST = 498999;
constexpr int32_t LEAVE_LOOP = -1;
// Jump lines of a case line: 2 = leave the prepared branch.
constexpr int32_t CASE_LEAVES_BRANCH = 2;

int32_t FastValue(const EventCommand& c, size_t i)
{
    return i < c.FastValues.size() ? c.FastValues[i] : 0;
}

} // namespace

void Game_Interpreter::PushLoop(int32_t indent, int32_t counter)
{
    loopIndents.push_back(indent);
    loopCounters.push_back(counter);
}

// The stacks move as a pair; a malformed list may pop more than it pushed,
// which then does nothing.
void Game_Interpreter::PopLoop()
{
    if (!loopIndents.empty()) loopIndents.pop_back();
    if (!loopCounters.empty()) loopCounters.pop_back();
}

bool Game_Interpreter::CommandLoopStart()
{
    PushLoop(CurrentIndent(), ENDLESS_LOOP_ROUNDS);
    return true;
}

bool Game_Interpreter::CommandLoopStartCounted()
{
    PushLoop(CurrentIndent(), 0);
    const int32_t n = ReadOperand(Arg(1));
    loopCounters.back() = static_cast<int32_t>(static_cast<int64_t>(n) - 1);
    if (n < 1) CommandBreakLoop();
    return true;
}

bool Game_Interpreter::CommandLoopEnd()
{
    if (loopCounters.empty() || loopCounters.back() <= 0) {
        PopLoop();
        return true;
    }
    loopCounters.back() -= 1;
    // The loop's start line; the dispatcher then runs the body's first line.
    pc = FindIndentBackward(pc - 1, CurrentIndent());
    return true;
}

bool Game_Interpreter::CommandLoopContinue()
{
    if (!loopCounters.empty() && loopCounters.back() <= 0) return CommandBreakLoop();
    if (loopIndents.empty()) return true;
    if (!loopCounters.empty()) loopCounters.back() -= 1;
    pc = FindIndentBackward(pc - 1, loopIndents.back());
    return true;
}

bool Game_Interpreter::CommandBreakLoop()
{
    if (loopIndents.empty()) return true;
    const int32_t k = loopIndents.back();
    const std::vector<EventCommand>* list = CommandList();
    if (!list) return true;
    const int32_t last = static_cast<int32_t>(list->size()) - 1;
    for (int32_t e = pc + 1; e < last; ++e) {
        const EventCommand& c = (*list)[static_cast<size_t>(e)];
        const int32_t code = c.Code();
        if (c.Indent == k && (code == LOOP_END || (code >= LOOP_END_FAST_FIRST && code <= LOOP_END_FAST_LAST))) {
            PopLoop();
            pc = e;
            return true;
        }
    }
    return true;
}

bool Game_Interpreter::CommandBranchCase()
{
    const EventCommand* c = CurrentCommand();
    if (!c) return true;
    const bool prepared = !c->FastValues.empty();
    if (prepared && FastValue(*c, 0) == CASE_LEAVES_BRANCH) {
        pc = FastValue(*c, 1) - 1;
        return true;
    }
    int32_t* state = BranchSlot(c->Indent);
    if (state && *state == Arg(1)) {
        *state = BRANCH_TAKEN;
        return true;
    }
    if (prepared) {
        pc = FastValue(*c, 1) - 1;
        return true;
    }
    return SkipToSameIndent();
}

bool Game_Interpreter::CommandChoiceCase()
{
    int32_t* state = BranchSlot(CurrentIndent());
    if (state && *state == Arg(1)) {
        *state = BRANCH_TAKEN;
        return true;
    }
    return SkipToSameIndent();
}

bool Game_Interpreter::CommandBranchEnd()
{
    if (int32_t* state = BranchSlot(CurrentIndent())) *state = BRANCH_TAKEN;
    return true;
}

bool Game_Interpreter::CommandJumpToLabel()
{
    const EventCommand* jump = CurrentCommand();
    if (!jump) return true;
    if (!jump->FastValues.empty()) {
        const std::vector<int32_t>& j = jump->FastValues;
        const int32_t labelLine = FastValue(*jump, 1);
        const int64_t m = FastValue(*jump, 2);
        for (int64_t p = 0; p < m; ++p) {
            const size_t at = static_cast<size_t>(3 + 2 * p);
            if (at + 1 >= j.size()) break;
            if (j[at] == LEAVE_LOOP) {
                PopLoop();
            } else {
                PushLoop(j[at], j[at + 1]);
            }
        }
        pc = labelLine;
        return true;
    }

    const std::vector<EventCommand>* list = CommandList();
    if (!list) return true;
    // Expansion changes a text only through an escape code, a marker or a
    // carriage return: a label without them is compared as stored, so a
    // jump over many labels does not expand each one.
    auto expands = [](const std::string& text) { return text.find_first_of("\\<\r\x01") != std::string::npos; };
    auto expand = [&](const EventCommand& c) {
        return ExpandTextCodes(c.Text(0), mapEventId, commonEventId, mapId);
    };
    const std::string wanted = expands(jump->Text(0)) ? expand(*jump) : jump->Text(0);
    if (currentLine < 0) return true;
    const std::optional<LabelWalk> walk =
        WalkToLabel(*list, static_cast<size_t>(currentLine), [&](const EventCommand& label) {
            const std::string& text = label.Text(0);
            return expands(text) ? expand(label) == wanted : text == wanted;
        });
    if (!walk) return true;
    for (const LoopOperation& op : walk->operations) {
        if (op.leave) {
            PopLoop();
        } else {
            PushLoop(op.indent, op.endless ? ENDLESS_LOOP_ROUNDS : 0);
        }
    }
    pc = walk->line;
    return true;
}
