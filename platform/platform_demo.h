#pragma once

namespace platform {

// Opens the window and shows a few coloured rectangles until Escape or the
// window's close button; arrow keys move one of them. Headless it runs 120
// frames and returns. Returns the process exit code.
int RunPlatformDemo();

} // namespace platform
