// Saves met by a whole running game: a replay started by the save command
// plays its recorded frames from the title set-up and returns to the title,
// and a save whose body was changed ends the program and is set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/input_state.h"
#include "core/random.h"
#include "core/replay_record.h"
#include "data/common_event.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/save_files.h"
#include "tools/gamekit/save_world_blocks.h"
#include "tools/gamekit/scramble.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t V5 = 2000005;
constexpr int32_t LITERAL_OPERAND = 0x4;
constexpr uint8_t UP_AND_DECIDE = 0x11;
constexpr int32_t RECORDED_SEED = 4242;

// An autorun common event that runs while `variable` holds `value`.
CommonEventData Autorun(int32_t id, int32_t variable, int32_t value, const std::vector<gamekit::Cmd>& commands)
{
    return gamekit::AutorunCommonEvent(id, "Event" + std::to_string(id), commands, variable, value);
}

gamekit::Cmd SaveOp(int32_t op, int32_t slot) { return {220, {op, slot}}; }
gamekit::Cmd Set(int32_t target, int32_t value) { return {121, {target, value, 0, LITERAL_OPERAND}}; }

// The demo game, silent and without its greeting, running these events.
void WriteGame(const fs::path& folder, const std::vector<CommonEventData>& events)
{
    gamekit::DemoGameOptions demo;
    demo.greeting = false;
    demo.playMusic = false;
    gamekit::WriteDemoGame(folder, demo);
    gamekit::WriteCommonEvents(folder, events);
}

// A save of the demo's title from the format tables, holding a replay
// record: the seed, then three frames of up and decide.
Bytes RecordedReplaySave()
{
    gamekit::SaveFileSpec spec;
    spec.seeds[0] = 5;
    spec.seeds[1] = 60;
    spec.seeds[2] = 7;
    spec.systemStateBlock = gamekit::SaveSystemStateBlock(gamekit::SaveSystemState(), spec.version, true, 932);
    spec.mapBlock = gamekit::SaveMapBlock(gamekit::SaveMap(), spec.version, true, 932);
    spec.heroBlock = gamekit::SaveHeroBlock(gamekit::SaveHero(), spec.version, true, 932);
    spec.database = {{0, {2000, 1000}, {{{50}, {"Potion"}}}}};
    spec.replayFlag = 1;
    spec.replayEntries = {{250, RECORDED_SEED}, {3, UP_AND_DECIDE}};
    return gamekit::SaveFile(spec);
}

// What the game showed at a frame's input poll: the state the previous
// frame left.
struct Seen {
    int32_t frameCounter = -1;
    bool playing = false;
    bool up = false;
    bool decide = false;
};

bool operator==(const Seen& a, const Seen& b)
{
    return a.frameCounter == b.frameCounter && a.playing == b.playing && a.up == b.up && a.decide == b.decide;
}

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{counter " << s.frameCounter << (s.playing ? ", playing" : "") << (s.up ? ", up" : "")
               << (s.decide ? ", decide" : "") << "}";
}

int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Event 0 replays slot 3 (a recorded replay) while V0 = 1, event 1 replays
// slot 4 (our own save) while V0 = 2, event 2 saves slot 4 while V0 = 3;
// event 3 saves slot 5 once at every start of a game.
struct ReplayDriver : ::testing::Test {
    testsupport::TempFolder game{"replay"};
    fs::path Save(int slot) const { return game.Path() / "Save" / ("SaveData0" + std::to_string(slot) + ".sav"); }

    void SetUp() override
    {
        WriteGame(game.Path(), {Autorun(0, V0, 1, {SaveOp(2, 3)}), Autorun(1, V0, 2, {SaveOp(2, 4)}),
                                Autorun(2, V0, 3, {SaveOp(0, 4), Set(V0, 0)}),
                                Autorun(3, V1, 0, {SaveOp(0, 5), Set(V1, 1)})});
        gamekit::WriteFileBytes(Save(3), RecordedReplaySave());
    }
};

TEST_F(ReplayDriver, ARecordedReplayPlaysItsFramesFromTheTitleAndReturnsThere)
{
    auto o = testdriver::DriverOptions();
    o.gameFolder = game.Str();
    o.frames = 10;
    std::vector<Seen> seen;
    int seedAtReplayStart = 0;
    bool directSave = false;
    std::vector<bool> slot5Exists;
    o.onFrame = [&](int frame) {
        seen.push_back({SystemState.frameCounter, ReplayPlaying, Input.HeldUp != 0, Input.Buttons[0] != 0});
        slot5Exists.push_back(fs::exists(Save(5)));
        if (frame == 3) {
            // The start's save is there; the replay's own start must not
            // write it again.
            fs::remove(Save(5));
            Variables.SetVariable(V0, 1);
        }
        if (frame == 4) seedAtReplayStart = GenerateRandom(1, 0);
        if (frame == 5) directSave = WriteSaveFile(6, true, "Save/SaveData");
    };
    const Bytes recorded = testsupport::ReadFileBytes(Save(3));
    const auto r = testdriver::RunGameHeadless(o);
    ASSERT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.frameCount, 10);
    // Frames 1-3 play; frame 3 starts the replay and the title set-up runs
    // (the counter starts again); frames 4-6 play up and decide; frame 7
    // finds no more entries, and the title set-up runs once more.
    const std::vector<Seen> expected = {
        {0, false, false, false}, {1, false, false, false}, {2, false, false, false}, {0, true, false, false},
        {1, true, true, true},    {2, true, true, true},    {3, true, true, true},    {0, false, false, false},
        {1, false, false, false}, {2, false, false, false},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seedAtReplayStart, RECORDED_SEED);
    EXPECT_EQ(CountLines(r.logLines, "Replay Completed"), 1) << ::testing::PrintToString(r.logLines);
    // Saves during playback report success and write nothing: neither the
    // game's own (its start event) nor one asked for directly.
    EXPECT_TRUE(directSave);
    EXPECT_FALSE(fs::exists(Save(6)));
    EXPECT_EQ(slot5Exists, (std::vector<bool>{false, true, true, false, false, false, false, false, true, true}));
    // After the replay the game records again, from a fresh seed entry.
    EXPECT_FALSE(ReplayPlaying);
    ASSERT_FALSE(Replay.Codes.empty());
    EXPECT_EQ(Replay.Codes.front(), ReplayRecord::CODE_SEED);
    EXPECT_EQ(testsupport::ReadFileBytes(Save(3)), recorded);
}

TEST_F(ReplayDriver, OurOwnSaveHoldsNoReplayAndEndsAtOnceWithNothingLost)
{
    auto o = testdriver::DriverOptions();
    o.gameFolder = game.Str();
    o.frames = 8;
    std::vector<Seen> seen;
    Bytes ours;
    o.onFrame = [&](int frame) {
        seen.push_back({SystemState.frameCounter, ReplayPlaying, Input.HeldUp != 0, Input.Buttons[0] != 0});
        if (frame == 2) Variables.SetVariable(V0, 3);
        if (frame == 4) {
            ours = testsupport::ReadFileBytes(Save(4));
            Variables.SetVariable(V0, 2);
        }
    };
    const auto r = testdriver::RunGameHeadless(o);
    ASSERT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.frameCount, 8);
    ASSERT_FALSE(ours.empty());
    // Frame 4 starts the replay: the title set-up; frame 5 ends it before
    // anything runs; the title set-up again, and the game goes on.
    const std::vector<Seen> expected = {
        {0, false, false, false}, {1, false, false, false}, {2, false, false, false}, {3, false, false, false},
        {0, true, false, false},  {0, false, false, false}, {1, false, false, false}, {2, false, false, false},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CountLines(r.logLines, "Replay Completed"), 1) << ::testing::PrintToString(r.logLines);
    EXPECT_EQ(testsupport::ReadFileBytes(Save(4)), ours);
    EXPECT_EQ(testsupport::FilesUnder(game.Path() / "Save"),
              (std::vector<std::string>{"SaveData03.sav", "SaveData04.sav", "SaveData05.sav"}));
    EXPECT_FALSE(ReplayPlaying);
}

// Finds the only place of a four-byte value in the plain body of a save.
size_t OnlyPlaceOf(const Bytes& file, int32_t value)
{
    Bytes plain = file;
    const uint8_t seeds[3] = {file[0], file[3], file[9]};
    gamekit::ScrambleBody(plain, 20, plain.size(), seeds);
    const uint8_t pattern[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    const auto at = std::search(plain.begin() + 20, plain.end(), pattern, pattern + 4);
    if (at == plain.end()) {
        ADD_FAILURE() << "the value is not in the save";
        return 20;
    }
    EXPECT_EQ(std::search(at + 1, plain.end(), pattern, pattern + 4), plain.end());
    return static_cast<size_t>(at - plain.begin());
}

TEST(SaveDriver, LoadingASaveWithAChangedBodyByteSetsItAsideAndEndsWithStatusOne)
{
    testsupport::TempFolder game("flipped");
    constexpr int32_t MARK = 123456;
    WriteGame(game.Path(), {Autorun(0, V0, 0, {Set(V5, MARK), SaveOp(0, 1), SaveOp(0, 2), SaveOp(0, 3), Set(V0, 1)})});
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 3;
    ASSERT_EQ(testdriver::RunGameHeadless(o).exitStatus, 0);
    const fs::path saves = game.Path() / "Save";
    const Bytes first = testsupport::ReadFileBytes(saves / "SaveData01.sav");
    const Bytes third = testsupport::ReadFileBytes(saves / "SaveData03.sav");
    Bytes second = testsupport::ReadFileBytes(saves / "SaveData02.sav");
    ASSERT_GT(second.size(), 20u);
    ASSERT_TRUE(second[0] || second[3] || second[9]) << "a save written by the game is scrambled";
    // The body still parses; only its sum no longer matches the stored one.
    second[OnlyPlaceOf(second, MARK)] ^= 0x01;
    gamekit::WriteFileBytes(saves / "SaveData02.sav", second);

    gamekit::WriteCommonEvents(game.Path(), {Autorun(0, V0, 0, {SaveOp(1, 2), Set(V0, 1)})});
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.frameCount, 1);
    EXPECT_EQ(CountLines(r.logLines, "The file has been renamed."), 1) << ::testing::PrintToString(r.logLines);
    EXPECT_FALSE(fs::exists(saves / "SaveData02.sav"));
    EXPECT_EQ(testsupport::ReadFileBytes(saves / "SaveData02.sav.broken"), second);
    EXPECT_EQ(testsupport::ReadFileBytes(saves / "SaveData01.sav"), first);
    EXPECT_EQ(testsupport::ReadFileBytes(saves / "SaveData03.sav"), third);
    EXPECT_EQ(testsupport::FilesUnder(saves),
              (std::vector<std::string>{"SaveData01.sav", "SaveData02.sav.broken", "SaveData03.sav"}));
}

} // namespace
