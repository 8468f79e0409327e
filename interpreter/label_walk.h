#pragma once
// Where a jump to a label lands, and what it does to the open loops on the
// way there. The run-time jump and the pre-pass that prepares it walk the
// list the same way; only how a label's text is compared differs (expanded
// at run time, byte for byte in the pre-pass).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "data/event_command.h"

// Loop starts (170, 179 and its prepared form) and loop ends (498 and its
// prepared forms).
bool IsLoopStartCode(int32_t code);
bool IsLoopEndCode(int32_t code);

// Leave the innermost loop, or enter a loop of this indent again: an
// endless loop with its endless rounds, a counted loop with none left.
struct LoopOperation {
    bool leave = false;
    int32_t indent = 0;
    bool endless = false;
};

struct LabelWalk {
    int32_t line = -1;
    // In the order the jump performs them.
    std::vector<LoopOperation> operations;
};

// The first matching label above the jump, else the first one below it;
// nothing when there is none. `matches` is asked only about label lines.
std::optional<LabelWalk> WalkToLabel(const std::vector<EventCommand>& list, size_t jumpLine,
                                     const std::function<bool(const EventCommand&)>& matches);
