/*
 * Tests the status line and the frame counter. That covers the text formatters (replay clock,
 * update peak bar, test play title), the play time and half-second rate measured by CountFrames,
 * which window title UpdateStatusLine sets for each InfoMode and how often, the scale notice
 * countdown, and the debug overlay drawn in test play. RecordingServices provides the fake
 * microsecond clock and records every title set. Frame advances that clock and then runs the
 * status line before counting a drawn frame, as a frame loop does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_list.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "runtime/run_game.h"
#include "runtime/status_line.h"
#include "sound/sound_manager.h"
#include "tests/picture/recording_graphics.h"
#include "tests/runtime/recording_services.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"

namespace {

// Microseconds in one frame at 60 frames a second.
constexpr int64_t FRAME_US = 16667;

TEST(StatusLineTexts, ReplayClockCountsSixtyFramesASecond)
{
    struct Case {
        int frames;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:00"}, {3661, "00:01:01"}, {216000, "01:00:00"}, {219661, "01:01:01"}};
    for (const auto& c : cases) EXPECT_EQ(FormatReplayClock(c.frames), c.text) << c.frames;
}

TEST(StatusLineTexts, UpdatePeakBarHoldsAtMostTwentyOneSymbols)
{
    MessageLanguage = 1;
    // The full bar has 21 symbols: 10 '|', 5 '@' and 6 '*'.
    const std::string full = std::string(10, '|') + "@@@@@" + "******";
    struct Case {
        int64_t us;
        std::string text;
    } cases[] = {
        {0, "0.0ms"},
        {3456, "3.4ms|||"},
        {12999, "12.9ms" + std::string(10, '|')},
        {13000, "13.0ms" + std::string(10, '|') + "@"},
        {56000, "56.0ms" + full},
        {120000, "120.0ms" + full},
    };
    // Milliseconds are truncated to one decimal (3456 µs gives 3.4). The bar grows with the time:
    // 3456 gives three '|', 12999 gives ten, and 13000 adds the first '@'. From 56000 on, the bar
    // stays at 21 symbols.
    for (const auto& c : cases) EXPECT_EQ(FormatUpdatePeak(c.us), c.text) << c.us;
    MessageLanguage = 0;
    EXPECT_EQ(FormatUpdatePeak(56000), "56.0ms" + std::string(10, '|') + "■■■■■" + "★★★★★★");
    // No fixture resets the language for these tests, so it is set back here.
    MessageLanguage = 1;
}

TEST(StatusLineTexts, TestPlayTitleShowsTheCommandPeakInThousands)
{
    MessageLanguage = 1;
    TestPlayRates r;
    r.drawnRate = 60;
    r.drawMicroseconds = 4321;
    r.skipMode = 1;
    r.logicRate = 59;
    r.mouseX = 10;
    r.mouseY = 20;
    r.imageHandles = 7;
    r.commandPeak = 12345;
    r.updatePeakMicroseconds = 3456;
    // commandPeak 12345 shows as 12.3k, 4321 µs of drawing as 4.3ms, and skip mode 1 as "Skipx2".
    EXPECT_EQ(FormatTestPlayRatesTitle(r),
              "FPS[Screen60=4.3ms<Skipx2>/Inner59]MouseX10 Y20/Sprite7 [(12.3k)Ev time]=3.4ms|||");
}

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        MessageLanguage = 1;
        // The title is longer than 256 bytes, so any cut would show in the window title.
        BasicGameData.GameTitle() = "Quest of a Very Long Title That Goes On And On Beyond Any Fixed Buffer Size, "
                                    "Really Much Longer Than Two Hundred And Fifty Six Bytes Would Allow, So That A "
                                    "Cut Would Show At Once In The Window Title Of The Running Game, Part II";
        BasicGameData.TitlePlus() = " Ver.1.2";
        // Scale 1.0, so that no scale notice appears unless a test asks for one.
        platform::SetWindowScale(1.0, -1.0);
        services.nowUs = 10'000'000;
    }
    void TearDown() override
    {
        platform::SetWindowScale(1.0, -1.0);
        ResetProgramState();
    }

    // One drawn frame of a frame loop: the status line, then the counter.
    void Frame(int64_t us = FRAME_US)
    {
        // The clock moves first, so the status line and counter of each frame see the time pass.
        services.nowUs += us;
        UpdateStatusLine();
        CountFrames(true);
    }

    std::string Plain() const
    {
        // The expected title goes through FormatSystemMessage like the real one, so it follows
        // MessageLanguage.
        return FormatSystemMessage("%s%s 　　　　 F4:画面変更 / F8:情報変更", BasicGameData.GameTitle(),
                                   BasicGameData.TitlePlus());
    }

    RecordingServices services;
};

// At 5 s, the first count returns 0 and starts the second at 5000 ms. After 3.7 s, play time gains
// 3 s with 700 ms left over, and the start moves to 8000. Another 0.4 s brings the 700 ms to 1100,
// which gives 4 s and 100 ms.
TEST_F(StatusLineTest, CountFramesMovesPlayTimeOnByWholeSeconds)
{
    services.nowUs = 5'000'000;
    EXPECT_EQ(CountFrames(true), 0);
    EXPECT_EQ(PlaySecondStartMs, 5000);
    services.nowUs += 3'700'000;
    CountFrames(true);
    EXPECT_EQ(SystemState.playTimeSeconds, 3);
    EXPECT_EQ(SystemState.playTimeMillis, 700);
    EXPECT_EQ(PlaySecondStartMs, 8000);
    // The status line's call brings the play time up to date without
    // counting a frame.
    services.nowUs += 400'000;
    CountFrames(false);
    EXPECT_EQ(SystemState.playTimeSeconds, 4);
    EXPECT_EQ(SystemState.playTimeMillis, 100);
}

TEST_F(StatusLineTest, MeasuredRateHoldsTheLastTwoHalfSeconds)
{
    EXPECT_EQ(CountFrames(true), 0);
    int after600ms = -1;
    for (int frame = 1; frame <= 120; ++frame) {
        services.nowUs += FRAME_US;
        CountFrames(true);
        // Frame 36 is about 600 ms in: one finished half-second of about 30 frames. After 120
        // frames, two full periods give about 60.
        if (frame == 36) after600ms = SystemState.measuredFps;
    }
    // One half-second period after about half a second, two after one.
    EXPECT_NEAR(after600ms, 30, 1);
    EXPECT_NEAR(SystemState.measuredFps, 60, 1);
    EXPECT_GE(SystemState.measuredFps, 54);  // the frame loop's fast pacing
}

// InfoMode -10 is turned into 0 by the first frame, which writes the plain title once; setting
// lastMode to -1 forces that write for each language. The ten frames after it write nothing.
TEST_F(StatusLineTest, PlainTitleIsWrittenOnceWithTheWholeGameTitle)
{
    for (int language : {0, 1}) {
        MessageLanguage = language;
        services.titles.clear();
        Display.InfoMode = -10;
        StatusLine.lastMode = -1;
        Frame();
        ASSERT_EQ(services.titles.size(), 1u);
        EXPECT_EQ(services.titles[0], Plain());
        EXPECT_NE(services.titles[0].find(BasicGameData.GameTitle()), std::string::npos);
        EXPECT_EQ(Display.InfoMode, 0);
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(services.titles.size(), 1u);
    }
    // A game that allows mouse clipping shows the lock's state.
    Display.mouseClipAllowed = 1;
    Display.mouseClipOn = 0;
    Display.InfoMode = -10;
    Frame();
    EXPECT_EQ(services.titles.back(),
              FormatSystemMessage("%s%s 　　　　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[%s]",
                                  BasicGameData.GameTitle(), BasicGameData.TitlePlus(), "OFF"));
    EXPECT_NE(services.titles.back().find("Mouse Lock[OFF]"), std::string::npos);
}

// After 180 frames (3 s), the rates read 60/60. Another 120 frames with the same values set no new
// title, but a change of frame-skip mode is written on the next frame.
TEST_F(StatusLineTest, RatesTitleIsSetOnceWhileItsValuesStay)
{
    Display.InfoMode = -10;
    Frame();
    Display.InfoMode = 1;  // F8 from 0
    for (int i = 0; i < 180; ++i) Frame();
    const std::string rates = "[ScreenFPS60/InnerFPS60] [High Spec/Smooth(Change w/ F5)]   F8:Change Info";
    EXPECT_EQ(rates, FormatRatesTitle(60, 60, 0, false, false));
    EXPECT_EQ(platform::GetWindowTitle(), rates);
    const size_t count = services.titles.size();
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(services.titles.size(), count);
    EXPECT_EQ(std::count(services.titles.begin(), services.titles.end(), rates), 1);
    // A new frame-skip mode shows at once.
    SystemState.frameSkipMode = 2;
    Frame();
    EXPECT_EQ(services.titles.back(), FormatRatesTitle(60, 60, 2, false, false));
    EXPECT_NE(services.titles.back().find("Low Spec / Rough"), std::string::npos);
}

// 40 drawn frames, rebuilt on every fifth one, give 8 titles, since each rebuild sees a new mouse
// position.
TEST_F(StatusLineTest, TestPlayRatesTitleIsRebuiltOnEveryFifthDrawnFrame)
{
    TestPlay = 1;
    Display.InfoMode = 1;
    platform::ScriptedInput input;
    services.titles.clear();
    for (int i = 0; i < 40; ++i) {
        // The mouse moves every frame, so every rebuild changes the text.
        input.SetMouse(i, 2 * i, 0);
        Frame();
    }
    EXPECT_EQ(services.titles.size(), 8u);
    EXPECT_EQ(Display.InfoMode, 1);
    EXPECT_NE(services.titles.back().find("MouseX"), std::string::npos);
}

// After the scale change, frames of 100 ms cover 4 s: the notice counts 3, 2 and 1 seconds, and
// then the plain title returns.
TEST_F(StatusLineTest, ScaleNoticeCountsDownThenTheModesTitleReturns)
{
    Display.InfoMode = -10;
    Frame();
    services.titles.clear();
    platform::SetWindowScale(2.0, -1.0);
    for (int i = 0; i < 40; ++i) Frame(100'000);
    auto notice = [](int s) {
        return FormatSystemMessage(
            "画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]", s);
    };
    ASSERT_GE(services.titles.size(), 4u);
    EXPECT_NE(services.titles[0].find("[ 3 s ]"), std::string::npos) << services.titles[0];
    EXPECT_EQ(services.titles[0], notice(3));
    EXPECT_EQ(services.titles[1], notice(2));
    EXPECT_EQ(services.titles[2], notice(1));
    EXPECT_EQ(services.titles.back(), Plain());
    EXPECT_EQ(platform::GetWindowTitle(), Plain());
}

// Switching to InfoMode 1 during the notice replaces it with the rates title on the next frame,
// and 60 more frames keep that title.
TEST_F(StatusLineTest, F8DuringTheScaleNoticeEndsItAtTheNextDrawnFrame)
{
    Display.InfoMode = -10;
    Frame();
    platform::SetWindowScale(2.0, -1.0);
    Frame();
    EXPECT_NE(platform::GetWindowTitle().find("[ 3 s ]"), std::string::npos);
    Display.InfoMode = 1;
    Frame();
    EXPECT_EQ(platform::GetWindowTitle().rfind("[ScreenFPS", 0), 0u) << platform::GetWindowTitle();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(platform::GetWindowTitle().rfind("[ScreenFPS", 0), 0u) << platform::GetWindowTitle();
}

// In mode -1 no title is written, and the plain title from mode 0 stays in place.
TEST_F(StatusLineTest, TitleOfModeMinusOneStaysAsItWas)
{
    Display.InfoMode = -10;
    Frame();
    Display.InfoMode = -1;  // F8 from -10
    services.titles.clear();
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_TRUE(services.titles.empty());
    EXPECT_EQ(platform::GetWindowTitle(), Plain());
}

// A main interpreter running a chain of calls `depth` deep.
void RunCallChain(int depth)
{
    // Each level runs common event 10+d at pc 3+d; only the first level has a map event, 4. Every
    // level but the last gets one child, so a depth of 6 gives events 10 to 15.
    Game_Interpreter* in = &SystemState.mainInterpreter;
    for (int d = 0; d < depth; ++d) {
        in->commands = Game_Interpreter::CommandListRef(Game_Interpreter::CommandSource::CommonEvent, 10 + d);
        in->commonEventId = 10 + d;
        in->mapEventId = d == 0 ? 4 : -1;
        in->pc = 3 + d;
        if (d + 1 < depth) {
            in->children.emplace_back();
            in = &in->children.back();
        }
    }
}

TEST_F(StatusLineTest, DebugOverlayListsCountsCallChainAndPictures)
{
    ASSERT_TRUE(testsupport::SetUpGraphics(640, 480));
    testsupport::UseTestFonts();
    RecordingPictureGraphics graphics;
    graphics.fakeHandleCount = 12;
    TestPlay = 1;
    Display.InfoMode = 0;
    StatusLine.lastMode = 0;
    Input.F8Held = 1;
    // 25 picture ids fill three rows of the overlay's number list. The 12 fake handles show as the
    // sprite count.
    for (int id : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181, 4565, 6765, 7000,
                   8000, 9000, 10000, 10946}) {
        Game_ScreenPicture picture;
        picture.id = id;
        Pictures.pictures.push_back(picture);
    }
    RunCallChain(6);
    ParallelCommonEventRunner runner;
    runner.CommonEventNumber = 7;
    runner.Interpreters.emplace_back();
    // Shows in the overlay as "7(12),".
    runner.Interpreters.front().pc = 12;
    GameMap.parallelCommonEvents.push_back(runner);

    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    Frame();

    auto textAt = [&](int x, int y) {
        for (const auto& t : graphics.texts)
            if (t.x == x && t.y == y) return t.text;
        return std::string("<none>");
    };
    EXPECT_EQ(textAt(0, 0), "[Debug Data]    [Picture 25(Res0)] Sprite num 12 / [Vol  0]");
    EXPECT_EQ(textAt(0, 22), "[Common Parallel Process]");
    EXPECT_EQ(textAt(120, 22), "7(12),");
    EXPECT_EQ(textAt(0, 37), "[Processing Event]");
    EXPECT_EQ(textAt(120, 37), "<Ev4Common10 2Line> -> <Common11 3Line> -> <Common12 4Line> -> <Common13 5Line> -> ");
    EXPECT_EQ(textAt(10, 49), "<Common14 6Line> -> <Common15 8Line>");
    // Eleven numbers on the first row, ten on each further one.
    std::vector<std::vector<std::string>> rows;
    for (const auto& t : graphics.texts) {
        if (t.y < 322 || t.text.back() != ',') continue;
        // Number texts start at y 322 and each row is 12 pixels down: 25 ids give 11, 10 and 4.
        const size_t row = static_cast<size_t>((t.y - 322) / 12);
        if (rows.size() <= row) rows.resize(row + 1);
        rows[row].push_back(t.text);
        EXPECT_EQ(t.colour, 0xFFFFFFu);
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 11u);
    EXPECT_EQ(rows[1].size(), 10u);
    EXPECT_EQ(rows[2].size(), 4u);
    EXPECT_EQ(rows[0].front(), "1,");
    EXPECT_EQ(rows[0].back(), "144,");
    EXPECT_EQ(rows[1].front(), "233,");
    EXPECT_EQ(textAt(0, 49 + 22), "[Picture Load]");
    for (const auto& t : graphics.texts) {
        // Every heading except the top line is drawn in 0xFF7878.
        if (t.text.front() == '[' && t.text != textAt(0, 0)) {
            EXPECT_EQ(t.colour, 0xFF7878u) << t.text;
        }
    }
    EXPECT_EQ(platform::GetDefaultFontSize(), 11);

    const auto pixels = platform::ReadImagePixels(platform::SCREEN_TARGET);
    EXPECT_TRUE(testsupport::MatchesGolden("status_line_debug_overlay", pixels, 640, 480, 8));
}

TEST_F(StatusLineTest, DebugOverlayListsTheSoundsOfEveryTableAndTheSpritesByName)
{
    ASSERT_TRUE(testsupport::SetUpGraphics(640, 480));
    testsupport::UseTestFonts();
    RecordingPictureGraphics graphics;
    TestPlay = 1;
    Display.InfoMode = 0;
    StatusLine.lastMode = 0;
    Input.F8Held = 1;
    SystemDatabase.typeData.resize(4);
    for (size_t t = 1; t <= 3; ++t) {
        SystemDatabase.typeData[t].itemCodes = {2000};
        SystemDatabase.typeData[t].rows.resize(13);
    }
    SoundSpareStart = {3, 3, 3};
    SystemDatabase.SetString(1, 0, 0, "BGM/theme.ogg");
    SystemDatabase.SetString(1, 2, 0, "BGM/not_loaded.ogg");
    SystemDatabase.SetString(3, 1, 0, "SE/step.ogg");
    SystemDatabase.SetString(3, 3, 0, "SE/spare_row.ogg");
    MainSoundManager.soundHandles[SOUND_BGM][0] = 5;
    MainSoundManager.soundHandles[SOUND_SE][1] = 6;
    MainSoundManager.soundHandles[SOUND_SE][3] = 9;
    SoundShared.SoundNameCache[0]["Data/BGM/by_name.ogg"] = 7;
    SoundShared.SoundNameCache[1]["Data/SE/by_name.ogg"] = 8;
    LoadedGraphicIndex = {{"CharaChip/zed.png", 0}, {"CharaChip/adam.png", 1}, {"MapChip/b.png", 2}};

    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    Frame();

    int soundHeading = -1;
    for (const auto& t : graphics.texts)
        if (t.text == "[Sound Load]") soundHeading = t.y;
    ASSERT_GE(soundHeading, 0);
    std::vector<std::pair<int, std::string>> sounds, sprites;
    for (const auto& t : graphics.texts) {
        if (t.x == 0 && t.y > soundHeading) sounds.emplace_back(t.y, t.text);
        if (t.x == 320 && t.y >= 76) sprites.emplace_back(t.y, t.text);
    }
    std::sort(sounds.begin(), sounds.end());
    std::sort(sprites.begin(), sprites.end());
    const std::vector<std::pair<int, std::string>> expectedSounds = {
        {soundHeading + 12, "BGM/theme.ogg"},
        {soundHeading + 24, "SE/step.ogg"},
        {soundHeading + 36, "Data/BGM/by_name.ogg"},
        {soundHeading + 48, "Data/SE/by_name.ogg"},
    };
    EXPECT_EQ(sounds, expectedSounds);
    const std::vector<std::pair<int, std::string>> expectedSprites = {
        {76, "CharaChip/adam.png"}, {88, "CharaChip/zed.png"}, {100, "MapChip/b.png"}};
    EXPECT_EQ(sprites, expectedSprites);
}

} // namespace
