#pragma once
// Freezes the current screen and starts the prepared screen transition;
// false while one still runs.
bool PrepareTransition();
// Calls so far; tests read it until transitions land.
int PrepareTransitionCalls();
