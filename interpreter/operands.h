#pragma once
// How the interpreter names variables: the relative self-variable ranges of
// the running event and their absolute numbers. The read and write
// operations themselves are members of Game_Interpreter (ReadOperand,
// ReadStringOperand, WriteVariable, WriteStringVariable, GetCharacter).
#include <cstdint>
#include <set>

// Self variable n mod 10 of the running map event.
inline constexpr int32_t RELATIVE_MAP_SELF_FIRST = 1100000;
inline constexpr int32_t RELATIVE_MAP_SELF_LAST = 1199999;
// Self variable n mod 100 of the running common event.
inline constexpr int32_t RELATIVE_COMMON_SELF_FIRST = 1600000;
inline constexpr int32_t RELATIVE_COMMON_SELF_LAST = 1699999;
// Field n mod 10 of the running map event's information.
inline constexpr int32_t RELATIVE_EVENT_FIELD_FIRST = 9190000;
inline constexpr int32_t RELATIVE_EVENT_FIELD_LAST = 9199999;
// Below this a reference number is the literal itself.
inline constexpr int32_t FIRST_VARIABLE_REFERENCE = 1000000;

// The absolute number of n for an integer read: every relative range is
// remapped; without a map event (-1) the first range lands below
// 1,000,000 and so reads as a literal.
int32_t AbsoluteIntReference(int32_t n, int32_t mapEventId, int32_t commonEventId);
// For strings: only the common-event and event-information ranges.
int32_t AbsoluteStringReference(int32_t n, int32_t mapEventId, int32_t commonEventId);

// The variables whose writes are traced while the debug window is open;
// filled and emptied by the debug text command.
extern std::set<int32_t>& ValWatchIds;
