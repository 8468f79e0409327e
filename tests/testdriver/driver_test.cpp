#include <gtest/gtest.h>

#include <array>

#include <fstream>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "core/startup.h"
#include "data/variable_store.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/map_images.h"
#include "tools/testdriver/test_driver.h"

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// The value of a key in a Game.ini text, up to the CR LF that must end it.
std::string IniValue(const std::string& ini, const std::string& key)
{
    size_t at = ini.find(key + "=");
    if (at == std::string::npos) return "<missing>";
    size_t start = at + key.size() + 1;
    size_t end = ini.find("\r\n", start);
    if (end == std::string::npos) return "<no CR LF>";
    std::string value = ini.substr(start, end - start);
    return value.substr(0, value.find(' '));
}

testdriver::DriverOptions Options(const testsupport::TempFolder& game, int frames)
{
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = frames;
    return o;
}

TEST(DriverScenarios, MissingDataFolderStopsTheStart)
{
    for (bool withIni : {false, true}) {
        testsupport::TempFolder game("nodata");
        const std::string ini = "Start=0\r\nFrameSkip=1\r\n# kept as it is\r\n";
        if (withIni) std::ofstream(game.Path() / "Game.ini", std::ios::binary) << ini;
        auto r = testdriver::RunGameHeadless(Options(game, 10));
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_TRUE(Contains(r.logLines, "The following game data folder could not be found, abort startup."));
        EXPECT_TRUE(Contains(r.logLines, game.Str() + "Data/"));
        EXPECT_EQ(r.frameCount, 0);
        if (withIni) {
            EXPECT_EQ(ReadFile(game.Path() / "Game.ini"), ini);
        } else {
            EXPECT_FALSE(std::filesystem::exists(game.Path() / "Game.ini"));
        }
    }
}

TEST(DriverScenarios, PreviousFailedStartSwitchesToSoftwareDrawing)
{
    testsupport::TempFolder game("start1");
    gamekit::DemoGameOptions demo;
    demo.gameIni = "Start=1\r\nSoftModeFlag=0\r\nWindowModeFlag=1\r\nFrameSkip=0\r\n";
    gamekit::WriteDemoGame(game.Path(), demo);
    auto r = testdriver::RunGameHeadless(Options(game, 5));
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_FALSE(r.messageBoxes.empty());
    EXPECT_EQ(r.messageBoxes[0].rfind("[Starting up, initializing system] A previous boot failure detected.", 0), 0u)
        << ::testing::PrintToString(r.messageBoxes);
    std::string ini = ReadFile(game.Path() / "Game.ini");
    EXPECT_EQ(IniValue(ini, "Start"), "0");
    EXPECT_EQ(IniValue(ini, "SoftModeFlag"), "1");
    for (size_t i = 0; i < ini.size(); ++i) {
        if (ini[i] == '\n') {
            EXPECT_TRUE(i > 0 && ini[i - 1] == '\r') << "at " << i;
        }
    }
}

TEST(DriverScenarios, MissingCommonEventsEndTheRunWithStatusOne)
{
    testsupport::TempFolder game("nocommon");
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    auto r = testdriver::RunGameHeadless(Options(game, 10));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.frameCount, 0);
    EXPECT_EQ(IniValue(ReadFile(game.Path() / "Game.ini"), "Start"), "0");
}

TEST(DriverScenarios, ClosingTheWindowEndsNormallyAndKeepsTheFrameSkipMode)
{
    struct Case {
        int frameSkip, expectedMode;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{7, 2}}) {
        testsupport::TempFolder game("close");
        gamekit::DemoGameOptions demo;
        demo.gameIni = "Start=0\r\nFrameSkip=" + std::to_string(c.frameSkip) + "\r\n";
        gamekit::WriteDemoGame(game.Path(), demo);
        auto o = Options(game, 1000);
        o.input.push_back({10, testdriver::ScriptedEvent::Kind::CloseWindow});
        auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.frameCount, 10);
        std::string ini = ReadFile(game.Path() / "Game.ini");
        EXPECT_EQ(IniValue(ini, "Start"), "0");
        EXPECT_EQ(IniValue(ini, "FrameSkip"), std::to_string(c.expectedMode)) << c.frameSkip;
        EXPECT_TRUE(r.messageBoxes.empty());
    }
}

TEST(DriverScenarios, HeadlessDemoSavesFiveShotsAtItsSize)
{
    testsupport::TempFolder game("demo");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 600);
    o.presentedFrames = 600;  // as ./run-demo plays it
    o.shotEvery = 120;
    o.outFolder = (game.Path() / "shots").string();
    o.audioOut = (game.Path() / "shots" / "demo.wav").string();
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.presentCount, 600);
    // Ten seconds of sound (48,000 frames a second), give or take a frame.
    EXPECT_NEAR(static_cast<double>(r.audioFrames), 480000.0, 800.0);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(o.audioOut)), 44 + r.audioFrames * 4);
    ASSERT_EQ(r.shots.size(), 5u);
    for (const auto& shot : r.shots) {
        std::string png = ReadFile(shot);
        ASSERT_GE(png.size(), 24u);
        auto be32 = [&](size_t at) {
            return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                   (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(be32(16), 640u);
        EXPECT_EQ(be32(20), 480u);
        // The map shows: walls, floor, water and the hero on its start tile.
        const auto image = platform::DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(image) << shot;
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < image->rgba.size(); i += 4 * 97)
            colours.insert(uint32_t(image->rgba[i]) << 16 | uint32_t(image->rgba[i + 1]) << 8 | image->rgba[i + 2]);
        EXPECT_GE(colours.size(), 4u) << shot;
        // From the third shot (frame 360) the flash is over and the tone,
        // which adds 127 to each channel, rests: the map's colours show
        // brightened by it.
        if (shot == r.shots[0] || shot == r.shots[1]) continue;
        const int toneAtRest = (gamekit::DEMO_TONE_PERCENT - 100) * 255 / 100;
        auto shows = [&](int x, int y, gamekit::Colour c) {
            const uint8_t* p = &image->rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
            const int want[3] = {std::min(255, c.r + toneAtRest), std::min(255, c.g + toneAtRest),
                                 std::min(255, c.b + toneAtRest)};
            return std::abs(p[0] - want[0]) <= 2 && std::abs(p[1] - want[1]) <= 2 && std::abs(p[2] - want[2]) <= 2;
        };
        EXPECT_TRUE(shows(5, 5, gamekit::ChipColour(gamekit::FIXTURE_WALL))) << shot;
        EXPECT_TRUE(shows(3 * 32 + 5, 5 * 32 + 5, gamekit::ChipColour(gamekit::FIXTURE_FLOOR))) << shot;
        // The hero stands facing down: a cell of the sheet's first row.
        const int heroX = gamekit::DEMO_START_X * 32 + 16, heroY = gamekit::DEMO_START_Y * 32 + 16;
        bool hero = false;
        for (int cell = 1; cell <= 6; ++cell) hero = hero || shows(heroX, heroY, gamekit::SheetCellColour(cell));
        EXPECT_TRUE(hero) << shot;
        // The last shot whole, as the driver took it.
        if (shot == r.shots.back()) {
            EXPECT_TRUE(testsupport::MatchesGolden("map/demo_last_shot", image->rgba, 640, 480));
        }
    }
    // The name entry opened a second in: the last shot shows its text in
    // row 10 of the text colours at the field's place (4.7 and 12.5 tiles).
    const std::string last = ReadFile(r.shots.back());
    const auto image = platform::DecodePng(reinterpret_cast<const uint8_t*>(last.data()), last.size());
    ASSERT_TRUE(image.has_value());
    const gamekit::DemoColour ink = gamekit::DemoTextColours()[10];
    int inked = 0;
    for (int y = 400; y < 440; ++y) {
        for (int x = 150; x < 250; ++x) {
            const uint8_t* p = &image->rgba[static_cast<size_t>((y * image->width + x) * 4)];
            if (std::abs(p[0] - ink.red) <= 2 && std::abs(p[1] - ink.green) <= 2 && std::abs(p[2] - ink.blue) <= 2)
                ++inked;
        }
    }
    EXPECT_GT(inked, 20);
    // The pictures draw over the map: picture 1's gradient is not black,
    // the nine-slice's middle shows the skin's middle untoned, and the
    // circle is tinted red by the effect command.
    auto at = [&](int x, int y) {
        const uint8_t* p = &image->rgba[static_cast<size_t>((y * image->width + x) * 4)];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto gradient = at(40 + gamekit::DEMO_PICTURE_WIDTH / 2, 40 + gamekit::DEMO_PICTURE_HEIGHT / 2);
    EXPECT_GT(gradient[0] + gradient[1] + gradient[2], 60);
    const auto middle = at(gamekit::DEMO_FRAME_X + gamekit::DEMO_FRAME_WIDTH / 2,
                           gamekit::DEMO_FRAME_Y + gamekit::DEMO_FRAME_HEIGHT / 2);
    EXPECT_NEAR(middle[0], 20, 2);
    EXPECT_NEAR(middle[1], 30, 2);
    EXPECT_NEAR(middle[2], 110, 2);
    const auto circle = at(232, 72);
    EXPECT_GT(circle[0], circle[1] + 100);
}

// The demo greets with a message and its choice; without input both stay up,
// so every shot after the start event's white flash (180 frames) shows the
// message text in its colour and the choice frame.
TEST(DriverScenarios, HeadlessDemoShotsShowTheMessageAndTheChoice)
{
    testsupport::TempFolder game("demowindows");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 361);
    o.shotEvery = 120;
    o.outFolder = (game.Path() / "shots").string();
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.shots.size(), 3u);
    for (const auto& shot : {r.shots[1], r.shots[2]}) {
        const std::string bytes = ReadFile(shot);
        auto image = platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(image);
        auto pixel = [&](int x, int y) { return &image->rgba[static_cast<size_t>((y * image->width + x) * 4)]; };
        // "Welcome" in colour 2 (255, 80, 80) on the message's first line,
        // below the text origin (16, 304).
        int red = 0;
        for (int y = 304; y < 340; ++y)
            for (int x = 16; x < 200; ++x) {
                const uint8_t* p = pixel(x, y);
                if (p[0] > 200 && p[1] < 130 && p[2] < 130) ++red;
            }
        EXPECT_GT(red, 20) << shot;
        // The frame's rim colour (230, 230, 255), drawn opaque once faded in.
        int rim = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint8_t* p = pixel(x, y);
                if (p[0] == 230 && p[1] == 230 && p[2] == 255) ++rim;
            }
        EXPECT_GT(rim, 100) << shot;
    }
}

TEST(DriverScenarios, ScreenSizeAndFrameStepComeFromGameDat)
{
    struct Case {
        int w, h, rate;
        int drawW, drawH, zoom, step;
    };
    for (const Case c : {Case{320, 240, 30, 640, 480, 2, 2}, Case{800, 600, 60, 800, 600, 1, 1}}) {
        testsupport::TempFolder game("size");
        gamekit::DemoGameOptions demo;
        demo.width = c.w;
        demo.height = c.h;
        demo.frameRate = c.rate;
        gamekit::WriteDemoGame(game.Path(), demo);
        auto o = Options(game, 3);
        int seenW = 0, seenH = 0, seenZoom = 0, seenStep = 0;
        o.onFrame = [&](int) {
            seenW = DrawScreenWidth;
            seenH = DrawScreenHeight;
            seenZoom = DrawScreenZoom;
            seenStep = FrameStep;
        };
        auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(seenW, c.drawW);
        EXPECT_EQ(seenH, c.drawH);
        EXPECT_EQ(seenZoom, c.zoom);
        EXPECT_EQ(seenStep, c.step);
    }
}

// The frame loop relies on the screen surviving a present: a frame whose
// update ends early shows the previous frame again, unchanged.
TEST(DriverScenarios, AnUndrawnFrameRepresentsThePreviousPixels)
{
    testsupport::TempFolder game("canvas");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 9);
    std::map<int, std::vector<uint8_t>> presented;
    o.onFrame = [&](int frame) {
        // Each drawn frame is filled with its own colour by a full flash.
        SystemState.flashR = static_cast<int16_t>(20 * frame);
        SystemState.flashG = 40;
        SystemState.flashB = static_cast<int16_t>(255 - 20 * frame);
        SystemState.flashFramesLeft = 30;
        SystemState.flashDuration = 30;
        SaveLoadedThisFrame = frame == 5 ? 1 : 0;  // frame 5 ends before drawing
        Display.transitionHeld = frame == 7 ? 1 : 0;  // frame 7 holds the screen
    };
    o.onPresent = [&](int frame) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        presented[frame] = platform::ReadRenderTargetPixels(0, 0, 640, 480);
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_TRUE(presented.count(4) && presented.count(5) && presented.count(6));
    EXPECT_NE(presented[4], presented[5]);
    EXPECT_EQ(presented[5], presented[6]);  // frame 6 shows frame 4's drawing again
    EXPECT_FALSE(presented.count(8));       // nothing drawn in frame 7, nothing shown
    EXPECT_TRUE(presented.count(9));
}

TEST(DriverScenarios, ATitleReturnRunsNoRestartSetup)
{
    testsupport::TempFolder game("title");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 6);
    std::vector<int> counters, restartFlags, states;
    o.onFrame = [&](int frame) {
        counters.push_back(SystemState.frameCounter);
        restartFlags.push_back(Display.RestartPending);
        states.push_back(Display.SceneState);
        if (frame == 3) Display.SceneState = 0;  // as the return-to-title command does
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.frameCount, 6);
    // Frame 4 follows a fresh title set-up: a new system state, and no
    // restart set-up pending, since the set-up did that work already.
    EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(restartFlags, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST(DriverScenarios, ATitleReturnDropsPendingWindowCloseRequests)
{
    testsupport::TempFolder game("closerequests");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 4);
    std::vector<int> choiceRequests, messageRequests;
    o.onFrame = [&](int frame) {
        choiceRequests.push_back(Display.ChoiceCloseRequest);
        messageRequests.push_back(Display.MessageCloseRequest);
        if (frame == 2) {
            // A script asked both windows to close, then returned to the title.
            Display.ChoiceCloseRequest = 1;
            Display.MessageCloseRequest = 1;
            Display.SceneState = 0;
        }
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(choiceRequests, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(messageRequests, (std::vector<int>{0, 0, 0, 0}));
}

TEST(DriverScenarios, InputScriptLines)
{
    std::vector<testdriver::ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(testdriver::ParseInputScript("# comment\n\n3 key 144 down\n4 key 144 up\n5 pad 16\n6 mouse 10 20 1\n9 close\n",
                                             events, error))
        << error;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].frame, 3);
    EXPECT_TRUE(events[0].held);
    EXPECT_FALSE(events[1].held);
    EXPECT_EQ(events[2].code, 16);
    EXPECT_EQ(events[3].y, 20);
    EXPECT_EQ(events[4].kind, testdriver::ScriptedEvent::Kind::CloseWindow);
    // Quoted texts run to the last quote and keep what they hold.
    events.clear();
    ASSERT_TRUE(testdriver::ParseInputScript("2 text \"a \\\"b\"\n3 compose \"にほん\" 1 2\n4 text \"\"\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, testdriver::ScriptedEvent::Kind::Text);
    EXPECT_EQ(events[0].text, "a \\\"b");
    EXPECT_EQ(events[1].kind, testdriver::ScriptedEvent::Kind::Compose);
    EXPECT_EQ(events[1].text, "にほん");
    EXPECT_EQ(events[1].x, 1);
    EXPECT_EQ(events[1].y, 2);
    EXPECT_EQ(events[2].text, "");
    for (const char* bad : {"x key 1 down", "3 key 1", "3 jump", "-1 close", "3 mouse 1 2", "3 text abc", "3 text \"a",
                            "3 text \"a\" 1", "3 compose \"a\" 1", "3 compose \"a\" -1 2", "3 close \"a\""}) {
        events.clear();
        EXPECT_FALSE(testdriver::ParseInputScript(bad, events, error)) << bad;
    }
}

// The demo wipes in from its first (empty) screen; its first shot falls
// mid-wipe: the game on the left, the old (black) screen on the right.
TEST(DriverScenarios, HeadlessDemoFirstShotFallsMidWipe)
{
    testsupport::TempFolder game("demowipe");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    // The first shot of ./run-demo's cadence.
    o.presentedFrames = 120;
    o.shotEvery = 120;
    static_assert(gamekit::DEMO_WIPE_FRAMES > 150);
    o.outFolder = (game.Path() / "shots").string();
    auto r = testdriver::RunGameHeadless(o);
    ASSERT_EQ(r.shots.size(), 1u);
    const auto bytes = testsupport::ReadFileBytes(r.shots[0]);
    auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    auto sum = [&](int x, int y) {
        const uint8_t* p = &image->rgba[(static_cast<size_t>(y) * image->width + x) * 4];
        return p[0] + p[1] + p[2];
    };
    int rows = 0, newRows = 0, oldRows = 0;
    for (int y = 8; y < image->height; y += 37) {
        ++rows;
        if (sum(8, y) > 0) ++newRows;
        if (sum(image->width - 8, y) == 0) ++oldRows;
    }
    EXPECT_EQ(newRows, rows);
    EXPECT_EQ(oldRows, rows);
}

} // namespace

// A data file that fails its check sum ends the start with status 1, is set
// aside as ".broken" so the next start does not trip over it again, and
// Game.ini is left without the failed-start mark this run had written.
TEST(DriverScenarios, DamagedDatabaseIsSetAsideAndTheNextStartIsClean)
{
    testsupport::TempFolder game("brokendb");
    gamekit::WriteDemoGame(game.Path());
    const auto basic = game.Path() / "Data" / "BasicData";
    gamekit::DatabaseTypeSpec type;
    type.name = "Party";
    type.itemCodes = gamekit::ItemCodesFor("tn");
    type.itemNames = {"Name", "Price"};
    type.itemDefaults = {0, 10};
    type.dataNames = {"Potion"};
    type.rows = {{{50}, {"Potion"}}};
    gamekit::DatabaseFileOptions scrambled;
    scrambled.seeds[0] = 1;
    scrambled.seeds[1] = 2;
    scrambled.seeds[2] = 3;
    std::vector<uint8_t> dat = gamekit::WriteDatabaseDat(gamekit::DatabaseSpec{{type}}, scrambled);
    ASSERT_GT(dat.size(), 40u);
    // The body still parses; only its sum no longer matches the stored one.
    dat[2] ^= 0x5A;
    std::ofstream(basic / "CDataBase.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(dat.data()), static_cast<std::streamsize>(dat.size()));

    auto first = testdriver::RunGameHeadless(Options(game, 5));
    EXPECT_EQ(first.exitStatus, 1);
    EXPECT_TRUE(Contains(first.logLines, "The file has been renamed.") ||
                Contains(first.messageBoxes, "The file has been renamed."))
        << ::testing::PrintToString(first.logLines);
    EXPECT_TRUE(std::filesystem::exists(basic / "CDataBase.dat.broken"));
    EXPECT_FALSE(std::filesystem::exists(basic / "CDataBase.dat"));
    EXPECT_EQ(IniValue(ReadFile(game.Path() / "Game.ini"), "Start"), "0");

    auto second = testdriver::RunGameHeadless(Options(game, 5));
    EXPECT_FALSE(Contains(second.messageBoxes, "A previous boot failure detected."))
        << ::testing::PrintToString(second.messageBoxes);
}

// The title set-up asks for automatic window positions, which the store
// keeps as the figures the windows would compute for this screen and tile.
TEST(DriverScenarios, TheTitleSetupPlacesTheWindowsAutomatically)
{
    testsupport::TempFolder game("winpos");
    gamekit::DemoGameOptions demo;
    demo.tileSize = 16;
    gamekit::WriteDemoGame(game.Path(), demo);
    auto o = Options(game, 1);
    std::vector<int32_t> positions;
    o.onFrame = [&](int) {
        for (int32_t index = 1; index <= 4; ++index) positions.push_back(Variables.GetSpecialValue(index));
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(positions, (std::vector<int32_t>{8, 152, 160, 170}));
}

// The demo's movies play from frame DEMO_MOVIE_FRAME: the shot of
// ./run-demo's cadence at 750 presents shows, over the whole Ogg movie, the
// flat grey 5k of the frame k that 110 frames (1.83 s) into it holds, and
// over the whole MP4 movie below the pond the colour of the same frame.
TEST(DriverScenarios, HeadlessDemoShotShowsTheMoviesFrameByItsGrey)
{
    testsupport::TempFolder game("demomovie");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.presentedFrames = 750;
    o.shotEvery = 150;
    o.outFolder = (game.Path() / "shots").string();
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.shots.size(), 5u);
    const auto bytes = testsupport::ReadFileBytes(r.shots.back());
    auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    auto at = [&](int x, int y) {
        const uint8_t* p = &image->rgba[(static_cast<size_t>(y) * image->width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto middle = at(gamekit::DEMO_MOVIE_X + gamekit::DEMO_MOVIE_WIDTH / 2,
                           gamekit::DEMO_MOVIE_Y + gamekit::DEMO_MOVIE_HEIGHT / 2);
    for (int y = gamekit::DEMO_MOVIE_Y + 2; y < gamekit::DEMO_MOVIE_Y + gamekit::DEMO_MOVIE_HEIGHT - 2; y += 7)
        for (int x = gamekit::DEMO_MOVIE_X + 2; x < gamekit::DEMO_MOVIE_X + gamekit::DEMO_MOVIE_WIDTH - 2; x += 7)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(at(x, y)[c], middle[1], 3) << x << "," << y;
    const int frame = (middle[1] + 2) / 5;
    EXPECT_NEAR(middle[1], 5 * frame, 3);
    const double expected = (750.0 - gamekit::DEMO_MOVIE_FRAME) * gamekit::DEMO_MOVIE_FPS / 60.0;
    EXPECT_NEAR(frame, expected, 2.0) << "grey " << middle[1];

    const auto mp4 = at(gamekit::DEMO_MP4_X + gamekit::DEMO_MP4_WIDTH / 2,
                        gamekit::DEMO_MP4_Y + gamekit::DEMO_MP4_HEIGHT / 2);
    EXPECT_NEAR(mp4[0], gamekit::DEMO_MP4_RED, 4);
    EXPECT_NEAR(mp4[1], 5 * frame, 6);
    EXPECT_NEAR(mp4[2], gamekit::DEMO_MP4_BLUE, 4);
    for (int y = gamekit::DEMO_MP4_Y + 2; y < gamekit::DEMO_MP4_Y + gamekit::DEMO_MP4_HEIGHT - 2; y += 7)
        for (int x = gamekit::DEMO_MP4_X + 2; x < gamekit::DEMO_MP4_X + gamekit::DEMO_MP4_WIDTH - 2; x += 7)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(at(x, y)[c], mp4[c], 3) << x << "," << y;
}
