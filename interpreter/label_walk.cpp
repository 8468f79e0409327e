#include "interpreter/label_walk.h"

#include "interpreter/fast_form_codes.h"

namespace {

constexpr int32_t LOOP_START_ENDLESS = 170;
constexpr int32_t LOOP_START_COUNTED = 179;
constexpr int32_t LOOP_END = 498;
constexpr int32_t LABEL = 212;

LoopOperation EntryOf(const EventCommand& c)
{
    return LoopOperation{false, c.Indent, c.Code() == LOOP_START_ENDLESS};
}

} // namespace

bool IsLoopStartCode(int32_t code)
{
    return code == LOOP_START_ENDLESS || code == LOOP_START_COUNTED || code == FAST_EMPTY_COUNTED_LOOP;
}

bool IsLoopEndCode(int32_t code)
{
    return code == LOOP_END || code == FAST_ENDLESS_LOOP_END || code == FAST_COUNTED_LOOP_END;
}

std::optional<LabelWalk> WalkToLabel(const std::vector<EventCommand>& list, size_t jumpLine,
                                     const std::function<bool(const EventCommand&)>& matches)
{
    const auto isLabel = [&matches](const EventCommand& c) { return c.Code() == LABEL && matches(c); };
    // The loops open at the line being walked, innermost last. A damaged
    // list may close more than it opened; such ends pop nothing.
    std::vector<LoopOperation> open;

    size_t labelLine = jumpLine;
    for (size_t i = 0; i < jumpLine && i < list.size(); ++i) {
        const EventCommand& c = list[i];
        if (isLabel(c)) {
            labelLine = i;
            break;
        }
        if (IsLoopStartCode(c.Code())) open.push_back(EntryOf(c));
        else if (IsLoopEndCode(c.Code()) && !open.empty()) open.pop_back();
    }

    LabelWalk walk;
    if (labelLine < jumpLine) {
        // Back up: loops opened between label and jump are left, loops
        // closed between them are entered again, innermost first.
        std::vector<LoopOperation> reversed;
        for (size_t i = labelLine; i < jumpLine && i < list.size(); ++i) {
            const EventCommand& c = list[i];
            if (IsLoopStartCode(c.Code())) {
                open.push_back(EntryOf(c));
                reversed.push_back(LoopOperation{true, 0, false});
            } else if (IsLoopEndCode(c.Code()) && !open.empty()) {
                reversed.push_back(open.back());
                open.pop_back();
            }
        }
        walk.line = static_cast<int32_t>(labelLine);
        walk.operations.assign(reversed.rbegin(), reversed.rend());
        return walk;
    }
    // Down: loops entered on the way stay open, every loop end leaves one.
    for (size_t i = jumpLine + 1; i < list.size(); ++i) {
        const EventCommand& c = list[i];
        if (IsLoopStartCode(c.Code())) {
            walk.operations.push_back(EntryOf(c));
        } else if (IsLoopEndCode(c.Code())) {
            walk.operations.push_back(LoopOperation{true, 0, false});
        } else if (isLabel(c)) {
            walk.line = static_cast<int32_t>(i);
            return walk;
        }
    }
    return std::nullopt;
}
