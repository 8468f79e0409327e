// Placeholder: see the header.
#include "picture/display_state.h"

#include <algorithm>

void DisplayState::CreateWorkScreens() { ++createWorkScreensCount; }
void DisplayState::ClipMouse(int on)
{
    if (on != -1) mouseClipOn = std::clamp(on, 0, 1);
}
void DisplayState::SetTransition(int, int, uint8_t) {}
void DisplayState::DrawTransition() {}
void DisplayState::StartTransition()
{
    transitionRunning = 1;
    transitionLength = transitionFrames;
    transitionFramesLeft = transitionFrames;
}
