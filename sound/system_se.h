#pragma once
// The system's own sound effects (the choice window's cursor, decide and
// cancel sounds): entry `index` of the SE list, played at once.
#include <cstdint>

// Nothing for an index below 0 or an entry without a file name.
void PlaySystemSe(int32_t index);
