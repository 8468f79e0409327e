#pragma once
// The game's only random source: a Park-Miller generator whose whole state
// is one seed, so saves and replays can store and restore it.
#include <cstdint>

// mode 0 draws (1..2,000,000,000), 1 returns the seed, 2 sets it to value;
// any result of 0 is replaced by the millisecond tick count.
int GenerateRandom(int mode, int value);
