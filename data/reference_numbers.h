#pragma once
// Where each kind of variable starts among the reference numbers, decimal
// as the scripts write them. A number below MAP_SELF_FIRST is a literal.
#include <cstdint>

inline constexpr int32_t MAP_SELF_FIRST = 1000000;
inline constexpr int32_t OLD_COMMON_SELF_FIRST = 1500000;
// Self variables of the common event that runs the reading command.
inline constexpr int32_t RUNNING_COMMON_SELF_FIRST = 1600000;
inline constexpr int32_t NUMBER_SET_FIRST = 2000000;
inline constexpr int32_t STRING_FIRST = 3000000;
inline constexpr int32_t RANDOM_FIRST = 8000000;
inline constexpr int32_t SPECIAL_VALUE_FIRST = 9000000;
inline constexpr int32_t EVENT_FIELD_FIRST = 9100000;
inline constexpr int32_t PARTY_FIELD_FIRST = 9180000;
// Fields of the map event that runs the reading command.
inline constexpr int32_t RUNNING_EVENT_FIELD_FIRST = 9190000;
inline constexpr int32_t SPECIAL_STRING_FIRST = 9900000;
inline constexpr int32_t COMMON_SELF_FIRST = 15000000;
inline constexpr int32_t DATABASE_FIRST = 1000000000; // the user database
inline constexpr int32_t CHANGEABLE_DB_FIRST = 1100000000;
inline constexpr int32_t SYSTEM_DB_FIRST = 1300000000;
// Each database spans this many numbers from its first.
inline constexpr int32_t DATABASE_SPAN = 100000000;
