#include "runtime/debug_overlays.h"

namespace {
int pictureRuns = 0;
int variableRuns = 0;
} // namespace

void DrawPictureDebugOverlay() { ++pictureRuns; }
void DrawVariableDebugOverlay() { ++variableRuns; }
int PictureDebugOverlayRuns() { return pictureRuns; }
int VariableDebugOverlayRuns() { return variableRuns; }
