#pragma once
// The one way the running game reports a script or data error: up to three
// lines, the third by convention the processing point. The report goes to
// Game_ErrorLog.txt, a box on the game screen (until the player dismisses
// it), the debug text and LastErrorText; the game then goes on. A quit
// from the box fills the frame's command count, so no further command runs.
#include <string>
#include <string_view>
#include <vector>

void ShowErrorMessage(std::string_view line1, std::string_view line2 = {}, std::string_view line3 = {});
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
