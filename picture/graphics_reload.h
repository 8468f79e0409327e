#pragma once
// Rebuilding every graphic that depends on the screen: after the platform
// lost its graphics (device reset) and after a switch from full screen to
// a window. The two differ only in how the loaded images come back: mode 0
// refills the existing handles, mode 1 makes new ones.

// The platform's graphics-restore callback (registered at start-up).
void RestoreLostGraphics();
// After a window-mode change (the function keys, special value 138).
void ReloadScreenGraphics();
