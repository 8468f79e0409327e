#pragma once
// Where each kind of variable starts among the reference numbers, decimal
// as the scripts write them. A number below MAP_SELF_FIRST is a literal.
#include <cstdint>

inline constexpr int32_t MAP_SELF_FIRST = 1000000;
// Self variable n mod 10 of the map event that runs the reading command.
inline constexpr int32_t RUNNING_MAP_SELF_FIRST = 1100000;
inline constexpr int32_t RUNNING_MAP_SELF_LAST = 1199999;
inline constexpr int32_t OLD_COMMON_SELF_FIRST = 1500000;
// Self variables of the common event that runs the reading command.
inline constexpr int32_t RUNNING_COMMON_SELF_FIRST = 1600000;
inline constexpr int32_t RUNNING_COMMON_SELF_LAST = 1699999;
inline constexpr int32_t NUMBER_SET_FIRST = 2000000;
inline constexpr int32_t STRING_FIRST = 3000000;
inline constexpr int32_t RANDOM_FIRST = 8000000;
inline constexpr int32_t SPECIAL_VALUE_FIRST = 9000000;
inline constexpr int32_t EVENT_FIELD_FIRST = 9100000;
inline constexpr int32_t PARTY_FIELD_FIRST = 9180000;
// Fields of the map event that runs the reading command.
inline constexpr int32_t RUNNING_EVENT_FIELD_FIRST = 9190000;
inline constexpr int32_t RUNNING_EVENT_FIELD_LAST = 9199999;
inline constexpr int32_t SPECIAL_STRING_FIRST = 9900000;
inline constexpr int32_t COMMON_SELF_FIRST = 15000000;
inline constexpr int32_t DATABASE_FIRST = 1000000000; // the user database
inline constexpr int32_t CHANGEABLE_DB_FIRST = 1100000000;
inline constexpr int32_t SYSTEM_DB_FIRST = 1300000000;
// Each database spans this many numbers from its first.
inline constexpr int32_t DATABASE_SPAN = 100000000;

// Slots per event or row in each numbered range.
inline constexpr int32_t MAP_SELF_SLOTS = 10;
inline constexpr int32_t EVENT_FIELD_SLOTS = 10;
inline constexpr int32_t COMMON_SELF_SLOTS = 100;
// A database cell is first + type x 1,000,000 + data x 100 + item.
inline constexpr int32_t DATABASE_TYPES = 100;
inline constexpr int32_t DATABASE_ROWS = 10000;
inline constexpr int32_t DATABASE_ITEMS = 100;

// The encoders compute wide and take the result as int32 like every
// reference number: an absurd event id wraps instead of overflowing.
inline constexpr int32_t MapSelfVariable(int64_t eventId, int64_t slot)
{
    return static_cast<int32_t>(MAP_SELF_FIRST + eventId * MAP_SELF_SLOTS + slot);
}
inline constexpr int32_t CommonSelfVariable(int64_t commonEventId, int64_t slot)
{
    return static_cast<int32_t>(COMMON_SELF_FIRST + commonEventId * COMMON_SELF_SLOTS + slot);
}
inline constexpr int32_t CharacterField(int64_t eventId, int64_t field)
{
    return static_cast<int32_t>(EVENT_FIELD_FIRST + eventId * EVENT_FIELD_SLOTS + field);
}
inline constexpr int64_t DatabaseCellReference(int64_t first, int64_t type, int64_t data, int64_t item)
{
    return first + type * 1000000 + data * 100 + item;
}

// The parts of a database reference n (first <= n < first + DATABASE_SPAN).
struct DatabaseCellParts {
    int32_t type;
    int32_t data;
    int32_t item;
};
inline constexpr DatabaseCellParts DecodeDatabaseCell(int32_t n)
{
    return {(n % DATABASE_SPAN) / 1000000, (n % 1000000) / 100, n % 100};
}
// Common event and slot of a common self variable (n >= COMMON_SELF_FIRST).
inline constexpr int32_t CommonSelfEventOf(int32_t n) { return (n % 1000000) / COMMON_SELF_SLOTS; }
inline constexpr int32_t CommonSelfSlotOf(int32_t n) { return n % COMMON_SELF_SLOTS; }
