#pragma once
// Stand-ins of the test-play debug overlays (the picture overlay of F7 and
// the variable overlay of F9). Both will be modal: they draw, then run
// their own input loop until closed. Until the test-play tools land they
// only count their runs.

void DrawPictureDebugOverlay();
void DrawVariableDebugOverlay();

// Runs seen by tests.
int PictureDebugOverlayRuns();
int VariableDebugOverlayRuns();
