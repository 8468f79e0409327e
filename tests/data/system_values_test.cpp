/*
 * Checks the system-value table that VariableStore exposes as indexes 0 to 144, reached both
 * through GetSpecialValue and as references 9000000 plus index, and the special strings, also
 * reached as 9900000 plus index. SpecialValueTest resets the program-wide game state, fixes the
 * screen size, data version, random seed and a fake clock, and builds a fresh store; TearDown
 * resets again so globals such as SystemState, Display, GameMap and Input do not carry into the
 * next test. Reads are compared with golden numbers and writes with their read-back and their
 * effects on those globals. ErrorLines turns the shared log into the list of reported errors.
 */
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/key_config.h"
#include "core/random.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/variable_store.h"
#include "files/http_download.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "sound/sound_manager.h"
#include "tests/picture/recording_graphics.h"
#include "tests/support/sound_recorder.h"
#include "tests/support/stalled_download.h"
#include "tests/support/test_fonts.h"
#include "text/fonts.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A 640x480 game with 32-pixel tiles and data version 230, a fake clock at
// a fixed date, and fresh game objects.
struct SpecialValueTest : ::testing::Test {
    // The store is replaced after the screen size, data version and seed it reports are in place,
    // and the log is cleared last so only this test's own lines are counted.
    void SetUp() override
    {
        clock = std::make_unique<platform::FakeClock>();
        clock->SetLocalDateTime({2026, 12, 13, 22, 30, 15, 0});
        ResetGameState(ResetScope::Program);
        MessageLanguage = 1;
        BasicGameData.ScreenWidth() = 640;
        BasicGameData.ScreenHeight() = 480;
        BasicGameData.DataVersion() = 230;
        // Seeds the generator with 12345, which index 110 reads back in the golden list.
        GenerateRandom(2, 12345);
        // Play time started 250 ms before the store exists, which index 30 reads as 250.
        PlaySecondStartMs = platform::GetMillisecondTick() - 250;
        store = VariableStore();
        platform::ClearLog();
    }
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
        platform::ClearLog();
    }

    std::unique_ptr<platform::FakeClock> clock;
    VariableStore store;
};

// Keeps only log lines that begin with "ERROR: " and drops those seven characters, so an empty
// result means nothing was reported.
std::vector<std::string> ErrorLines()
{
    std::vector<std::string> errors;
    for (const std::string& line : platform::LogLines())
        if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line.substr(7));
    return errors;
}

} // namespace

// Reads every index through both entry points and expects the same golden number from each, so the
// 9000000-based references and GetSpecialValue must agree entry by entry.
TEST_F(SpecialValueTest, DefaultReadsMatchTheGoldenList)
{
    // Index k reads GOLDEN[k]; 144 is past the table.
    const int32_t GOLDEN[] = {
        0,    -1,   -1,   -1,   -1,  320, 137,  0,    22,   120,     // 0-9
        1,    1000000, 0, 0,    1,    16,  5,    -1,   -1,   -1,     // 10-19
        -1,   0,    0,    10,   0,    -1,  14,   14,   0,    0,      // 20-29
        250,  0,    0,    0,    -1,   0,   0,    2,    -1,   0,      // 30-39
        150,  400,  1,    0,    0,    0,   0,    0,    0,    0,      // 40-49
        0,    0,    144,  145,  146,  301, 302,  303,  -1,   0,      // 50-59
        0,    -1,   0,    0,    0,    255, -1,   0,    0,    0,      // 60-69
        1,    0,    0,    0,    1,    0,   0,    2026, 12,   13,     // 70-79
        22,   30,   15,   0,    1,    0,   -1,   -1,   -1,   -1,     // 80-89
        -1,   -1,   -1,   -1,   -1,   0,   100,  0,    100,  -1,     // 90-99
        100,  100,  100,  -1,   0,    0,   -1,   -1,   0,    -1,     // 100-109
        12345, 0,   0,    0,    0,    306, 640,  480,  32,   1,      // 110-119
        0,    0,    0,    0,    -1,   5,   -1,   0,    -1,   100,    // 120-129
        100,  0,    0,    -1,   1,    1,   -1,   100,  0,    -1,     // 130-139
        -1,   -1,   -1,   0,    -1,                                 // 140-144
    };
    // Guards the table's length, so a missing or extra entry fails here instead of shifting every
    // later index.
    ASSERT_EQ(std::size(GOLDEN), 145u);
    for (int32_t k = 0; k < 145; ++k) {
        EXPECT_EQ(store.GetSpecialValue(k), GOLDEN[k]) << "index " << k;
        EXPECT_EQ(store.GetVariable(9000000 + k), GOLDEN[k]) << "reference " << 9000000 + k;
    }
    // Reading the whole table, -1 entries included, logs no error.
    EXPECT_TRUE(ErrorLines().empty());
}

// Each case writes a value and reads it back. Most store as given; some clamp (129: 20000 to
// 10000, 131: 200000 to 99999, 132: -200000 to -99999, 134: 9 to 1, 135: -9 to 0); 5 reads 70000
// as 4464, 65536 less; 1 to 4 read -1 back as another number (1: 16, 3: 320); 12, 39, 115 and 143
// ignore the write and keep their golden value.
TEST_F(SpecialValueTest, WritesStoreConvertClampOrIgnoreByIndex)
{
    struct Case {
        int32_t index;
        int32_t value;
        int32_t readBack;
    };
    const Case cases[] = {
        {1, -1, 16},          {2, -1, 304},           {3, -1, 320},          {4, -1, 170},
        {1, 55, 55},          {5, 70000, 70000 - 65536}, {14, 257, 1},       {15, 0, 1},
        {16, -3, 1},          {22, 9, 3},             {23, -4, 0},           {24, 1, 0},
        {42, -1, 0},          {120, 7, 2},            {122, 5, 1},           {123, -5, 0},
        {127, 5, 1},          {129, 20000, 10000},    {130, -1, 0},          {131, 200000, 99999},
        {132, -200000, -99999}, {134, 9, 1},          {135, -9, 0},          {100, -5, 0},
        {102, 40, 40},        {110, 777, 777},        {12, 1, 0},            {39, 1, 0},
        {115, 1, 306},        {143, 5, 0},            {87, 4, 4},            {91, 9, 9},
    };
    for (const Case& c : cases) {
        // Cases run in order on one store, so a later case for the same index (1 appears twice)
        // starts from the earlier write.
        store.SetSpecialValue(c.index, c.value);
        EXPECT_EQ(store.GetSpecialValue(c.index), c.readBack) << "index " << c.index << " <- " << c.value;
    }
    // Past 138 nothing is written, even where the store has a field.
    store.SetSpecialValue(139, 5);
    // 139 reads -1 both before and after the write.
    EXPECT_EQ(store.GetSpecialValue(139), -1);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SpecialValueTest, WritesWithEffectsBeyondTheField)
{
    // Frame skip: the store keeps what it was given, the running game the
    // clamped mode and its rate.
    Game_SystemState slotState;
    // A store pointed at its own Game_SystemState keeps the raw 5 there, while the globals
    // SystemState and FrameSkip take mode 2 with rate 0.25.
    VariableStore slot;
    slot.systemState = &slotState;
    slot.SetVariable(9000033, 5);
    EXPECT_EQ(slotState.frameSkipMode, 5);
    EXPECT_EQ(SystemState.frameSkipMode, 2);
    EXPECT_FLOAT_EQ(SystemState.frameSkipRate, 0.25f);
    EXPECT_EQ(FrameSkip, 2);
    // On the fixture's store the clamp shows in the read itself: 5 reads back as 2.
    store.SetVariable(9000033, 5);
    EXPECT_EQ(store.GetVariable(9000033), 2) << "on the running state the clamped mode wins";

    // Clock mode and offset write follower 1's attached-graphic copy.
    store.SetSpecialValue(75, 3);
    // Index 75 lands in SystemState.followerIds[0] and leaves Display.ClockMode at 0; likewise 83
    // shows at index 87 and not in Display.ClockOffset.
    EXPECT_EQ(SystemState.followerIds[0], 3);
    EXPECT_EQ(Display.ClockMode, 0);
    store.SetSpecialValue(83, 4);
    EXPECT_EQ(store.GetSpecialValue(87), 4);
    EXPECT_EQ(Display.ClockOffset, 0);

    // Choice margins are fixed before data version 230.
    BasicGameData.DataVersion() = 229;
    store.SetSpecialValue(26, 25);
    EXPECT_EQ(store.GetSpecialValue(26), 14);

    // Font thickness: a change releases the cached fonts, the same value not.
    {
        // 7 changes the default 5 and releases the fonts, 7 again changes nothing, 40 is clamped
        // to 10 and releases again: two releases in all.
        testsupport::FontReleaseCounter fonts;
        store.SetSpecialValue(125, 7);
        store.SetSpecialValue(125, 7);
        store.SetSpecialValue(125, 40);
        EXPECT_EQ(store.GetSpecialValue(125), 10);
        EXPECT_EQ(fonts.releases, 2);
    }

    // Download state: only -1 cancels.
    {
        testsupport::StalledDownload download;
        ASSERT_TRUE(download.Start());
        // The stalled download stays busy, so 3 leaves it running and only -1 aborts it and clears
        // ActiveDownload.busy.
        store.SetSpecialValue(48, 3);
        EXPECT_TRUE(ActiveDownload.busy);
        EXPECT_EQ(download.Aborted(), 0);
        store.SetSpecialValue(48, -1);
        EXPECT_FALSE(ActiveDownload.busy);
        EXPECT_EQ(download.Aborted(), 1);
    }
    // Index 51 reads Display.HttpStatusCode as it stands.
    Display.HttpStatusCode = 404;
    EXPECT_EQ(store.GetSpecialValue(51), 404);

    // BGM volume follows the master volume and glides over 3 frames; a
    // running fade keeps its own counter; a master change applies at the
    // next update.
    {
        testsupport::SoundRecorder recorder;
        // Worked example: a current volume of 50 under master 80 gives the sound manager 50 * 80 /
        // 100 = 40, reached over 3 frames.
        SystemState.bgmMasterVolume = 80;
        store.SetSpecialValue(95, 50);
        EXPECT_EQ(SystemState.currentBgmVolume, 50);
        EXPECT_EQ(MainSoundManager.bgmVolume, 40);
        EXPECT_EQ(MainSoundManager.bgmFadeFramesLeft, 3);
        EXPECT_EQ(MainSoundManager.bgmFadeDuration, 3);
        // With no fade running (-1), a master change to 50 sets the manager to 50 * 50 / 100 = 25
        // with 0 frames left; a master of -5 clamps to 0.
        MainSoundManager.bgmFadeFramesLeft = -1;
        store.SetSpecialValue(100, 50);
        EXPECT_EQ(SystemState.bgmMasterVolume, 50);
        EXPECT_EQ(MainSoundManager.bgmVolume, 25);
        EXPECT_EQ(MainSoundManager.bgmFadeFramesLeft, 0);
        store.SetSpecialValue(100, -5);
        EXPECT_EQ(SystemState.bgmMasterVolume, 0);
        // A BGS volume write (97) leaves a fade that is already counting down at its 7 frames.
        MainSoundManager.bgsFadeFramesLeft = 7;
        store.SetSpecialValue(97, 60);
        EXPECT_EQ(MainSoundManager.bgsFadeFramesLeft, 7);
        // For a sampled track the tempo scales the base frequency, 44100 * 150 / 100 = 66150 on
        // handle 9; a MIDI track instead gets the tempo as a fraction, 80 giving 0.80.
        MainSoundManager.currentBgmHandle = 9;
        MainSoundManager.baseFrequency[9] = 44100;
        store.SetSpecialValue(96, 150);
        EXPECT_EQ(testsupport::SoundRecorder::Calls("Frequency"), std::vector<std::string>{"Frequency 66150 9"});
        EXPECT_EQ(store.GetSpecialValue(96), 150);
        MainSoundManager.currentBgmIsMidi = true;
        store.SetSpecialValue(96, 80);
        EXPECT_EQ(testsupport::SoundRecorder::Calls("GGS4SetMasterTempo"),
                  std::vector<std::string>{"GGS4SetMasterTempo 0.80"});
        // Restores the sound globals so later code sees no current BGM.
        MainSoundManager.currentBgmIsMidi = false;
        MainSoundManager.currentBgmHandle = 0;
    }

    // The mouse moves, and the input record with it.
    store.SetSpecialValue(71, 50);
    store.SetSpecialValue(72, 60);
    // Index 71 moves MouseX and MousePrevX together; 72 sets MouseY.
    EXPECT_EQ(Input.MouseX, 50);
    EXPECT_EQ(Input.MousePrevX, 50);
    EXPECT_EQ(Input.MouseY, 60);

    // Full screen, then back to a window: each switch reloads the screen graphics.
    RecordingPictureGraphics graphics;
    // 2 switches to full screen (WindowModeFlag 0) and 0 back to a window (1); each reads back the
    // value written.
    store.SetSpecialValue(138, 2);
    EXPECT_EQ(WindowModeFlag, 0);
    EXPECT_EQ(store.GetSpecialValue(138), 2);
    store.SetSpecialValue(138, 0);
    EXPECT_EQ(WindowModeFlag, 1);
    EXPECT_EQ(store.GetSpecialValue(138), 0);
    // The write of 7 adds no reload: the four CreateEmptyImage lines are the two switches above.
    store.SetSpecialValue(138, 7);
    // Two work images a reload.
    EXPECT_EQ(graphics.Lines("CreateEmptyImage").size(), 4u);
}

TEST_F(SpecialValueTest, KeyWritesSwapClashesAndRefuseCodesOutOfRange)
{
    // Indexes 52, 53 and 54 start at 144, 145 and 146. Writing a code that another key holds swaps
    // the two: 53 set to 144 leaves decide 145 and cancel 144, then 54 set to 144 moves cancel's
    // 144 to sub and sub's 146 to cancel.
    store.SetSpecialValue(53, 144);
    EXPECT_EQ(SystemState.decideKey, 145);
    EXPECT_EQ(SystemState.cancelKey, 144);
    EXPECT_EQ(SystemState.subKey, 146);
    store.SetSpecialValue(54, 144);
    EXPECT_EQ(SystemState.cancelKey, 146);
    EXPECT_EQ(SystemState.subKey, 144);

    store.SetSpecialValue(53, 99);
    EXPECT_TRUE(ErrorLines().empty()) << "outside test play nothing is shown";
    // 99 lies below 100-355 and is refused either way; only under TestPlay is the refusal logged,
    // exactly once, and cancel keeps 146.
    TestPlay = 1;
    store.SetSpecialValue(53, 99);
    const std::vector<std::string> errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, errors[0].find(" | ")), "ERROR: Set key(Kb) is outside the allowed range(100-355)");
    EXPECT_EQ(SystemState.cancelKey, 146);

    // Index 57 reads a code derived from subPadButton: 512 reads 306, 0 reads 0.
    SystemState.subPadButton = 512;
    EXPECT_EQ(store.GetSpecialValue(57), 306);
    SystemState.subPadButton = 0;
    EXPECT_EQ(store.GetSpecialValue(57), 0);
}

TEST_F(SpecialValueTest, MapViewFollowsTheMapSizeAndLooping)
{
    GameMap.data.Header.Width = 40;
    GameMap.data.Header.Height = 30;
    // A 40 x 30 map of 32-pixel tiles is 1280 x 960 pixels; on the 640-wide screen x can reach
    // 1280 - 640 = 640, so 1000 clamps to 640, which displayX holds at four times (2560).
    store.SetSpecialValue(104, 1000);
    EXPECT_EQ(GameMap.displayX, 4 * 640);
    EXPECT_EQ(store.GetSpecialValue(104), 640);
    // Y clamps into 0 to 481 on this map: -50 reads 0 and 100000 reads 15 * 32 + 1.
    store.SetSpecialValue(105, -50);
    EXPECT_EQ(store.GetSpecialValue(105), 0);
    store.SetSpecialValue(105, 100000);
    EXPECT_EQ(store.GetSpecialValue(105), 15 * 32 + 1);

    // With loopX the write is not clamped: -100 stores -400 and reads -100. A displayX past the
    // map width reads wrapped, 1000 - 1280 = -280.
    GameMap.loopX = 1;
    store.SetSpecialValue(104, -100);
    EXPECT_EQ(GameMap.displayX, -400);
    EXPECT_EQ(store.GetSpecialValue(104), -100);
    GameMap.displayX = 4 * (40 * 32 + 1000);  // wraps into the map
    EXPECT_EQ(store.GetSpecialValue(104), 1000 - 40 * 32) << "past the last screen it shows the wrap";

    // A map smaller than the screen shows its left edge.
    GameMap = Game_Map();
    // Ten tiles are 320 pixels, narrower than the 640 screen, so a write of 300 leaves x at 0.
    GameMap.data.Header.Width = 10;
    store.SetSpecialValue(104, 300);
    EXPECT_EQ(GameMap.displayX, 0);

    // A map of no size reads 0 and a write puts the view at 0.
    GameMap.data.Header.Width = 0;
    GameMap.data.Header.Height = 0;
    GameMap.displayX = 88;
    // Both axes read 0 on a 0 x 0 map even with displayX at 88.
    EXPECT_EQ(store.GetSpecialValue(104), 0);
    EXPECT_EQ(store.GetSpecialValue(105), 0);
    store.SetSpecialValue(104, 50);
    EXPECT_EQ(GameMap.displayX, 0);

    // Only the running game's store moves the view.
    Game_SystemState slotState;
    // A store with its own system state moves no view: GameMap.displayX stays 0 after its write.
    VariableStore slot;
    slot.systemState = &slotState;
    GameMap.data.Header.Width = 40;
    slot.SetSpecialValue(104, 100);
    EXPECT_EQ(GameMap.displayX, 0);
}

TEST_F(SpecialValueTest, StoreWithoutSystemStateReadsZeroAndIgnoresWrites)
{
    // With no system state every index, 144 included, reads 0, and writes reach neither
    // SystemState nor the strings: the message window x keeps -1 and frame skip 0.
    store.systemState = nullptr;
    for (int32_t k : {1, 8, 115, 143, 144}) EXPECT_EQ(store.GetSpecialValue(k), 0) << k;
    store.SetSpecialValue(1, 77);
    store.SetSpecialValue(33, 1);
    EXPECT_EQ(SystemState.messageWindowX, -1);
    EXPECT_EQ(SystemState.frameSkipMode, 0);
    store.SetSpecialString(26, "prefix");
    EXPECT_EQ(store.GetSpecialString(26), "");
}

TEST_F(SpecialValueTest, SpecialStrings)
{
    // Strings 1 and 6 are key names from GetKeyConfigName; 7 has none and reads empty.
    EXPECT_EQ(store.GetSpecialString(1), GetKeyConfigName(0, true));
    EXPECT_EQ(store.GetSpecialString(6), GetKeyConfigName(2, false));
    EXPECT_EQ(store.GetSpecialString(7), "");
    // 9900052 reads DataFolderName and counts as a text reference, not a number.
    EXPECT_EQ(store.GetStringVariable(9900052), DataFolderName);
    EXPECT_FALSE(store.IsNumberReference(9900052));

    // The proxy goes through the Game.ini setter, which keeps keys out.
    store.SetStringVariable(9900020, nullptr, std::string("a\r\nF12_Reset=0\0x", 16));
    // Worked example: the 16-byte value a, CR, LF, F12_Reset, '=', 0, NUL, x loses the CR, LF, '='
    // and NUL, leaving aF12_Reset0x in both the special string and GetProxy.
    EXPECT_EQ(store.GetSpecialString(20), "aF12_Reset0x");
    EXPECT_EQ(GetProxy(), "aF12_Reset0x");
    store.SetSpecialString(21, "8080");
    EXPECT_EQ(GetProxyPort(), "8080");
    // Clears the proxy and port so nothing set here stays in the Game.ini state.
    SetProxy("");
    SetProxyPort("");

    // Graphic paths: the backslash marker and doubled slashes become "/".
    store.SetStringVariable(9900010, nullptr, std::string("Chara\x01\x02\x01hero//walk.png"));
    // The marker bytes and the doubled slash each collapse into one '/'.
    EXPECT_EQ(Hero.graphicName, "Chara/hero/walk.png");
    // String 15 is follower 5's graphic (followers[4]) and reads back from there.
    store.SetSpecialString(15, "f5.png");
    EXPECT_EQ(Hero.followers[4].graphicName, "f5.png");
    EXPECT_EQ(store.GetSpecialString(15), "f5.png");

    // 26 and 27 are message text slots; 30 and 31 also raise Display's panorama and fog change
    // flags.
    store.SetSpecialString(26, "<");
    store.SetSpecialString(27, ">");
    EXPECT_EQ(store.GetSpecialString(26), "<");
    EXPECT_EQ(SystemState.messageTextSlot2, ">");
    store.SetSpecialString(30, "sky.png");
    EXPECT_EQ(SystemState.panoramaName, "sky.png");
    EXPECT_EQ(Display.PanoramaChanged, 1);
    store.SetSpecialString(31, "mist.png");
    EXPECT_EQ(Display.FogChanged, 1);

    // 25 reads Display.LastMessageText and ignores writes; 49 reads the tenth choice text.
    Display.LastMessageText = "hello";
    store.SetSpecialString(25, "changed");
    EXPECT_EQ(store.GetSpecialString(25), "hello");
    Display.ChoiceTexts[9] = "tenth";
    EXPECT_EQ(store.GetSpecialString(49), "tenth");
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SpecialValueTest, ExtremeScriptValuesNeverOverflow)
{
    // Scripts may write any 32-bit value; none of these may overflow.
    store.SetVariable(9180000, INT32_MAX);
    // Extreme values go to hero fields, the mouse and the view of a 1000000-tile looping map; the
    // test passes when none of this overflows and the wrapped x reads at most 0 at both extremes.
    store.SetVariable(9180001, INT32_MIN);
    store.SetVariable(9180007, INT32_MIN);
    Hero.pixelOffsetX = INT32_MAX;
    store.SetVariable(9180007, INT32_MIN);
    EXPECT_EQ(store.GetVariable(9000035), 1);
    store.SetSpecialValue(71, INT32_MAX);
    EXPECT_EQ(Input.MouseX, INT32_MAX);
    GameMap.data.Header.Width = 1000000;
    GameMap.data.Header.Height = 1000000;
    GameMap.loopX = 1;
    store.SetSpecialValue(104, INT32_MAX);
    store.SetSpecialValue(105, INT32_MIN);
    GameMap.displayX = INT32_MIN;
    EXPECT_LE(store.GetSpecialValue(104), 0);
    GameMap.data.Header.Width = 1;
    GameMap.displayX = INT32_MAX;
    EXPECT_LE(store.GetSpecialValue(104), 0);
}
