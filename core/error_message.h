#pragma once
// The one way the running game reports a script or data error: up to three
// lines, the third by convention the processing point. The report goes to
// Game_ErrorLog.txt, a box on the game screen (until the player dismisses
// it), the debug text and LastErrorText; the game then goes on. A quit
// from the box fills the frame's command count, so no further command runs.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

void ShowErrorMessage(std::string_view line1, std::string_view line2 = {}, std::string_view line3 = {});
// Where the scripts run, as the interpreter tells it (interpreter/
// processing_point.h); "" while no interpreter is linked in.
std::string FormatProcessingPoint();

// Appends the text and CR LF to ExeFolder + "Game_ErrorLog.txt"; false when
// the file cannot be opened (the line is then lost, the file kept).
bool AppendErrorLog(std::string_view text);

// The three lines of the latest report, joined by line feeds.
extern std::string& LastErrorText;

// F11 or F12 that ended an error box's wait, for the frame loop's own
// function-key handling (0 none). Reading clears it. Running the key from
// inside the failing command could free the interpreter that called us.
int TakeLatchedSystemKey();

// Headless runs return from the box at once, as if a key dismissed it;
// tests that script the dismissal switch the wait back on.
void SetErrorMessageWaitForced(bool on);

// Where the box's lines go: y positions in drawing-screen pixels at x 10.
struct ErrorBoxText {
    int y;
    std::string text;
};
// Lines 1 and 2 split in two when measured at or above the screen width;
// line 3 is never split.
std::vector<ErrorBoxText> LayoutErrorBox(const std::string& line1, const std::string& line2, const std::string& line3,
                                         int screenWidth, int (*measure)(std::string_view));
// The byte offset that halves a UTF-8 text without cutting a character:
// the last character start at or before the middle.
size_t SplitPointOf(std::string_view text);

// What a report needs from the game objects above this layer. Each owner
// fills in its part where its object is defined; a part left empty does
// nothing, and with no screen query nothing counts as on screen.
struct ErrorReportHooks {
    // The scene runs and no restart is pending.
    std::function<bool()> gameScreenShowsReports;
    // The window closed while the box waited: the scene ends, and no
    // further command runs this frame.
    std::function<void()> closeScene;
    std::function<void()> stopCommands;
    // Where the scripts run, for the debug text (" -->[MapEv4/ｺﾓﾝ2/10行]").
    std::function<std::string()> runningLocation;
    // The report's third line by convention (FormatProcessingPoint).
    std::function<std::string()> processingPoint;
    // After the box is drawn: the debug window shows the new text.
    std::function<void()> afterReport;
    // After the box is dismissed: the game's own font size again.
    std::function<void()> restoreFont;
};
ErrorReportHooks& GetErrorReportHooks();

// True when a report appears on the game screen (see ErrorReportHooks).
bool GameScreenShowsReports();
