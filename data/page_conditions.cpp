#include "data/page_conditions.h"

#include "data/event_page.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"

namespace {

// Ids beyond these leave the self-variable or event-field range they are
// rewritten into, where they would name another event or the hero.
constexpr int64_t MAX_SELF_EVENT_ID = 9999;
constexpr int64_t MAX_FIELD_EVENT_ID = 7999;

// Rewrites a "this event" reference; false when the event id cannot be
// expressed in its range, so the side reads 0.
bool RewriteForEvent(int32_t& reference, int32_t selfFirst, int32_t eventId)
{
    if (reference >= selfFirst && reference <= RUNNING_MAP_SELF_LAST) {
        if (eventId < 0 || eventId > MAX_SELF_EVENT_ID) return false;
        reference = MapSelfVariable(eventId, reference % MAP_SELF_SLOTS);
    }
    if (reference >= RUNNING_EVENT_FIELD_FIRST && reference <= RUNNING_EVENT_FIELD_LAST) {
        if (eventId < 0 || eventId > MAX_FIELD_EVENT_ID) return false;
        reference = CharacterField(eventId, reference % EVENT_FIELD_SLOTS);
    }
    return true;
}

int32_t ReadSide(int32_t reference, int32_t selfFirst, int32_t eventId)
{
    if (!RewriteForEvent(reference, selfFirst, eventId)) return 0;
    return Variables.GetVariable(reference);
}

} // namespace

bool CompareCondition(int op, int32_t left, int32_t right)
{
    switch (op) {
    case 0: return left > right;
    case 1: return left >= right;
    case 2: return left == right;
    case 3: return left <= right;
    case 4: return left < right;
    case 5: return left != right;
    case 6: return (left & right) == right;
    default: return false;
    }
}

bool TestPageConditions(const EventPage& page, int32_t eventId)
{
    for (size_t slot = 0; slot < 4; ++slot) {
        const uint8_t flags = page.ConditionFlags[slot];
        if ((flags & 1) == 0) return true;
        // The left side always names this event's self variable; on the right
        // 1,000,000-1,099,999 keeps naming another event's.
        const int32_t left = ReadSide(page.ConditionLeft[slot], MAP_SELF_FIRST, eventId);
        const int32_t right = ReadSide(page.ConditionRight[slot], RUNNING_MAP_SELF_FIRST, eventId);
        // Operator 6 compares with the right operand as stored, not with its
        // value: kept on purpose, games are made against it.
        const int op = flags >> 4;
        const bool holds = op == 6 ? (left & right) == page.ConditionRight[slot] : CompareCondition(op, left, right);
        if (!holds) return false;
    }
    return true;
}
