#pragma once
// Steps that the show and move commands of a picture share.
#include <cstdint>

#include "picture/game_screen_picture.h"

namespace picture_steps {

// The start values of zoom, angle and colour frozen at what the picture
// shows with `framesLeft` frames left of its running command.
void FreezeZoomAngleColour(Game_ScreenPicture& p, int32_t framesLeft);
// Zoom, angle, opacity and colour start values take their targets.
void SettleZoomAngleOpacityColour(Game_ScreenPicture& p);
// The four corners' start values frozen alike (truncated to pixels).
void FreezeCorners(Game_ScreenPicture& p, int32_t framesLeft);
// A new four-corner move's start values: frozen as above while the running
// command has framesLeft > 0, else the picture's resting values.
void StartCornerMove(Game_ScreenPicture& p, int32_t framesLeft);
// New targets of pattern, opacity, zoom and angle unless KEEP_VALUE (the
// zooms each on their own), the blend kind unless KEEP_BLEND, the colour
// unless KEEP_COLOR_BIT.
void SetShowTargets(Game_ScreenPicture& p, int32_t pattern, int32_t opacity, int32_t blendKind, int32_t zoomX,
                    int32_t zoomY, int32_t angle, int32_t colour);
// The colour targets of a packed percent colour, unless KEEP_COLOR_BIT.
void SetColourTargets(Game_ScreenPicture& p, int32_t colour);
// True after reporting a pattern beyond the cells of an image picture.
bool PatternTooLarge(const Game_ScreenPicture& p);

} // namespace picture_steps
