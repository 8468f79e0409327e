#pragma once
// Placeholder of the reload of every screen-sized graphic after the window
// mode changed. The function-key issue replaces this file in place.

void ReloadScreenGraphics();
// Calls seen by tests.
extern int& ReloadScreenGraphicsCount;
