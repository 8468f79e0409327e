#pragma once
// Runs a whole game in-process on the headless platform, frame by frame:
// a fake clock that moves only by the runtime's own waits plus a set work
// cost per frame and 20 µs per message pump, scripted input at given
// frames, and the presented frames saved as PNG files on request.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace testdriver {

struct ScriptedEvent {
    enum class Kind { Key, PadButtons, Mouse, CloseWindow, Text, Compose };
    int frame = 1;  // the frame (from 1) at whose input poll the event applies
    Kind kind = Kind::Key;
    int code = 0;   // key code (Key) or button bits (PadButtons)
    bool held = false;
    int x = 0;
    int y = 0;
    int buttons = 0;
    // Text: committed by the IME; Compose: its composition, with the
    // clause being converted at x (start) and y (length), in characters.
    std::string text{};
};

struct DriverOptions {
    std::string gameFolder;
    std::vector<std::string> arguments;  // command-line tokens after the game folder
    // The window is closed after this many frames (input polls).
    int frames = 600;
    // When 0 or more, the window is closed instead once this many frames
    // have been presented (0: before the first frame runs), and `frames`
    // does not apply. The update that
    // follows the last present still runs, unseen, as when a player closes
    // the window.
    int presentedFrames = -1;
    int64_t frameWorkUs = 2000;
    // The local date and time the game reads (the real one when unset).
    std::optional<platform::LocalDateTime> localDateTime;
    std::vector<ScriptedEvent> input;
    // After every this many presented frames the screen, as the window
    // shows it, is saved into outFolder as "frame-P.png", P counting the
    // presents from 1 (0: none).
    int shotEvery = 0;
    std::string outFolder;
    // When set, everything the (silent) audio output plays is written
    // there as a 16-bit stereo WAVE at 48 kHz.
    std::string audioOut;
    // Test hooks: at each frame's input poll (frames count from 1), and
    // right after each present (with the frame that presents).
    std::function<void(int frame)> onFrame;
    std::function<void(int frame)> onPresent;
    // Draws the map layer of each drawn frame, after the runtime's own map
    // drawing, under the tone's multiply pass and before its additive pass
    // (tests paint a known picture there).
    std::function<void()> drawMap;
};

struct DriverResult {
    int exitStatus = -1;
    // Message boxes in the order shown, each "[caption] text".
    std::vector<std::string> messageBoxes;
    std::vector<std::string> logLines;
    int presentCount = 0;
    int frameCount = 0;
    std::vector<std::string> shots;
    // Stereo frames written to audioOut.
    int64_t audioFrames = 0;
};

DriverResult RunGameHeadless(const DriverOptions& options);

// One event a line: "FRAME key CODE down|up", "FRAME pad BITS",
// "FRAME mouse X Y BUTTONS", "FRAME text "…"" (text the IME commits),
// "FRAME compose "…" START LEN" (its composition) or "FRAME close". The
// quoted text runs to the line's last quote and is taken as written (no
// escapes). Blank lines and lines starting with '#' are skipped. False
// with a message on a bad line.
bool ParseInputScript(std::string_view text, std::vector<ScriptedEvent>& events, std::string& error);

} // namespace testdriver
