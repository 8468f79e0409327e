#pragma once
// A data or save file that failed its checksum ends the program: the file
// layer only answers whether the sum matched, and the data readers report
// the file here.
#include <functional>
#include <string>

// Renames the disk file behind the data path with ".broken" (an older one
// is kept), reports it, and ends the program with exit code 1 through
// platform::ExitProcess.
[[noreturn]] void ReportBrokenDataFile(const std::string& fileName);

// Whether the game screen can show the report right now (by default
// GameScreenShowsReports()); otherwise the report also goes to a message
// box. Tests replace the query; an empty one restores the default.
void SetGameScreenReportsErrors(std::function<bool()> query);

// What the program's spine puts right before the end (the start mark in
// Game.ini); registered from above, since the data layer sits below it.
void SetBeforeBrokenFileExit(std::function<void()> action);
