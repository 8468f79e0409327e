#pragma once
// The replay record: the player's directions and buttons of a whole game as
// run-length coded frames, with the seed the game started from, so the game
// can be played again frame by frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ReplayRecord {
public:
    // Entry codes: 1..240 a run of that many frames, 0 a used-up run,
    // 250 the seed the record started from, 251 a seed check.
    static constexpr uint8_t MAX_RUN = 240;
    static constexpr uint8_t CODE_SEED = 250;
    static constexpr uint8_t CODE_SEED_CHECK = 251;
    // Seed checks in the first entries belong to the record's head and are
    // not compared.
    static constexpr int32_t FIRST_CHECKED_ENTRY = 10;

    struct Empty {};

    // A fresh record starts with the current seed.
    ReplayRecord();
    // A record with no entries at all, for the program-wide record before
    // the first title set-up replaces it.
    explicit ReplayRecord(Empty) {}

    uint8_t PendingState = 0;
    int32_t PendingCount = 0;
    std::vector<uint8_t> Codes;
    std::vector<int32_t> Values;
    int32_t PlayIndex = 0;
    int32_t FramesPlayed = 0;

    void FlushRun();
    // Extends the pending run by one frame of the given state byte.
    void RecordFrame(uint8_t state);
    // Plays one frame back into the eight flags (up, down, left, right,
    // decide, cancel, sub, fourth). Reports are queued, never shown from
    // here: the caller is inside the input poll.
    void PlayFrame(uint8_t* up, uint8_t* down, uint8_t* left, uint8_t* right, uint8_t* decide,
                   uint8_t* cancel, uint8_t* sub, uint8_t* fourth);
};

extern ReplayRecord& Replay;
extern bool& ReplayPlaying;
extern bool& ReplayEnded;

// Error reports raised while playing back, waiting for the frame loop.
std::vector<std::string>& PendingReplayReports();

// For the frame loop, right after the input poll: on the end of a replay
// clears both flags, then shows the queued reports (a seed-check report
// lets playback go on). True when the replay has ended and the game goes
// back to the title.
bool FinishReplayFrame();
