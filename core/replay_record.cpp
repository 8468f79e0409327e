/*
 * Records frames as runs of equal state bytes, each stored as a code (the run length) and a value
 * (the state), and plays them back by counting each run down in place. Reports raised during
 * playback wait in a queue until FinishReplayFrame shows them.
 */
#include "core/replay_record.h"

#include "core/error_message.h"
#include "core/random.h"
#include "messages/system_message.h"

std::vector<std::string>& PendingReplayReports()
{
    static std::vector<std::string> reports;
    return reports;
}

// The seed entry comes first and holds the current seed; the FlushRun call only zeroes the pending
// run.
ReplayRecord::ReplayRecord()
{
    Codes.push_back(CODE_SEED);
    Values.push_back(GenerateRandom(1, 0));
    FlushRun();
}

void ReplayRecord::FlushRun()
{
    if (PendingCount != 0) {
        Codes.push_back(static_cast<uint8_t>(PendingCount));
        Values.push_back(PendingState);
    }
    PendingState = 0;
    PendingCount = 0;
}

void ReplayRecord::RecordFrame(uint8_t state)
{
    if (state == PendingState) {
        // A run never passes 240: 241 frames of state 5 give the entry (240, 5) and a pending run
        // of 1.
        if (++PendingCount >= MAX_RUN) {
            Codes.push_back(MAX_RUN);
            Values.push_back(PendingState);
            PendingCount = 0;
        }
        return;
    }
    FlushRun();
    PendingState = state;
    PendingCount = 1;
}

void ReplayRecord::PlayFrame(uint8_t* up, uint8_t* down, uint8_t* left, uint8_t* right, uint8_t* decide,
                             uint8_t* cancel, uint8_t* sub, uint8_t* fourth)
{
    uint8_t* outputs[8] = {up, down, left, right, decide, cancel, sub, fourth};
    for (uint8_t* o : outputs) *o = 0;
    // Both vectors bound the walk, so unequal lengths stop playback at the shorter one.
    const int32_t entries = static_cast<int32_t>(std::min(Codes.size(), Values.size()));
    while (PlayIndex >= 0 && PlayIndex < entries) {
        uint8_t& code = Codes[static_cast<size_t>(PlayIndex)];
        const int32_t value = Values[static_cast<size_t>(PlayIndex)];
        if (code == CODE_SEED_CHECK && PlayIndex >= FIRST_CHECKED_ENTRY) {
            int current = GenerateRandom(1, 0);
            if (current != value) {
                PendingReplayReports().push_back(
                    FormatSystemMessage("乱数シードが違います 保存=%d 現在=%d", value, current));
            }
            ++PlayIndex;
        } else if (code >= CODE_SEED || code == 0) {
            ++PlayIndex;
        } else if (code <= MAX_RUN) {
            for (int bit = 0; bit < 8; ++bit) *outputs[bit] = (value >> bit) & 1;
            // Counting down changes the record itself; a run left at 0 is passed over on the next
            // call.
            --code;
            ++FramesPlayed;
            return;
        } else {
            ++PlayIndex;
        }
    }
    // Past the last entry every flag stays 0, and the end is flagged for FinishReplayFrame.
    PendingReplayReports().push_back(SystemMessage("リプレイデータが終了しました"));
    ReplayEnded = true;
    ++FramesPlayed;
}

bool FinishReplayFrame()
{
    const bool ended = ReplayEnded;
    if (ended) {
        ReplayPlaying = false;
        ReplayEnded = false;
    }
    std::vector<std::string> reports;
    // The queue is swapped out first, so it is empty while the reports are shown.
    reports.swap(PendingReplayReports());
    for (const std::string& report : reports) ShowErrorMessage(report, "", "");
    return ended;
}
