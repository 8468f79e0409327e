#pragma once
// How the interpreter names variables: the relative self-variable ranges of
// the running event and their absolute numbers. The read and write
// operations themselves are members of Game_Interpreter (ReadOperand,
// ReadStringOperand, WriteVariable, WriteStringVariable, GetCharacter).
#include <cstdint>
#include <set>

// The absolute number of n for an integer read: every relative range is
// remapped; without a map event (-1) the first range lands below
// 1,000,000 and so reads as a literal.
int32_t AbsoluteIntReference(int32_t n, int32_t mapEventId, int32_t commonEventId);
// For strings: only the common-event and event-information ranges.
int32_t AbsoluteStringReference(int32_t n, int32_t mapEventId, int32_t commonEventId);

// The variables whose writes are traced while the debug window is open;
// filled and emptied by the debug text command.
extern std::set<int32_t>& ValWatchIds;

// The pictures whose commands are traced while the debug window is open;
// filled and emptied by the debug text command.
extern std::set<int32_t>& PictureWatchIds;
