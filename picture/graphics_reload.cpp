#include "picture/graphics_reload.h"

#include "picture/display_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_image_cache.h"
#include "text/choice_window.h"
#include "text/icons.h"
#include "text/message_window.h"

namespace {

// The transition number that reloads the current transition image.
constexpr int RELOAD_CURRENT_TRANSITION = -2;

void ReloadGraphics(int mode)
{
    // The working directory stays the game folder for the whole run, and
    // every path below is absolute: nothing to set first.
    if (SceneChoiceWindow) SceneChoiceWindow->LoadCursorImage();
    if (SceneMessageWindow) SceneMessageWindow->LoadWindowImage();
    ReLoadGraphic(mode);
    LoadIcons();
    ReloadAllPictureImages(mode);
    Display.CreateWorkScreens();
    Display.SetTransition(RELOAD_CURRENT_TRANSITION, 0, 0);
    // The tilemap rebuilds its chips at the next frame.
    Display.TilesetReloadRequest = 1;
}

} // namespace

void RestoreLostGraphics() { ReloadGraphics(0); }
void ReloadScreenGraphics() { ReloadGraphics(1); }
