#pragma once
// Whether a map event page's variable conditions hold for one event.
#include <cstdint>

class EventPage;

bool TestPageConditions(const EventPage& page, int32_t eventId);

// The comparison operators shared by page and start conditions and the
// number branch (the high nibble of a flag byte in the conditions, the low
// nibble in the branch); 7-15 never hold.
bool CompareCondition(int op, int32_t left, int32_t right);
