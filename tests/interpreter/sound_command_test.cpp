// The sound command (140) decodes its operands for the sound manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/game_ini.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/reference_numbers.h"
#include "files/archive_aware_file.h"
#include "files/path_utilities.h"
#include "picture/game_system_state.h"
#include "sound/sound_manager.h"
#include "tests/interpreter/harness.h"
#include "tests/support/sound_recorder.h"
#include "tools/gamekit/data_files.h"

namespace {

using gamekit::Cmd;
using interpreter_test::Harness;
using testsupport::SoundRecorder;

// Operation in bits 0-3, type in 4-7, number in 8-23 and source from bit 24; Bits(0, 2, 3, 0) is
// 32 + 768 = 800.
int32_t Bits(int operation, int type, int number, int source)
{
    return operation | (type << 4) | (number << 8) | (source << 24);
}
// Builds command 140 with its string argument, which is empty unless a name is given.
Cmd Sound(std::vector<int32_t> args, std::string name = {}) { return Cmd(140, std::move(args), 0, {std::move(name)}); }

class SoundCommand : public ::testing::Test {
protected:
    // ASSERT_TRUE inside this helper returns only from Run, so a failing command does not stop the
    // calling test.
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        ASSERT_TRUE(h.RunCommonEvent(1));
    }
    Harness h;
    SoundRecorder recorder;
};

TEST_F(SoundCommand, StopsByVariableNumberOrUnknownSource)
{
    struct Case {
        int32_t bits;
        int32_t number;
        int expected;
    };
    const Case cases[] = {
        {Bits(0, 0, 0, 1), -1, -1},  // the number -1 stops
        {Bits(0, 0, 0, 5), 0, -1},   // any other source gives -1
        {Bits(2, 0, 0, 1), -1, 4},   // a release of -1 does nothing
        {Bits(9, 0, 0, 1), -1, 4},   // operation 9 does nothing
    };
    for (const auto& c : cases) {
        // Resets the BGM index to 4 before every case, so a remaining 4 shows that the command
        // changed nothing.
        SystemState.currentBgmIndex = 4;
        // The third argument is the number that source 1 reads; the second, 7, is not what these
        // cases vary.
        Run({Sound({c.bits, 7, c.number})});
        EXPECT_EQ(SystemState.currentBgmIndex, c.expected) << std::hex << c.bits << std::dec << " " << c.number;
    }
}

TEST_F(SoundCommand, TypesBeyondTheListsTouchNothing)
{
    SystemState.currentBgmIndex = 4;
    SystemState.currentBgsIndex = 2;
    // Types 3 to 15 with operations 0-2 and the stopping number -1 must change neither index and
    // log no call.
    for (int type = 3; type <= 15; ++type)
        for (int operation = 0; operation <= 2; ++operation) Run({Sound({Bits(operation, type, 0, 1), 0, -1})});
    EXPECT_EQ(SystemState.currentBgmIndex, 4);
    EXPECT_EQ(SystemState.currentBgsIndex, 2);
    EXPECT_TRUE(SoundRecorder::Log().empty());
}

TEST_F(SoundCommand, InitializeByNameStopsAndResets)
{
    MainSoundManager.midiPrepared = true;
    // Source 2 with the name "INITIALIZE" stops through a single GGS4Stop 0 call and clears
    // midiPrepared.
    Run({Sound({Bits(0, 0, 0, 2), 0, 0, 0, 0, 0, 0}, "INITIALIZE")});
    EXPECT_EQ(SoundRecorder::Calls("GGS4Stop"), std::vector<std::string>{"GGS4Stop 0"});
    EXPECT_FALSE(MainSoundManager.midiPrepared);
}

// Every operand of the command, from each place an operand can come from,
// as it reaches the sound manager.
// A game whose three sound lists hold loaded sounds in entries 0-4 and a
// file "Sound/by_name.ogg" for plays by name.
class SoundGame {
public:
    static constexpr int32_t VARIABLE = NUMBER_SET_FIRST + 7;
    static constexpr int32_t CELL_TYPE = 1, CELL_ROW = 1, CELL_ITEM = 2;
    static constexpr int32_t SPARE = 10;  // the first spare row of each list

    enum class Source { Constant, Variable, DatabaseCell };

    SoundGame()
    {
        // The exe folder is global, so it is saved here and restored by the destructor.
        savedExeFolder = GetExeFolderUtf8();
        ResetFileLayer();
        SetExeFolder(ExeFolder);
        DataFolderName = "Data/";
        DataFolderPath = ExeFolder + DataFolderName;
        // Writes a 64-byte file at the path that every by-name play in Run refers to.
        std::filesystem::create_directories(std::filesystem::path(DataFolderPath) / "Sound");
        gamekit::WriteFileBytes(std::filesystem::path(DataFolderPath) / "Sound" / "by_name.ogg",
                                std::vector<uint8_t>(64, 'x'));
        // Four entries, so that lists 1 to 3, the three sound lists filled below, can be indexed
        // by number.
        SystemDatabase.typeData.resize(4);
        for (int t = 1; t <= 3; ++t) {
            auto& list = SystemDatabase.typeData[static_cast<size_t>(t)];
            list.itemCodes = {2000, 1000, 1001, 1002};
            // Rows from SPARE onward are the spare rows that SoundSpareStart points at, where a
            // by-name sound's settings are written.
            list.rows.resize(SPARE + SPARE_SOUND_ROWS);
        }
        SoundSpareStart = {SPARE, SPARE, SPARE};
        SoundSpareUsed = {0, 0, 0};
        SEandBGM = 3;
        MidiLibraryLoaded = 1;
        // Sizes the slot tables before the loop below writes into soundHandles.
        MainSoundManager.SizeSlotTables();
        MainSoundManager.midiPrepared = true;
        // Entries 0-4 of every list hold a loaded sound.
        for (int type = 0; type < 3; ++type) {
            for (int n = 0; n < 5; ++n) {
                // BGM entry 2 gets handle 102, the handle the start-position case expects in "Seek
                // 1500 102".
                const int handle = 100 + type * 10 + n;
                SystemDatabase.SetString(type + 1, n, 0, "Sound/entry.ogg");
                MainSoundManager.soundHandles[static_cast<size_t>(type)][n] = handle;
                MainSoundManager.baseFrequency[handle] = 44100;
            }
        }
        // Sized one past CELL_ITEM and CELL_ROW, so that the cell Place writes exists.
        h.MakeDatabaseType(CELL_TYPE, CELL_ITEM + 1, CELL_ROW + 1);
    }
    ~SoundGame()
    {
        ResetFileLayer();
        SetExeFolder(savedExeFolder);
    }
    // Copying is blocked because each copy's destructor would reset the global file layer and exe
    // folder again.
    SoundGame(const SoundGame&) = delete;
    SoundGame& operator=(const SoundGame&) = delete;

    // The operand's argument for `value` from `source`, with the value put there.
    int32_t Place(Source source, int32_t value)
    {
        // Constant gives the value itself; the other sources store it and return the variable or
        // database-cell reference the command must read.
        switch (source) {
        case Source::Constant: return value;
        case Source::Variable: h.SetVar(VARIABLE, value); return VARIABLE;
        case Source::DatabaseCell: {
            const auto cell = static_cast<int32_t>(
                DatabaseCellReference(CHANGEABLE_DB_FIRST, CELL_TYPE, CELL_ROW, CELL_ITEM));
            h.SetVar(cell, value);
            return cell;
        }
        }
        // Reached only for a Source value outside the three enumerators.
        return value;
    }

    // Runs one sound command; false when it did not finish.
    bool Run(const std::vector<int32_t>& args)
    {
        // Every command carries the name of the file written in the constructor, so a source-2
        // play finds it.
        h.SetCommonEvent(1, {Sound(args, "Sound/by_name.ogg")});
        return h.RunCommonEvent(1);
    }

    Harness h;
    SoundRecorder recorder;

private:
    std::string savedExeFolder;
};

TEST(SoundOperands, EachOperandReachesTheManagerFromEverySource)
{
    using Source = SoundGame::Source;
    // Each argument equal to -999 is replaced, so no other argument in a case may hold that value.
    constexpr int32_t O = -999;  // the operand under test
    constexpr int32_t SPARE = SoundGame::SPARE;
    struct Case {
        const char* what;
        std::vector<int32_t> args;  // after the code
        int32_t value;              // put in the operand marked O
        std::function<int32_t()> reached;
        int32_t expected;
    };
    SoundManager& m = MainSoundManager;
    // Reads an item of spare row SPARE in list type + 1; with no spare rows in use, a by-name
    // sound's settings land there.
    auto spareItem = [](int type, int item) {
        return [=] { return SystemDatabase.GetNumber(type + 1, SPARE, item); };
    };
    const std::vector<Case> cases = {
        {"BGM fade-in frames", {Bits(0, 0, 3, 0), O}, 45, [&] { return m.bgmFadeDuration - 1; }, 45},
        {"BGS fade-in frames", {Bits(0, 1, 3, 0), O}, 30, [&] { return m.bgsFadeDuration - 1; }, 30},
        {"SE delay frames", {Bits(0, 2, 3, 0), O}, 7, [&] { return m.seEntries.back().delay; }, 7},
        {"number from operand 3", {Bits(0, 0, 0, 1), 0, O}, 4, [] { return SystemState.currentBgmIndex; }, 4},
        {"start position", {Bits(0, 0, 2, 0), 0, 0, O}, 1500,
         [] { return static_cast<int32_t>(SoundRecorder::Calls("Seek 1500 102").size()); }, 1},
        {"by-name volume", {Bits(0, 0, 0, 2), 0, 0, 0, O, 0, 0}, 80, spareItem(SOUND_BGM, 1), 80},
        {"by-name volume 0 is 100", {Bits(0, 0, 0, 2), 0, 0, 0, O, 0, 0}, 0, spareItem(SOUND_BGM, 1), 100},
        {"by-name tempo", {Bits(0, 0, 0, 2), 0, 0, 0, 0, O, 0}, 70, spareItem(SOUND_BGM, 2), 70},
        {"by-name tempo 0 is 100", {Bits(0, 0, 0, 2), 0, 0, 0, 0, O, 0}, 0, spareItem(SOUND_BGM, 2), 100},
        {"by-name BGS frequency", {Bits(0, 1, 0, 2), 0, 0, 0, 0, O, 0}, 120, spareItem(SOUND_BGS, 2), 120},
        {"by-name BGM loop setting", {Bits(0, 0, 0, 2), 0, 0, 0, 0, 0, O}, 2500, spareItem(SOUND_BGM, 3), 2500},
        {"by-name BGS loop setting", {Bits(0, 1, 0, 2), 0, 0, 0, 0, 0, O}, 900, spareItem(SOUND_BGS, 3), 900},
        {"by-name fade-in frames", {Bits(0, 0, 0, 2), O, 0, 0, 0, 0, 0}, 25, [&] { return m.bgmFadeDuration - 1; }, 25},
        {"SE tag", {Bits(0, 2, 1, 0), 0, 0, 0, 0, 0, O}, 3, [&] { return m.seEntries.back().channel; }, 3},
    };
    for (const Case& c : cases) {
        for (Source source : {Source::Constant, Source::Variable, Source::DatabaseCell}) {
            // A fresh game for each case and source rebuilds the globals that the previous command
            // changed.
            SoundGame game;
            std::vector<int32_t> args = c.args;
            for (int32_t& a : args)
                if (a == O) a = game.Place(source, c.value);
            ASSERT_TRUE(game.Run(args));
            EXPECT_EQ(c.reached(), c.expected) << c.what << ", source " << static_cast<int>(source);
            const auto errors = game.h.Errors();
            // The streamed message is built only when the expectation fails, so front() is read
            // only when errors is not empty.
            EXPECT_TRUE(errors.empty()) << c.what << ": " << errors.front().line1;
        }
    }
}

TEST(SoundOperands, AnEffectHasATagOnlyWithEightArguments)
{
    // The six-value list gives no tag (-1); a seventh value of 3 gives tag 3, and a seventh value
    // of -1 gives -1.
    for (const auto& [args, tag] : std::vector<std::pair<std::vector<int32_t>, int32_t>>{
             {{Bits(0, 2, 1, 0), 0, 0, 0, 0, 0}, -1},
             {{Bits(0, 2, 1, 0), 0, 0, 0, 0, 0, 3}, 3},
             {{Bits(0, 2, 1, 0), 0, 0, 0, 0, 0, -1}, -1},
         }) {
        SoundGame game;
        ASSERT_TRUE(game.Run(args));
        // Each fresh game starts with no effect entries, so exactly one must follow a single play.
        ASSERT_EQ(MainSoundManager.seEntries.size(), 1u);
        EXPECT_EQ(MainSoundManager.seEntries.back().channel, tag) << args.size() + 1 << " arguments";
    }
}

} // namespace
