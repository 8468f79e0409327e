/*
 * Reports an error to the player in three lines. ShowErrorMessage strips the game folder from the
 * lines, echoes them to the platform log and appends them to Game_ErrorLog.txt. While the
 * gameScreenShowsReports hook answers true, it also draws a box over the last frame, adds the
 * lines to the debug log and LastErrorText, and waits for a key or click. The shared
 * ErrorReportHooks let other layers stop commands, close the scene, name the running location and
 * restore the font; a wait ended by quitting runs stopCommands and closeScene instead of
 * restoreFont.
 */
#include "core/error_message.h"

#include "core/debug_log.h"
#include "core/input_state.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/default_font.h"
#include "platform/file_replace.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

constexpr const char* SEPARATOR = "--------------------";
// Each poll is followed by a 16 ms wait, so a button or mouse held through 11 polls (about 176 ms)
// dismisses the box.
constexpr int HOLD_POLLS_TO_DISMISS = 10;
constexpr int WAIT_STEP_MS = 16;

// 12 or 11 when F12 or F11 ended the wait; TakeLatchedSystemKey hands it out once and resets it to
// 0.
int latchedSystemKey = 0;
bool waitForced = false;

// The game folder means nothing to the player and hides the part of a
// path that matters, so it is cut from the report.
std::string StripFolderAnywhere(std::string line, const std::string& folder)
{
    // Everything up to and including the first match is cut, text before it too: with folder
    // "C:/g/", "Error in C:/g/Data/a.txt" becomes "Data/a.txt".
    if (folder.empty()) return line;
    size_t at = line.find(folder);
    if (at != std::string::npos) line.erase(0, at + folder.size());
    return line;
}

std::string StripFolderAtStart(std::string line, const std::string& folder)
{
    if (!folder.empty() && line.starts_with(folder)) line.erase(0, folder.size());
    return line;
}

void Run(const std::function<void()>& hook)
{
    if (hook) hook();
}

void QuitFromErrorBox()
{
    Run(GetErrorReportHooks().stopCommands);
    Run(GetErrorReportHooks().closeScene);
}

void EchoReport(const std::string& l1, const std::string& l2, const std::string& l3)
{
    platform::LogLine("ERROR: " + l1 + " | " + l2 + " | " + l3);
}

void AppendDebugText(const std::string& l1, const std::string& l2, const std::string& l3)
{
    const int codePage = GameCodePage();
    DebugLogText += EncodeCodePage(l1, codePage) + "\r\n";
    DebugLogText += EncodeCodePage(l2, codePage) + "\r\n";
    const auto& location = GetErrorReportHooks().runningLocation;
    // Only the debug log gets the running location, appended to the third line; the hook may be
    // unset, giving nothing.
    DebugLogText += EncodeCodePage(l3, codePage) + EncodeCodePage(location ? location() : "", codePage) + "\r\n";
    DebugLogTextChanged = 1;
}

constexpr int BOX_TOP = 192;
constexpr int BOX_BOTTOM = 288;
constexpr int BOX_OPACITY = 240;
constexpr int TEXT_X = 10;

int MeasureDefaultFont(std::string_view text) { return platform::GetDefaultFontTextWidth(text); }

// The box goes over whatever the last frame left on the current target and
// is shown at once: while the message waits, no frame runs.
void DrawErrorBox(const std::string& l1, const std::string& l2, const std::string& l3)
{
    if (!platform::IsGraphicsReady()) return;
    // The draw screen width is used when known, else the platform's.
    const int width = DrawScreenWidth > 0 ? DrawScreenWidth : platform::GetDrawScreenWidth();
    platform::ChangeDefaultFont(SystemMessage("Meiryo"), -1, 11, 2, 5);
    platform::SelectBlendMode(platform::BLEND_ALPHA, BOX_OPACITY);
    platform::DrawRectangle(0, BOX_TOP, width, BOX_BOTTOM, platform::MakeColour(0, 50, 0), 1);
    platform::SelectBlendMode(platform::BLEND_NONE, 0);
    platform::SetColourMultiplier(255, 255, 255);
    for (const ErrorBoxText& t : LayoutErrorBox(l1, l2, l3, width, MeasureDefaultFont))
        platform::DrawDefaultFontText(TEXT_X, t.y, t.text, 0xFFFFFF);
    platform::PresentFrame();
}

// True when the wait ended by a key or the mouse, false when the program
// is quitting.
bool WaitForDismissal()
{
    // A nonzero pump result means the program is quitting, checked before the first poll and after
    // every wait.
    if (platform::PumpMessages() != 0) return false;
    int holdCount = 0;
    for (;;) {
        Input.PollInput();
        // A replay that runs out while the box waits would otherwise leave
        // every later poll returning at once.
        if (ReplayPlaying && ReplayEnded) return true;
        if (Input.F12Held || Input.F11Held) {
            latchedSystemKey = Input.F12Held ? 12 : 11;
            return true;
        }
        if (Input.ButtonsPressed[0] || Input.MouseClicked[0]) return true;
        // The hold count restarts whenever both button and mouse are released, so only a
        // continuous hold counts.
        if (Input.Buttons[0] || Input.MouseHeld[0]) {
            if (++holdCount > HOLD_POLLS_TO_DISMISS) return true;
        } else {
            holdCount = 0;
        }
        platform::WaitMilliseconds(WAIT_STEP_MS);
        if (platform::PumpMessages() != 0) return false;
    }
}

} // namespace

ErrorReportHooks& GetErrorReportHooks()
{
    static ErrorReportHooks hooks;
    return hooks;
}

std::string FormatProcessingPoint()
{
    const auto& point = GetErrorReportHooks().processingPoint;
    return point ? point() : std::string();
}

bool GameScreenShowsReports()
{
    const auto& query = GetErrorReportHooks().gameScreenShowsReports;
    return query && query();
}

int TakeLatchedSystemKey()
{
    int key = latchedSystemKey;
    latchedSystemKey = 0;
    return key;
}

void SetErrorMessageWaitForced(bool on) { waitForced = on; }

size_t SplitPointOf(std::string_view text)
{
    // Starts at half the bytes and steps back over UTF-8 continuation bytes so the cut lands on a
    // character start; for 7 bytes it tries 3, then 2 if byte 3 continues a character, stopping at
    // 0.
    size_t at = text.size() / 2;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::vector<ErrorBoxText> LayoutErrorBox(const std::string& line1, const std::string& line2, const std::string& line3,
                                         int screenWidth, int (*measure)(std::string_view))
{
    std::vector<ErrorBoxText> out;
    auto place = [&](const std::string& line, int y) {
        // A line narrower than the screen stays one row; a wider one becomes two rows 10 pixels
        // apart, and the third line is never split.
        if (measure(line) < screenWidth) {
            out.push_back({y, line});
            return;
        }
        size_t at = SplitPointOf(line);
        out.push_back({y, line.substr(0, at)});
        out.push_back({y + 10, line.substr(at)});
    };
    place(line1, 200);
    place(line2, 234);
    out.push_back({260, line3});
    return out;
}

bool AppendErrorLog(std::string_view text)
{
    std::string line(text);
    line += "\r\n";
    // Returns the platform append's result; each call adds one CR LF line.
    return platform::AppendToRegularFile(ExeFolder + "Game_ErrorLog.txt", line);
}

void ShowErrorMessage(std::string_view line1, std::string_view line2, std::string_view line3)
{
    const std::string l1 = StripFolderAnywhere(std::string(line1), ExeFolder);
    const std::string l2 = StripFolderAtStart(std::string(line2), ExeFolder);
    const std::string l3 = StripFolderAtStart(std::string(line3), ExeFolder);

    EchoReport(l1, l2, l3);
    // When the game screen does not show reports, the file gets the lines only if ExeFolder is
    // known; no box, debug text or wait follows.
    if (!GameScreenShowsReports()) {
        // Nothing is shown while the game is not running, but start-up
        // failures still leave a trace in the log.
        if (!ExeFolder.empty()) {
            for (const std::string* l : {&l1, &l2, &l3}) AppendErrorLog(*l);
            AppendErrorLog(SEPARATOR);
        }
        return;
    }
    for (const std::string* l : {&l1, &l2, &l3}) AppendErrorLog(*l);
    AppendErrorLog(SEPARATOR);

    // After a close for colour depth there is nothing to draw on, so the report quits at once.
    if (platform::WasClosedForColourDepth()) {
        QuitFromErrorBox();
        return;
    }
    DrawErrorBox(l1, l2, l3);
    AppendDebugText(l1, l2, l3);
    LastErrorText = l1 + "\n" + l2 + "\n" + l3;
    Run(GetErrorReportHooks().afterReport);

    // Headless runs take the box as dismissed by a key at once.
    if ((!platform::IsHeadless() || waitForced) && !WaitForDismissal()) {
        QuitFromErrorBox();
        return;
    }
    Run(GetErrorReportHooks().restoreFont);
}
