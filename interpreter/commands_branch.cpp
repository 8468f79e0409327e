// The number and string branches: they record which condition holds first
// in the branch state of their indent; the case lines that follow enter the
// matching body. A number branch prepared by the pre-pass jumps straight
// into its body instead.
#include "data/page_conditions.h"
#include "files/escaped_text.h"
#include "interpreter/game_interpreter.h"
#include "text/text_codes.h"

namespace {

constexpr int32_t LITERAL_RIGHT = 0x10;
constexpr size_t PREPARED_OPERATORS = 2;
constexpr size_t PREPARED_CASE_LINES = 6;
constexpr size_t PREPARED_ELSE_LINE = 10;
constexpr int MAX_PREPARED_CONDITIONS = 4;

bool StringHolds(uint32_t op, const std::string& l, const std::string& r)
{
    switch (op) {
    case 0: return l == r;
    case 1: return l != r;
    case 2: return FindInEscapedText(l, r, 0) >= 0;
    case 3: return FindInEscapedText(l, r, 0) == 0;
    default: return false;
    }
}

int32_t FastValue(const EventCommand& c, size_t i) { return i < c.FastValues.size() ? c.FastValues[i] : 0; }

} // namespace

bool Game_Interpreter::CommandNumberBranch()
{
    const EventCommand* c = CurrentCommand();
    if (!c) return true;
    int32_t* state = BranchSlot(c->Indent);
    const int n = Arg(1) & 15;

    if (!c->FastValues.empty()) {
        // The prepared cells are the same variables the plain branch reads
        // (the pre-pass only prepares plain variables and literals), so they
        // are read through the operands; a handle can never go stale.
        if (state) *state = BRANCH_TAKEN;
        const int count = std::min(FastValue(*c, 1), MAX_PREPARED_CONDITIONS);
        for (int k = 0; k < count; ++k) {
            const size_t base = 2 + static_cast<size_t>(k) * 3;
            const int32_t flags = Arg(base + 2);
            const int32_t l = ReadOperand(Arg(base));
            const int32_t r = (flags & LITERAL_RIGHT) ? Arg(base + 1) : ReadOperand(Arg(base + 1));
            if (CompareCondition(FastValue(*c, PREPARED_OPERATORS + static_cast<size_t>(k)), l, r)) {
                pc = FastValue(*c, PREPARED_CASE_LINES + static_cast<size_t>(k));
                return true;
            }
        }
        pc = FastValue(*c, PREPARED_ELSE_LINE);
        return true;
    }

    int32_t result = 0;
    for (int i = 0; i < n; ++i) {
        const size_t base = 2 + static_cast<size_t>(i) * 3;
        const int32_t flags = Arg(base + 2);
        const int32_t l = ReadOperand(Arg(base));
        const int32_t r = (flags & LITERAL_RIGHT) ? Arg(base + 1) : ReadOperand(Arg(base + 1));
        if (CompareCondition(flags & 15, l, r)) {
            result = i + 1;
            break;
        }
    }
    if (state) *state = result;
    return true;
}

bool Game_Interpreter::CommandStringBranch()
{
    const int n = Arg(1) & 15;
    int32_t result = 0;
    for (int i = 0; i < n; ++i) {
        const auto word = static_cast<uint32_t>(Arg(2 + static_cast<size_t>(i)));
        const std::string l = ReadStringOperand(static_cast<int32_t>(word & 0xFFFFFF));
        std::string r = (word >> 24) & 15 ? ReadStringOperand(Arg(2 + static_cast<size_t>(n + i)))
                                          : Text(static_cast<size_t>(i));
        r = ExpandTextCodes(std::move(r), mapEventId, commonEventId, mapId);
        if (StringHolds(word >> 28, l, r)) {
            result = i + 1;
            break;
        }
    }
    if (int32_t* state = BranchSlot(CurrentIndent())) *state = result;
    return true;
}
