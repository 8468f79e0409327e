#pragma once
// The test-play overlays: the picture list of F7 and the variable list of
// F9. Both are modal: they draw over the last frame, show it and run their
// own input loop while the game's frame loop stands still. They only read
// the game. A window closed inside either ends the scene (SceneState -1)
// and returns at once.
#include <cstddef>
#include <cstdint>
#include <string_view>

// The page the picture overlay showed last; it survives between openings.
extern int32_t& PictureOverlayPage;
// The horizontal shift, in pixels, of everything the variable overlay
// draws: a list wider than the screen runs a second time shifted left.
extern int32_t& VariableOverlayOffset;

// F7: the pictures with their live values, a page at a time. Opened with
// Shift or the middle button held, only the pictures under the mouse.
void DrawPictureDebugOverlay();
// F9: every variable with its name from the system database, screen after
// screen; `reset` starts at offset 0.
void DrawVariableDebugOverlay(bool reset = true);

// Cuts a UTF-8 text to at most `maxBytes` without splitting a character.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes);
