/*
 * Tests MainSoundManager against a recording sound platform: each platform call becomes a log
 * string such as "Volume 250 1", and tests compare those strings. SetUp makes a fresh temporary
 * folder the game's exe folder. It gives database types 1 to 3, which hold the BGM, BGS and SE
 * lists, 20 rows each, and it reserves rows 10 and up as spare rows for plays by name. Loaded puts
 * a handle straight into an entry so a test can skip file loading, while WriteData puts real files
 * in Data/ for tests that load them. Update is called once per frame and advances the fades, the
 * delayed stops and the finished effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/archive_aware_file.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"
#include "runtime/game_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_platform.h"
#include "tests/support/reports.h"
#include "tests/support/sound_recorder.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"

using testsupport::SoundRecorder;

namespace {

// Three sound lists of `rows` rows each: file name, volume, frequency,
// loop position. Entries below 10 are the game's own.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global game state and the shared sound state, including the name-to-handle cache,
        // are cleared so no handle survives from an earlier test.
        ResetGameState(ResetScope::Program);
        ResetSoundSharedState();
        // An empty game folder: files a test needs are written into it.
        savedExeFolder = GetExeFolderUtf8();
        game = std::make_unique<testsupport::TempFolder>("sound");
        ResetFileLayer();
        ExeFolder = game->Str();
        SetExeFolder(ExeFolder);
        // Index 0 is unused. The list of sound type t is database type t + 1, which is how Loaded
        // indexes it.
        SystemDatabase.typeData.resize(4);
        for (int t = 1; t <= 3; ++t) {
            auto& type = SystemDatabase.typeData[static_cast<size_t>(t)];
            type.itemCodes = {2000, 1000, 1001, 1002};
            type.rows.resize(20);
        }
        // Per list, spare rows start at row 10 and none are used yet, so the first play by name
        // takes row 10.
        SoundSpareStart = {10, 10, 10};
        SoundSpareUsed = {0, 0, 0};
        DataFolderName = "Data/";
        DataFolderPath = ExeFolder + DataFolderName;
        // 3 lets both music and effects reach the platform; GateRecordsMusicWithoutPlaying lowers
        // it to 1.
        SEandBGM = 3;
        FrameStep = 1;
        BasicGameData.DataVersion() = 300;
        MidiLibraryLoaded = 1;
        // Sizes the per-entry tables, midiFlags among them, to the row counts just set.
        // midiPrepared = true skips listing MIDI songs unless a test clears it.
        m.SizeSlotTables();
        m.midiPrepared = true;
        // Drains reports left over from setup, so each test sees only its own.
        testsupport::TakeReports();
    }
    void TearDown() override
    {
        ResetFileLayer();
        SetExeFolder(savedExeFolder);
        ResetGameState(ResetScope::Program);
    }

    // A file of the game's data folder.
    void WriteData(const std::string& name, size_t size = 64)
    {
        std::filesystem::create_directories((game->Path() / "Data" / name).parent_path());
        gamekit::WriteFileBytes(game->Path() / "Data" / name, std::vector<uint8_t>(size, 'x'));
    }

    // Entry n of list type holds an already loaded sound h.
    void Loaded(int type, int n, int h, const char* name = "x.ogg", int volume = 0, int frequency = 0, int loop = 0)
    {
        // Columns 0 to 3 of a row hold the file name, volume, frequency and loop position.
        SystemDatabase.SetString(type + 1, n, 0, name);
        SystemDatabase.SetNumber(type + 1, n, 1, volume);
        SystemDatabase.SetNumber(type + 1, n, 2, frequency);
        SystemDatabase.SetNumber(type + 1, n, 3, loop);
        m.soundHandles[static_cast<size_t>(type)][n] = h;
        // The base frequency is set so frequency changes have a rate to scale from.
        m.baseFrequency[h] = 44100;
    }

    std::string savedExeFolder;
    std::unique_ptr<testsupport::TempFolder> game;
    SoundRecorder recorder;
    SoundManager& m = MainSoundManager;
};

TEST_F(SoundManagerTest, LoopTagsAreReadFromTheFirstThousandBytes)
{
    struct Case {
        std::string image;
        int start, end;  // 0 = none stored
    };
    const std::string pad995(995, 'x'), pad1000(1000, 'x');
    const Case cases[] = {
        {"LOOPSTART=441 LOOPLENGTH=882", 441, 1323},
        {pad995 + "LOOPSTART=7", 7, 0},
        {pad1000 + "LOOPSTART=7", 0, 0},
        {"LOOPSTART=abc", 0, 0},
        {"LOOPLENGTH=1000", 0, 1000},
        {"LOOPSTART=4294967297", 1, 0},
        {"loopstart=5", 0, 0},
        {"LOOPSTART=3 LOOPSTART=9", 9, 0},
        {"LOOPSTART=", 0, 0},
    };
    int h = 100;
    for (const auto& c : cases) {
        ++h;
        m.ReadLoopTags(h, reinterpret_cast<const uint8_t*>(c.image.data()), static_cast<int64_t>(c.image.size()));
        // A missing map entry means no point was stored, and that is compared as 0.
        EXPECT_EQ(m.loopStartSample.count(h) ? m.loopStartSample[h] : 0, c.start) << c.image.substr(0, 40);
        EXPECT_EQ(m.loopEndSample.count(h) ? m.loopEndSample[h] : 0, c.end) << c.image.substr(0, 40);
    }
    // Digits are read no further than the image.
    const char cut[] = "LOOPSTART=12345";
    // The length 12 ends the image after "LOOPSTART=12", so the digits past it are not read.
    m.ReadLoopTags(200, reinterpret_cast<const uint8_t*>(cut), 12);
    EXPECT_EQ(m.loopStartSample[200], 12);
}

TEST_F(SoundManagerTest, BgmCrossFadeWithFadeZeroEndsInTwoUpdates)
{
    Loaded(SOUND_BGM, 0, 1);
    Loaded(SOUND_BGM, 1, 2);
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    EXPECT_EQ(SystemState.currentBgmIndex, 0);
    EXPECT_EQ(SystemState.currentBgmName, "x.ogg");
    EXPECT_EQ(SystemState.currentBgmVolume, 100);
    // Three updates let the first play settle before the cross-fade is logged.
    m.Update();
    m.Update();
    m.Update();
    SoundRecorder::Log().clear();

    m.Play(SOUND_BGM, 1, 0, 0, -1);
    EXPECT_EQ(SoundRecorder::Calls("Play"), std::vector<std::string>{"Play 2 3 1"});
    SoundRecorder::Log().clear();
    m.Update();
    // After one update the old track is still at 250 and the new one starts at 0, and the frame
    // counter has already reached 0.
    EXPECT_EQ(SoundRecorder::Calls("Volume"), (std::vector<std::string>{"Volume 250 1", "Volume 0 2"}));
    EXPECT_EQ(m.bgmFadeFramesLeft, 0);
    SoundRecorder::Log().clear();
    m.Update();
    // The second update swaps the levels and ends the fade. The old track is stopped and released,
    // and entry 0 no longer holds a handle.
    EXPECT_EQ(SoundRecorder::Log(), (std::vector<std::string>{"Volume 0 1", "Volume 250 2", "Stop 1", "Release 1"}));
    EXPECT_EQ(m.bgmFadeFramesLeft, -1);
    EXPECT_EQ(m.previousBgmHandle, 0);
    EXPECT_EQ(m.HandleAt(SOUND_BGM, 0), 0);
}

TEST_F(SoundManagerTest, OldDataPlaysPercentsAndFadesCountByFrameStep)
{
    BasicGameData.DataVersion() = 200;
    Loaded(SOUND_BGM, 0, 1);
    m.Play(SOUND_BGM, 0, 5, 0, -1);
    FrameStep = 2;
    std::vector<int> counters;
    for (int i = 0; i < 5; ++i) {
        counters.push_back(m.bgmFadeFramesLeft);
        m.Update();
    }
    // The counter starts at fade + 1 = 6 and falls by FrameStep each update, to -1 when the fade
    // is over.
    EXPECT_EQ(counters, (std::vector<int>{6, 4, 2, 0, -1}));
    // With data version 200, the platform volume is the percent itself, 100 rather than 250.
    EXPECT_EQ(SoundRecorder::Calls("Volume").back(), "Volume 100 1");
}

TEST_F(SoundManagerTest, SameBgmAgainRestartsOnlyWithAStartPosition)
{
    Loaded(SOUND_BGM, 3, 7);
    m.Play(SOUND_BGM, 3, 0, 0, -1);
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, 3, 0, 0, -1);
    // Playing the entry that is already playing, with no start position, makes no platform call.
    EXPECT_TRUE(SoundRecorder::Log().empty());
    m.Play(SOUND_BGM, 3, 0, 5000, -1);
    // With a start position, the track is stopped, seeked to 5000 and played again.
    EXPECT_EQ(SoundRecorder::Log(), (std::vector<std::string>{"Stop 7", "Seek 5000 7", "Play 7 3 0"}));
}

TEST_F(SoundManagerTest, ThirdBgmCutsTheFirstWhileTheSecondFadesOut)
{
    Loaded(SOUND_BGM, 0, 1);
    Loaded(SOUND_BGM, 1, 2);
    Loaded(SOUND_BGM, 2, 3);
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    m.Play(SOUND_BGM, 1, 60, 0, -1);
    m.Update();
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, 2, 60, 0, -1);
    const auto log = SoundRecorder::Log();
    ASSERT_GE(log.size(), 3u);
    // Handle 1 was still fading out when the third play came. It is cut at once: silenced, stopped
    // and released.
    EXPECT_EQ(log[0], "Volume 0 1");
    EXPECT_EQ(log[1], "Stop 1");
    EXPECT_EQ(log[2], "Release 1");
    // The second track becomes the one fading out, and the third becomes current.
    EXPECT_EQ(m.previousBgmHandle, 2);
    EXPECT_EQ(m.bgmFadeOutVolume, 100);  // from its target, not the level reached
}

TEST_F(SoundManagerTest, VolumesAndLoopPoints)
{
    SystemState.bgmMasterVolume = 50;
    SystemState.bgsMasterVolume = 50;
    Loaded(SOUND_BGM, 0, 1, "a.ogg", 0, 0, 2500);
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    // An entry volume of 0 plays at the full master volume: 100% of 50 gives 50.
    EXPECT_EQ(m.bgmVolume, 50);
    // A stored loop position is passed in milliseconds and sets only the return point.
    EXPECT_EQ(SoundRecorder::Calls("Return"), std::vector<std::string>{"ReturnMs 2500 1"});
    EXPECT_TRUE(SoundRecorder::Calls("Jump").empty());

    Loaded(SOUND_BGM, 1, 2, "b.ogg");
    m.loopStartSample[2] = 441;
    m.loopEndSample[2] = 1323;
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, 1, 0, 0, -1);
    EXPECT_EQ(SoundRecorder::Calls("Return"), std::vector<std::string>{"ReturnSample 441 2"});
    // Tag points, when present, set both the return sample and the jump sample.
    EXPECT_EQ(SoundRecorder::Calls("Jump"), std::vector<std::string>{"JumpSample 1323 2"});

    Loaded(SOUND_BGS, 0, 3, "c.ogg", 1);
    m.Play(SOUND_BGS, 0, 0, 0, -1);
    EXPECT_EQ(m.bgsVolume, 1);

    // A huge master volume is clamped on the way to the platform.
    SystemState.bgmMasterVolume = 2147483647;
    Loaded(SOUND_BGM, 2, 4, "d.ogg");
    m.Play(SOUND_BGM, 2, 0, 0, -1);
    m.Update();
    m.Update();
    const auto volumes = SoundRecorder::Calls("Volume");
    // The master volume 2147483647 still reaches the platform as 255.
    EXPECT_NE(std::find(volumes.begin(), volumes.end(), "Volume 255 4"), volumes.end());
}

TEST_F(SoundManagerTest, GateRecordsMusicWithoutPlaying)
{
    SEandBGM = 1;
    m.Play(SOUND_BGM, 5, 0, 0, -1);
    // With the gate at 1, the BGM index is still recorded, but nothing is played.
    EXPECT_EQ(SystemState.currentBgmIndex, 5);
    m.Play(SOUND_BGM, -2, 0, 0, -1);
    // A negative index such as -2 does not overwrite the recorded BGM index.
    EXPECT_EQ(SystemState.currentBgmIndex, 5);
    EXPECT_TRUE(SoundRecorder::Log().empty());
    // Types outside the three lists do nothing.
    for (int type = 3; type <= 15; ++type) {
        m.Play(type, 0, 0, 0, -1);
        EXPECT_FALSE(m.LoadByIndex(type, 0));
        EXPECT_FALSE(m.UnloadByIndex(type, 0));
    }
    EXPECT_TRUE(SoundRecorder::Log().empty());
}

TEST_F(SoundManagerTest, MidiFlagsCoverTheBgmRowsAndTwenty)
{
    struct Case {
        int rows, base, flags;
    };
    // Each case gives a number of BGM rows and the midiFlags size expected after resizing.
    const Case cases[] = {{50, 40, 70}, {9, 0, 29}, {0, 0, 19}};
    for (const auto& c : cases) {
        SystemDatabase.typeData[1].rows.resize(static_cast<size_t>(c.rows));
        m.SizeSlotTables();
        EXPECT_EQ(static_cast<int>(m.midiFlags.size()), c.flags) << c.rows;
    }
}

TEST_F(SoundManagerTest, MidiEntriesPlayThroughTheLibrary)
{
    SystemState.bgmMasterVolume = 100;
    SystemDatabase.SetString(1, 3, 0, "m.mid");
    SystemDatabase.SetNumber(1, 3, 3, 40);
    m.midiFlags[3] = 1;
    m.Play(SOUND_BGM, 3, 20, 0, -1);
    EXPECT_TRUE(m.currentBgmIsMidi);
    // List id 4 is entry 3 plus one.
    EXPECT_EQ(SoundRecorder::Calls("GGS4Play"), std::vector<std::string>{"GGS4Play 1 4 0 0 24"});
    EXPECT_EQ(SoundRecorder::Calls("GGS4SetMasterVolume"), std::vector<std::string>{"GGS4SetMasterVolume -127"});
    SoundRecorder::Log().clear();
    // The counter runs 21 .. 0: 22 updates.
    for (int i = 0; i < 22; ++i) m.Update();
    const auto volumes = SoundRecorder::Calls("GGS4SetMasterVolume");
    ASSERT_EQ(volumes.size(), 22u);
    EXPECT_EQ(volumes.front(), "GGS4SetMasterVolume -125");
    EXPECT_EQ(volumes.back(), "GGS4SetMasterVolume -12");

    // Out over one frame: -12, then -125 and the player stops.
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, -1, 0, 0, -1);
    m.Update();
    m.Update();
    EXPECT_EQ(SoundRecorder::Log(), (std::vector<std::string>{"GGS4SetMasterVolume -12", "GGS4SetMasterVolume -125",
                                                              "GGS4Stop 0"}));

    SystemDatabase.SetNumber(1, 4, 3, -30);
    SystemDatabase.SetNumber(1, 4, 1, 0);
    SystemState.bgmMasterVolume = 0;
    m.midiFlags[4] = 1;
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, 4, 0, 0, -1);
    EXPECT_EQ(SoundRecorder::Calls("GGS4Play"), std::vector<std::string>{"GGS4Play 1 5 0 0 -24"});
    // Volume 0 with master 0 pauses the MIDI player instead of playing it.
    EXPECT_EQ(SoundRecorder::Calls("GGS4Pause").size(), 1u);
}

TEST_F(SoundManagerTest, SoundEffectsVolumesChannelsAndDelayedStops)
{
    struct Case {
        int volume, master, platform;
    };
    // Platform volume is 250 × entry% × master%: 250 × 0.8 × 0.5 = 100, and entry 0 counts as
    // 100%, so 250 × 0.7 = 175. Entry 1 at master 50 gives 2.
    const Case cases[] = {{80, 50, 100}, {1, 50, 2}, {0, 70, 175}};
    for (const auto& c : cases) {
        SystemState.seMasterVolume = c.master;
        Loaded(SOUND_SE, 0, 5, "se.ogg", c.volume);
        SoundRecorder::Log().clear();
        m.Play(SOUND_SE, 0, 0, 0, 0);
        EXPECT_EQ(SoundRecorder::Calls("Volume"), std::vector<std::string>{"Volume " + std::to_string(c.platform) + " 5"});
    }
    m.seEntries.clear();
    SystemState.seMasterVolume = 100;

    // Channel -1 twice: two overlapping duplicates.
    SoundRecorder::Log().clear();
    // Channel -1 never replaces an effect, so each play adds a new entry with its own handle.
    m.Play(SOUND_SE, 0, 0, 0, -1);
    m.Play(SOUND_SE, 0, 0, 0, -1);
    ASSERT_EQ(m.seEntries.size(), 2u);
    EXPECT_NE(m.seEntries.front().handle, m.seEntries.back().handle);
    m.Update();
    EXPECT_EQ(SoundRecorder::Calls("Play").size(), 2u);
    // Marks both handles as playing, so the next Update does not treat them as finished.
    for (const auto& e : m.seEntries) SoundRecorder::Playing()[e.handle] = 1;

    // StopSe(0) leaves the duplicates playing.
    m.StopSe(0);
    EXPECT_EQ(m.seEntries.size(), 2u);

    // A delayed stop of channel 5 comes 31 steps later.
    Loaded(SOUND_SE, 1, 6, "five.ogg");
    m.Play(SOUND_SE, 1, 0, 0, 5);
    // Index -1 with fade 30 books a stop of channel 5 rather than playing.
    m.Play(SOUND_SE, -1, 30, 0, 5);
    m.Update();
    const size_t withFive = m.seEntries.size();
    int steps = 1;
    // Each step keeps the live handles marked as playing, so only the delayed stop can remove the
    // channel-5 entry. The limit of 100 ends the loop if the stop never comes.
    while (m.seEntries.size() == withFive && steps < 100) {
        for (const auto& e : m.seEntries)
            if (e.handle > 0) SoundRecorder::Playing()[e.handle] = 1;
        m.Update();
        ++steps;
    }
    // The stop lands fade + 1 = 31 updates after it was booked.
    EXPECT_EQ(steps, 31);
    for (const auto& e : m.seEntries) EXPECT_NE(e.channel, 5);

    // A finished channel-0 effect unloads its entry.
    m.seEntries.clear();
    // Nothing is marked as playing, so the platform reports the effect finished and Update unloads
    // it.
    SoundRecorder::Playing().clear();
    m.Play(SOUND_SE, 1, 0, 0, 0);
    m.Update();
    m.Update();
    EXPECT_EQ(m.HandleAt(SOUND_SE, 1), 0);
    EXPECT_TRUE(m.seEntries.empty());
}

TEST_F(SoundManagerTest, PlayByNameFillsTheSpareRowsInTurn)
{
    // A multi-line name gives the file name, volume, frequency and loop position, which are
    // written into spare row 10. The file is missing, so the play also makes one report.
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "a.ogg\n80\n120\n2000"), 10);
    EXPECT_EQ(SystemDatabase.GetString(1, 10, 0), "a.ogg");
    EXPECT_EQ(SystemDatabase.GetNumber(1, 10, 1), 80);
    EXPECT_EQ(SystemDatabase.GetNumber(1, 10, 2), 120);
    EXPECT_EQ(SystemDatabase.GetNumber(1, 10, 3), 2000);
    const auto reports = testsupport::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Data/a.ogg"), std::string::npos);

    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 77, 0, "b.ogg\n80"), 11);
    EXPECT_EQ(SystemDatabase.GetNumber(1, 11, 1), 80);
    // A missing frequency line takes the frequency argument, 77.
    EXPECT_EQ(SystemDatabase.GetNumber(1, 11, 2), 77);
    // Taking a new spare row clears the name in the row used before.
    EXPECT_EQ(SystemDatabase.GetString(1, 10, 0), "");

    // A name with no extension is rejected with -1, and so is an empty name.
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "a\n80"), -1);
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, ""), -1);

    // Eleven plays go round the ten rows; only the newest keeps its name.
    for (int i = 0; i < 9; ++i) m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "c" + std::to_string(i) + ".ogg");
    // b.ogg took row 11, c0 to c7 take rows 12 to 19, c8 wraps to row 10, and z.ogg lands on row
    // 11.
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "z.ogg"), 11);
    int named = 0;
    for (int n = 10; n < 20; ++n) named += SystemDatabase.GetString(1, n, 0).empty() ? 0 : 1;
    EXPECT_EQ(named, 1);

    // A name leading out of the game is never opened: it is not found.
    testsupport::TakeReports();
    // The name climbs out of the game folder, so it is reported as not found and the platform
    // never loads it.
    m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "../../x.ogg");
    EXPECT_EQ(testsupport::TakeReports().size(), 1u);
    EXPECT_TRUE(SoundRecorder::Calls("Load").empty());
}

TEST_F(SoundManagerTest, MidiEntriesAreKnownByTheirEndingAndListedAgainAfterAReset)
{
    const char* names[] = {"a.mid", "b.ogg", "c.MID", "x.Mid"};
    for (int n = 0; n < 4; ++n) {
        WriteData(names[n], 64 + static_cast<size_t>(n));
        SystemDatabase.SetString(1, n, 0, names[n]);
    }
    m.midiPrepared = false;
    m.PreloadMidi();
    // a.mid and c.MID are flagged as MIDI, while b.ogg and x.Mid are not.
    EXPECT_EQ(std::vector<int>(m.midiFlags.begin(), m.midiFlags.begin() + 4), (std::vector<int>{1, 0, 1, 0}));
    // The list ids are the entry numbers plus one.
    const std::vector<std::string> listed = {"GGS4AddList 64 1", "GGS4AddList 66 3"};
    EXPECT_EQ(SoundRecorder::Calls("GGS4AddList"), listed);

    // By name the ending decides too; the list id is the spare row's.
    WriteData("abc.midi");
    WriteData("abc.mid.ogg");
    SoundRecorder::Log().clear();
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "abc.midi"), 10);
    EXPECT_EQ(m.midiFlags[10], 1);
    // "abc.midi" counts as MIDI and is listed with id 11, from spare row 10.
    EXPECT_EQ(SoundRecorder::Calls("GGS4AddList"), std::vector<std::string>{"GGS4AddList 64 11"});
    SoundRecorder::Log().clear();
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "abc.mid.ogg"), 11);
    EXPECT_EQ(m.midiFlags[11], 0);
    EXPECT_TRUE(SoundRecorder::Calls("GGS4AddList").empty());
    // "abc.mid.ogg" ends in .ogg, so it goes through the platform's Load instead of the MIDI list.
    EXPECT_EQ(SoundRecorder::Calls("Load").size(), 1u);

    // After a reset the next play lists the game's MIDI entries again
    // before it plays one.
    m.Reset();
    SoundRecorder::Log().clear();
    m.Play(SOUND_BGM, 2, 0, 0, -1);
    EXPECT_EQ(SoundRecorder::Calls("GGS4AddList"), listed);
    EXPECT_EQ(SoundRecorder::Calls("GGS4Play"), std::vector<std::string>{"GGS4Play 1 3 0 0 0"});
    EXPECT_TRUE(m.currentBgmIsMidi);
}

// The first two lines of each report since the last call.
std::vector<std::string> ReportHeads()
{
    // Keeps each report up to its second '|'. A report with fewer separators is kept whole,
    // because substr with npos takes the rest of the string.
    std::vector<std::string> heads;
    for (const std::string& r : testsupport::TakeReports()) {
        const size_t first = r.find('|');
        const size_t second = first == std::string::npos ? first : r.find('|', first + 1);
        heads.push_back(r.substr(0, second));
    }
    return heads;
}

TEST_F(SoundManagerTest, LoadFailuresAreReportedInEnglishAndLoadingGoesOn)
{
    MessageLanguage = 1;
    SystemDatabase.SetString(1, 3, 0, "x.ogg");
    m.Play(SOUND_BGM, 3, 0, 0, -1);
    // MessageLanguage 1 gives the English text. The report names the list, the row and the file.
    EXPECT_EQ(ReportHeads(), std::vector<std::string>{"Sound File Rear Error|Cannot find System DB Type 1-3:x.ogg"});

    // By name: the missing file, then the entry that holds nothing; a
    // repeat finds the name looked up already and shows only the second.
    for (const bool again : {false, true}) {
        const int row = m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "y.ogg");
        m.Play(SOUND_BGM, row, 0, 0, -1);
        std::vector<std::string> expected = {"Could not load Sound Data|y.ogg"};
        // Only the first pass reports the missing file. The second finds the name already looked
        // up, and reports only the empty row its Play meets.
        if (!again) expected.insert(expected.begin(), "Sound File Rear Error|Cannot locate sound file [Data/y.ogg]\n");
        EXPECT_EQ(ReportHeads(), expected) << again;
    }
    // An image's name warns first.
    m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "a.png");
    const auto heads = ReportHeads();
    ASSERT_EQ(heads.size(), 2u);
    // A .png name gets this warning first, followed by one more report.
    EXPECT_EQ(heads[0], "Sound File Read Error  Shutdown error is possible|It is possible that sound file [Data/a.png] is an image.");

    // Loading goes on: a file that is there plays.
    WriteData("z.ogg");
    SystemDatabase.SetString(1, 4, 0, "z.ogg");
    m.Play(SOUND_BGM, 4, 0, 0, -1);
    EXPECT_TRUE(ReportHeads().empty());
    EXPECT_NE(m.currentBgmHandle, 0);
    EXPECT_EQ(SystemState.currentBgmIndex, 4);
}

TEST_F(SoundManagerTest, SoundsThePlatformCannotMakeAreReportedOnceEach)
{
    // The mixer refuses every file's bytes, as it does a WAVE of 65535
    // channels or a damaged Opus stream.
    GetSoundPlatform().LoadSoundFromFileImage = [](const void*, int64_t, int, int) { return -1; };
    MessageLanguage = 1;
    const std::string couldNot = "Could not load Sound Data|";
    for (int type : {SOUND_BGM, SOUND_BGS, SOUND_SE}) {
        SCOPED_TRACE(type);
        const std::string name = "bad" + std::to_string(type) + ".wav";
        WriteData(name);
        SystemDatabase.SetString(type + 1, 2, 0, name);
        m.Play(type, 2, 0, 0, -1);
        EXPECT_EQ(ReportHeads(), std::vector<std::string>{couldNot + name});

        // By name: one report for the file, on the first play; the name is
        // known from then on and a repeat says nothing new, but a music's
        // play still says that its entry holds nothing.
        const std::string byName = "named" + std::to_string(type) + ".wav";
        WriteData(byName);
        for (const bool again : {false, true}) {
            const int row = m.PlayByName(type, 0, 0, 100, 100, 0, byName);
            m.Play(type, row, 0, 0, -1);
            // On the repeat, only music reports again, because the Play of a BGM row still finds
            // the row holding nothing.
            const bool reported = !again || type == SOUND_BGM;
            EXPECT_EQ(ReportHeads(), reported ? std::vector<std::string>{couldNot + byName} : std::vector<std::string>{})
                << again;
        }
    }
    EXPECT_EQ(m.currentBgmHandle, 0);
    EXPECT_EQ(m.currentBgsHandle, 0);
    // No platform Play was ever made for any of the refused sounds.
    EXPECT_TRUE(SoundRecorder::Calls("Play ").empty());
}

TEST_F(SoundManagerTest, MidiInTheWrongListAndMissingSongsAreReportedInJapanese)
{
    MessageLanguage = 0;
    WriteData("x.mid");
    SystemDatabase.SetString(2, 0, 0, "x.mid");
    SystemDatabase.SetString(3, 0, 0, "x.mid");
    m.Play(SOUND_BGS, 0, 0, 0, -1);
    m.Play(SOUND_SE, 0, 0, 0, -1);
    // The same MIDI file set in the BGS and SE lists gets one report per list, and neither list
    // loads it.
    EXPECT_EQ(ReportHeads(), (std::vector<std::string>{"音声ファイル読み込みエラー  BGSにMIDIが設定されています|x.mid",
                                                       "音声ファイル読み込みエラー　SEにMIDIが設定されています|x.mid"}));
    EXPECT_TRUE(SoundRecorder::Calls("Load").empty());

    // A missing song of the BGM list is reported once, when the songs are
    // listed; playing it then does nothing.
    SystemDatabase.SetString(1, 0, 0, "a.mid");
    m.midiPrepared = false;
    // Listing the songs finds a.mid missing and reports it. The second play makes no new report.
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    EXPECT_EQ(ReportHeads(),
              std::vector<std::string>{"MIDI読み込みエラー|[初期化]MIDIファイル Type1-0:a.mid が見つかりません\n"});
    // -1 marks a song that failed to list, and Play skips it.
    EXPECT_EQ(m.midiFlags[0], -1);
    EXPECT_TRUE(SoundRecorder::Calls("GGS4Play").empty());
}

TEST_F(SoundManagerTest, NamesLeadingOutOfTheGameAreNotFoundWhilePercentSignsPlay)
{
    // The game is inner/; x.ogg files are real, outside its data folder.
    const auto inner = game->Path() / "inner";
    // The game's own folder becomes inner/, and x.ogg files are written both in it and one level
    // above it.
    std::filesystem::create_directories(inner / "Data");
    ResetFileLayer();
    ExeFolder = inner.string() + "/";
    SetExeFolder(ExeFolder);
    DataFolderPath = ExeFolder + DataFolderName;
    gamekit::WriteFileBytes(game->Path() / "x.ogg", std::vector<uint8_t>(64, 'x'));
    gamekit::WriteFileBytes(inner / "x.ogg", std::vector<uint8_t>(64, 'x'));
    // 65 bytes tells this file apart in the Load log from the 64-byte x.ogg files.
    gamekit::WriteFileBytes(inner / "Data" / "100%.ogg", std::vector<uint8_t>(65, 'x'));
    MessageLanguage = 1;
    for (const char* name : {"../../x.ogg", "../x.ogg"}) {
        m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, name);
        const auto heads = ReportHeads();
        ASSERT_FALSE(heads.empty()) << name;
        EXPECT_EQ(heads[0], "Sound File Rear Error|Cannot locate sound file [Data/" + std::string(name) + "]\n");
    }
    EXPECT_TRUE(SoundRecorder::Calls("Load").empty());

    const int row = m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "100%.ogg");
    m.Play(SOUND_BGM, row, 0, 0, -1);
    EXPECT_TRUE(ReportHeads().empty());
    // A '%' in a name is taken literally: the 65-byte file is loaded and becomes handle 1.
    EXPECT_EQ(SoundRecorder::Calls("Load"), std::vector<std::string>{"Load 65 -> 1"});
    EXPECT_EQ(m.currentBgmHandle, 1);
}

TEST_F(SoundManagerTest, InitializeStopsEverythingAndResets)
{
    Loaded(SOUND_BGM, 0, 1);
    m.Play(SOUND_BGM, 0, 0, 0, -1);
    SoundRecorder::Log().clear();
    // "INITIALIZE" is not a file: it returns PLAY_BY_NAME_DONE, stops the MIDI player and resets
    // the BGM state.
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "INITIALIZE"), PLAY_BY_NAME_DONE);
    EXPECT_EQ(SystemState.currentBgmIndex, -1);
    EXPECT_EQ(SoundRecorder::Calls("GGS4Stop"), std::vector<std::string>{"GGS4Stop 0"});
    EXPECT_FALSE(m.midiPrepared);
    EXPECT_EQ(m.bgmVolume, 100);
    EXPECT_EQ(m.bgmFadeFramesLeft, -1);
    // Any other letter case is a file name.
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, "initialize"), 10);
}

TEST_F(SoundManagerTest, SameFileByNameGlidesInPlace)
{
    // The name cache maps "Data/a.ogg" to handle 1, and row 10 holds that same handle, so a play
    // by name can tell the file is already playing.
    SoundShared.SoundNameCache[0]["Data/a.ogg"] = 1;
    m.soundHandles[SOUND_BGM][10] = 1;
    m.baseFrequency[1] = 44100;
    SystemDatabase.SetString(1, 10, 0, "a.ogg");
    m.Play(SOUND_BGM, 10, 0, 0, -1);
    m.Update();
    m.Update();
    EXPECT_EQ(m.currentBgmHandle, 1);
    SoundRecorder::Log().clear();
    EXPECT_EQ(m.PlayByName(SOUND_BGM, 30, 0, 50, 100, 0, "a.ogg"), PLAY_BY_NAME_DONE);
    // Fade 30 gives a duration of 31 frames: the volume glides to 50 on the playing track and no
    // new Play is made.
    EXPECT_EQ(m.bgmFadeDuration, 31);
    EXPECT_EQ(m.bgmVolume, 50);
    EXPECT_TRUE(SoundRecorder::Calls("Play").empty());
}

} // namespace
