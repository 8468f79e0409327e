#pragma once
// The running game's rates and its window title. CountFrames counts the
// frames of game logic and the play time (once a frame, after the function
// keys); UpdateStatusLine runs once a drawn frame near the end of the draw
// pass: it counts drawn frames, keeps the title (the game's title with key
// hints, or a line of rates chosen with F8), counts down a notice after the
// window scale changed, draws the replay clock and, in test play while F8
// is held, the debug data overlay.
#include <array>
#include <cstdint>
#include <string>

// What both routines keep for the whole run (the title set-up keeps it).
struct StatusLineState {
    // CountFrames: the logic frames of half-second periods.
    bool countStarted = false;
    int periodStartMs = 0;
    int periodCount = 0;
    std::array<int, 2> periodResults{};
    int periodSlot = 0;

    // UpdateStatusLine.
    bool lineStarted = false;
    int drawnCount = 0;
    int secondStartMs = 0;
    int drawnRate = 0;
    double lastScale = 1.0;
    int noticeDeadlineMs = 0;
    // Seconds the scale notice shows; 0 none, -1 cancelled.
    int noticeSeconds = 0;
    int lastMode = -1;
    int lastDrawnRate = 60;
    int lastLogicRate = 60;
    int lastSkipMode = -1;
    std::array<int, 5> commandSamples{};
    int commandSlot = 0;
};

extern StatusLineState& StatusLine;

// count: one logic frame is counted (the frame loop); without it only the
// play time and the rate are brought up to date. Gives measuredFps.
int CountFrames(bool count);
void UpdateStatusLine();

// ---- Pure parts, for tests ----

// The replay clock of n frames played back at 60 a second: "hh:mm:ss".
std::string FormatReplayClock(int frames);
// "3.4ms|||": the slowest update of the history with a bar of its whole
// milliseconds.
std::string FormatUpdatePeak(int64_t peakMicroseconds);
// The plain title: the game's title and key hints (with the mouse lock's
// state when the game allows it).
std::string FormatPlainTitle(const std::string& title, const std::string& titlePlus, bool clipAllowed, bool clipOn);
std::string FormatRatesTitle(int drawnRate, int logicRate, int skipMode, bool clipAllowed, bool clipOn);
struct TestPlayRates {
    int drawnRate = 0;
    int64_t drawMicroseconds = 0;
    int skipMode = 0;
    int logicRate = 0;
    int mouseX = 0, mouseY = 0;
    int imageHandles = 0;
    int commandPeak = 0;
    int64_t updatePeakMicroseconds = 0;
};
std::string FormatTestPlayRatesTitle(const TestPlayRates& rates);
