/*
 * Tests ReplayRecord, which keeps input as parallel Codes and Values arrays. Entry 0 of a fresh
 * record holds the current random seed, a code such as 240 is a run of that many frames whose
 * 8-bit input state is in Values, and 251 is a seed check. Recording packs equal frames into runs
 * of at most 240, holding the unfinished run in PendingCount and PendingState until FlushRun
 * writes it. Playback writes the state's bits through PlayFrame's eight pointers and uses up run
 * counts in place. Once the entries are used up it sets ReplayEnded and queues one report, which
 * FinishReplayFrame later shows and logs.
 */
#include "core/random.h"
#include "core/replay_record.h"
#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/replay_block.h"
#include "data/save_buffer.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "platform/clock.h"
#include "platform/input_devices.h"
#include "tests/support/test_env.h"
#include "runtime/game_state.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

struct Frame {
    uint8_t flags[8];
    // Flag i becomes bit i, so State() matches a recorded byte only if PlayFrame wrote 0 or 1 to
    // every flag.
    uint8_t State() const
    {
        uint8_t s = 0;
        for (int i = 0; i < 8; ++i) s |= static_cast<uint8_t>(flags[i] << i);
        return s;
    }
};

Frame Play(ReplayRecord& r)
{
    Frame f{};
    // Flags start at 7, so any flag PlayFrame leaves unwritten spoils State() instead of passing
    // as 0.
    std::fill(std::begin(f.flags), std::end(f.flags), 7);
    r.PlayFrame(&f.flags[0], &f.flags[1], &f.flags[2], &f.flags[3], &f.flags[4], &f.flags[5], &f.flags[6],
                &f.flags[7]);
    return f;
}

struct ReplayTest : ::testing::Test {
    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        // Cleared so each test counts only the reports it causes itself.
        PendingReplayReports().clear();
    }
    void TearDown() override { ResetGameState(ResetScope::Program); }
};

} // namespace

TEST_F(ReplayTest, FreshRecordHoldsSeedAndEndsAtOnce)
{
    // The record copies the seed last set through GenerateRandom, here 4321, into entry 0. With no
    // frames recorded, the first play outputs all zeros, ends the replay, queues one report and
    // still counts the frame.
    GenerateRandom(2, 4321);
    ReplayRecord r;
    ASSERT_EQ(r.Codes.size(), 1u);
    EXPECT_EQ(r.Codes[0], ReplayRecord::CODE_SEED);
    EXPECT_EQ(r.Values[0], 4321);
    Frame f = Play(r);
    EXPECT_EQ(f.State(), 0);
    EXPECT_TRUE(ReplayEnded);
    ASSERT_EQ(PendingReplayReports().size(), 1u);
    EXPECT_EQ(r.FramesPlayed, 1);
}

TEST_F(ReplayTest, EqualFramesMakeRunsOf240)
{
    struct Case {
        int frames;
        size_t fullRuns;
        int pending;
    };
    // A run is written as soon as it reaches 240 frames. 500 frames give two runs with 20 pending,
    // 240 give one run with none pending, and a single frame stays pending.
    for (Case c : {Case{500, 2, 20}, Case{600, 2, 120}, Case{240, 1, 0}, Case{1, 0, 1}}) {
        ReplayRecord r;
        for (int i = 0; i < c.frames; ++i) r.RecordFrame(0x11);
        ASSERT_EQ(r.Codes.size(), 1 + c.fullRuns) << c.frames;
        for (size_t i = 1; i < r.Codes.size(); ++i) {
            EXPECT_EQ(r.Codes[i], 240);
            EXPECT_EQ(r.Values[i], 0x11);
        }
        EXPECT_EQ(r.PendingCount, c.pending);
        EXPECT_EQ(r.PendingState, 0x11);
    }
}

TEST_F(ReplayTest, RecordedFramesPlayBackInOrder)
{
    const uint8_t states[] = {0, 0, 0x11, 0x11, 0x11, 0x80, 0x01, 0x01, 0x00, 0x2C};
    ReplayRecord r;
    for (uint8_t s : states) r.RecordFrame(s);
    // Without this flush the last pending frames (0x00, 0x2C) would never reach Codes and could
    // not play back.
    r.FlushRun();
    for (uint8_t s : states) {
        Frame f = Play(r);
        EXPECT_EQ(f.State(), s);
        EXPECT_FALSE(ReplayEnded);
    }
    EXPECT_EQ(r.FramesPlayed, static_cast<int>(std::size(states)));
    // One play past the ten recorded frames ends the replay and queues exactly one report.
    Play(r);
    EXPECT_TRUE(ReplayEnded);
    ASSERT_EQ(PendingReplayReports().size(), 1u);
}

TEST_F(ReplayTest, RunIsConsumedAsItPlays)
{
    // Empty{} gives a record without the seed entry, so the test can set the arrays by hand. After
    // three plays of the run of 3, Codes[0] has been counted down to 0.
    ReplayRecord r(ReplayRecord::Empty{});
    r.Codes = {3, 251, 1};
    r.Values = {0x11, 999, 0x20};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Play(r).State(), 0x11);
    EXPECT_EQ(r.Codes[0], 0);
    // The seed check at entry 1 lies in the record's head: ignored.
    EXPECT_EQ(Play(r).State(), 0x20);
    EXPECT_TRUE(PendingReplayReports().empty());
}

TEST_F(ReplayTest, SeedCheckFromEntryTenIsReportedAndPlaybackGoesOn)
{
    ReplayRecord r(ReplayRecord::Empty{});
    // Zero-count entries are passed over, placing the seed check at index 12. The saved 5 differs
    // from the current seed 7, so a report is queued, yet the next run still plays 0x01.
    r.Codes.assign(12, 0);
    r.Values.assign(12, 0);
    r.Codes.push_back(251);
    r.Values.push_back(5);
    r.Codes.push_back(1);
    r.Values.push_back(0x01);
    GenerateRandom(2, 7);
    EXPECT_EQ(Play(r).State(), 0x01);
    EXPECT_FALSE(ReplayEnded);
    ASSERT_EQ(PendingReplayReports().size(), 1u);
    EXPECT_EQ(PendingReplayReports()[0], FormatSystemMessage("乱数シードが違います 保存=%d 現在=%d", 5, 7));
    // The English text is checked only when the message language is 1.
    if (MessageLanguage == 1) {
        EXPECT_EQ(PendingReplayReports()[0], "Random Seed differs Saved=5 Current=7");
    }
}

TEST_F(ReplayTest, BlockParsesAndRejectsBadCounts)
{
    // Twelve bytes give two entries and the read ends exactly at position 12. The 250 entry takes
    // a four-byte value (0x39, 0x30 are the low bytes of 12345), while code 5 takes the single
    // byte 0x20.
    const uint8_t block[] = {1, 2, 0, 0, 0, 250, 0x39, 0x30, 0, 0, 5, 0x20};
    {
        ReplayRecord r(ReplayRecord::Empty{});
        SaveBuffer buffer;
        buffer.LoadForRead(std::vector<uint8_t>(std::begin(block), std::end(block)));
        ASSERT_TRUE(ReadReplayBlock(buffer, r));
        EXPECT_EQ(buffer.Position, 12);
        EXPECT_FALSE(buffer.Overrun);
        EXPECT_EQ(r.Codes, (std::vector<uint8_t>{250, 5}));
        EXPECT_EQ(r.Values, (std::vector<int32_t>{12345, 0x20}));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        bool overrun;
        size_t entries;
    };
    // Flags 0 and 2 succeed and leave the preloaded {250} entry alone. Every bad count fails with
    // Overrun set, keeps that single entry, and never leaves Position beyond Size. A value cut
    // short after a valid count leaves two entries, so a failed read can leave partial data.
    const Case cases[] = {
        {"flag 0 leaves the record", {0}, true, false, 1},
        {"flag 2 leaves the record", {2, 0xFF}, true, false, 1},
        {"empty block", {}, false, true, 1},
        {"count cut short", {1, 2, 0}, false, true, 1},
        {"huge count", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, true, 1},
        {"count of one more than the bytes allow", {1, 3, 0, 0, 0, 1, 2, 3, 4, 5}, false, true, 1},
        {"seed value cut short", {1, 2, 0, 0, 0, 250, 1, 2, 3}, false, true, 2},
        {"zero entries", {1, 0, 0, 0, 0}, true, false, 0},
    };
    for (const auto& c : cases) {
        ReplayRecord r(ReplayRecord::Empty{});
        r.Codes = {250};
        r.Values = {1};
        SaveBuffer buffer;
        buffer.LoadForRead(c.bytes);
        EXPECT_EQ(ReadReplayBlock(buffer, r), c.ok) << c.name;
        EXPECT_EQ(buffer.Overrun != 0, c.overrun) << c.name;
        EXPECT_EQ(r.Codes.size(), c.entries) << c.name;
        EXPECT_LE(buffer.Position, buffer.Size) << c.name;
    }
}

TEST_F(ReplayTest, RunningOutReportsOnceAndReturnsToTheTitle)
{
    testsupport::TempFolder folder("replay");
    ExeFolder = folder.Str();
    Display.SceneState = 1;
    platform::ScriptedInput devices;
    platform::FakeClock clock;
    // Forces the error message to wait for input; the scripted Enter dismisses it once it is
    // polled live.
    SetErrorMessageWaitForced(true);
    devices.SetKey(keycode::ENTER, true); // dismisses the report once polled live

    Replay = ReplayRecord(ReplayRecord::Empty{});
    // A run of two frames plays on the first two polls, and the third poll (frames == 2) finds the
    // entries used up. FinishReplayFrame then stops playback, writes the report to
    // Game_ErrorLog.txt under ExeFolder, and empties the queue.
    Replay.Codes = {2};
    Replay.Values = {0x10};
    ReplayPlaying = true;
    int frames = 0;
    for (; frames < 10; ++frames) {
        Input.PollInput();
        if (FinishReplayFrame()) {
            Display.SceneState = 0;
            break;
        }
    }
    SetErrorMessageWaitForced(false);
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(ReplayPlaying);
    EXPECT_FALSE(ReplayEnded);
    EXPECT_TRUE(PendingReplayReports().empty());
    std::ifstream in(folder.Path() / "Game_ErrorLog.txt", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    const std::string completed = SystemMessage("リプレイデータが終了しました");
    // A logged entry is the message followed by three CRLF pairs and a dashed separator line.
    EXPECT_EQ(log.str(), completed + "\r\n\r\n\r\n--------------------\r\n");
    if (MessageLanguage == 1) {
        EXPECT_EQ(completed, "Replay Completed");
    }
}
