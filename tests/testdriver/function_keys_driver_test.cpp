// The function keys, screenshots and the window title on whole games run
// by the headless driver.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/variable_store.h"
#include "files/http_download.h"
#include "tools/gamekit/test_game.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "platform/file_seam.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "platform/window.h"
#include "runtime/status_line.h"
#include "tests/picture/recording_graphics.h"
#include "tests/support/run_tool.h"
#include "tests/support/stalled_download.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

// Key codes that the scripted key events send for each named key; the tests refer to keys only
// through these names.
constexpr int KEY_F4 = 0x3E;
constexpr int KEY_F5 = 0x3F;
constexpr int KEY_F11 = 0x57;
constexpr int KEY_F12 = 0x58;
constexpr int KEY_LEFT_SHIFT = 0x2A;
constexpr int KEY_SCROLL_LOCK = 0x46;
constexpr int KEY_PRINT_SCREEN = 0xB7;

// A key pressed at `frame` and released at the next.
void Tap(testdriver::DriverOptions& o, int frame, int key)
{
    // The press goes in at `frame` and the release at `frame + 1`, so the driver sees the key held
    // for exactly one frame. Callers that want a key combination push the extra key's events
    // around this pair themselves.
    o.input.push_back({frame, testdriver::ScriptedEvent::Kind::Key, key, true});
    o.input.push_back({frame + 1, testdriver::ScriptedEvent::Kind::Key, key, false});
}

// Base options shared by every test here: the temporary game folder and a frame budget. Each test
// adds its own input, callbacks and arguments on top.
testdriver::DriverOptions Options(const testsupport::TempFolder& game, int frames)
{
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = frames;
    return o;
}

// Reads the whole file as bytes. A missing file gives an empty string, because nothing can be
// copied from the unopened buffer, so a check that searches the result simply fails.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The window's work area for a test, given back afterwards.
struct WorkArea {
    // Sets the work area for the lifetime of the object, and the destructor clears it so later
    // tests see the default again. Copying is deleted so a second destructor cannot clear an area
    // that is still in use.
    WorkArea(int width, int height) { platform::SetTestWorkArea(platform::ScreenRect{0, 0, width, height}); }
    ~WorkArea() { platform::SetTestWorkArea(std::nullopt); }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
};

// A snapshot taken just after an F4 press. It holds the game's scale, the game's maximised flag,
// the platform's own view of maximisation, and the window requests made since the previous
// snapshot.
struct WindowLook {
    double scale = 0;
    int maximised = 0;
    bool platformMaximised = false;
    std::vector<std::string> requests;
};

TEST(FunctionKeys, F4StepsThroughTheScalesThatFitThenMaximisedThenBack)
{
    testsupport::TempFolder game("f4");
    gamekit::WriteDemoGame(game.Path());
    // With the 640 x 480 game, scale 2 gives 1280 x 960 and fits this area, while scale 3 gives
    // 1920 x 1440 and does not. The cycle is therefore 1, then 2, then maximised, then back to 1.
    WorkArea area(1920, 1050);
    auto o = Options(game, 20);
    // Presses at frames 5, 10 and 15 release at 6, 11 and 16, which are the frames where the
    // snapshots are taken.
    for (int frame : {5, 10, 15}) Tap(o, frame, KEY_F4);
    std::map<int, WindowLook> seen;
    o.onFrame = [&](int frame) {
        // Recording starts at frame 2 so that requests made while the window is first set up are
        // not counted.
        if (frame == 2) platform::RecordWindowRequests(true);
        // Each snapshot takes the recorded requests, so each list holds only what that one press
        // asked for. The frame 11 list, for example, is just the two maximise steps.
        if (frame == 6 || frame == 11 || frame == 16)
            seen[frame] = {platform::GetWindowScale(), WindowMaximised, platform::IsWindowMaximised(),
                           platform::TakeWindowRequests()};
    };
    auto r = testdriver::RunGameHeadless(o);
    // Recording is switched off after the run so other tests start without a request log.
    platform::RecordWindowRequests(false);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(seen.size(), 3u);
    // 1280 x 960 fits 1920 x 1050; 1920 x 1440 does not.
    EXPECT_DOUBLE_EQ(seen[6].scale, 2.0);
    EXPECT_EQ(seen[6].maximised, 0);
    EXPECT_EQ(seen[6].requests,
              (std::vector<std::string>{"restore", "style 7", "scale 2.001", "style 7", "scale 2"}));
    // The second press maximises, and the game's flag and the platform agree on it.
    EXPECT_EQ(seen[11].maximised, 1);
    EXPECT_TRUE(seen[11].platformMaximised);
    EXPECT_EQ(seen[11].requests, (std::vector<std::string>{"style 2", "maximise"}));
    EXPECT_DOUBLE_EQ(seen[16].scale, 1.0);
    EXPECT_EQ(seen[16].maximised, 0);
    EXPECT_EQ(seen[16].requests,
              (std::vector<std::string>{"restore", "style 7", "scale 1.001", "style 7", "scale 1"}));
}

TEST(FunctionKeys, F4DoesNothingWhenTheGameSwitchedItOff)
{
    testsupport::TempFolder game("f4off");
    gamekit::WriteDemoGame(game.Path());
    WorkArea area(1920, 1050);
    auto o = Options(game, 10);
    Tap(o, 5, KEY_F4);
    std::vector<std::string> requests;
    o.onFrame = [&](int frame) {
        if (frame == 2) {
            // The switch is cleared at frame 2, before the press at frame 5, so the key arrives
            // while F4 is disabled. No request and an unchanged scale are the proof.
            BasicGameData.EnableSwitch(0) = 0;
            platform::RecordWindowRequests(true);
        }
        if (frame == 8) requests = platform::TakeWindowRequests();
    };
    auto r = testdriver::RunGameHeadless(o);
    platform::RecordWindowRequests(false);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_DOUBLE_EQ(platform::GetWindowScale(), 1.0);
}

TEST(FunctionKeys, F5StepsTheFrameSkipAndGameIniKeepsTheLast)
{
    // The loop runs two cases. Two presses stop on mode 2, and three presses wrap back to 0, so
    // Game.ini must store whichever value was last.
    for (int presses : {2, 3}) {
        testsupport::TempFolder game("f5");
        gamekit::DemoGameOptions demo;
        demo.gameIni = "Start=0\r\nSoftModeFlag=0\r\nWindowModeFlag=1\r\nFrameSkip=0\r\n";
        gamekit::WriteDemoGame(game.Path(), demo);
        auto o = Options(game, 20);
        std::vector<int> modes;
        // Presses fall at frames 4, 8 and 12, and samples are taken at frames 2, 6, 10, 14 and 18,
        // which gives five samples per case.
        for (int k = 0; k < presses; ++k) Tap(o, 4 + 4 * k, KEY_F5);
        o.onFrame = [&](int frame) {
            // The two values are packed as FrameSkip * 10 + mode, so one number checks both. For
            // example, 22 means FrameSkip 2 with mode 2.
            if (frame % 4 == 2) modes.push_back(FrameSkip * 10 + SystemState.frameSkipMode);
        };
        auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        const std::vector<int> expected =
            presses == 2 ? std::vector<int>{0, 11, 22, 22, 22} : std::vector<int>{0, 11, 22, 0, 0};
        EXPECT_EQ(modes, expected) << presses;
        const std::string ini = ReadFile(game.Path() / "Game.ini");
        EXPECT_NE(ini.find(presses == 2 ? "FrameSkip=2\r\n" : "FrameSkip=0\r\n"), std::string::npos) << ini;
    }
}

TEST(FunctionKeys, ShiftF11InTestPlayTogglesTheMaximisedWindow)
{
    testsupport::TempFolder game("f11");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 14);
    // This argument starts the game in test play, where Shift+F11 is active.
    o.arguments = {"Test_Of_Main"};
    for (int frame : {5, 9}) {
        // Shift goes down on the same frame as F11 and comes up with F11's release, so the game
        // sees both keys held together for that frame.
        o.input.push_back({frame, testdriver::ScriptedEvent::Kind::Key, KEY_LEFT_SHIFT, true});
        Tap(o, frame, KEY_F11);
        o.input.push_back({frame + 1, testdriver::ScriptedEvent::Kind::Key, KEY_LEFT_SHIFT, false});
    }
    std::vector<int> maximised;
    std::vector<std::string> requests;
    o.onFrame = [&](int frame) {
        if (frame == 2) platform::RecordWindowRequests(true);
        // Samples before the first press, between the presses and after the second should read not
        // maximised, maximised, not maximised.
        if (frame == 4 || frame == 7 || frame == 11) maximised.push_back(WindowMaximised);
        if (frame == 12) requests = platform::TakeWindowRequests();
    };
    auto r = testdriver::RunGameHeadless(o);
    platform::RecordWindowRequests(false);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(maximised, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(requests, (std::vector<std::string>{"style 2", "maximise", "restore", "style 7", "scale 1.001",
                                                  "style 7", "scale 1"}));
    // Toggling maximisation must leave the game's window mode setting at 1.
    EXPECT_EQ(WindowModeFlag, 1);
}

TEST(FunctionKeys, F12InTestPlayReturnsToTheTitleOnlyWhenTheIniAllowsIt)
{
    // With F12_Reset=0 the press is ignored. With F12_Reset=1 it returns to the title, which the
    // frame counter restarting shows.
    for (int reset : {0, 1}) {
        testsupport::TempFolder game("f12");
        gamekit::DemoGameOptions demo;
        demo.gameIni = "Start=0\r\nWindowModeFlag=1\r\nFrameSkip=0\r\nF12_Reset=" + std::to_string(reset) + "\r\n";
        gamekit::WriteDemoGame(game.Path(), demo);
        auto o = Options(game, 10);
        o.arguments = {"Test_Of_Main"};
        Tap(o, 5, KEY_F12);
        std::vector<int> counters;
        // These start values cannot come from the game, so a frame callback that never ran shows
        // up as a mismatch.
        int cause = -1, value120 = -1, aborted = -1;
        bool started = false;
        testsupport::StalledDownload download;
        size_t pictures = 99, picturesBefore = 99;
        o.onFrame = [&](int frame) {
            counters.push_back(SystemState.frameCounter);
            if (frame == 3) {
                // At frame 3, before the press at frame 5, a download is left stalled and a
                // picture is added. The frame 6 checks then show whether the title return
                // cancelled the download and cleared the pictures.
                started = download.Start();
                picturesBefore = Pictures.pictures.size();
                Game_ScreenPicture picture;
                picture.id = 1;
                Pictures.pictures.push_back(picture);
            }
            if (frame == 6) {
                cause = TitleReturnCause;
                value120 = Variables.GetSpecialValue(120);
                aborted = download.Aborted();
                pictures = Pictures.pictures.size();
            }
        };
        auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(started);
        if (reset == 0) {
            // Without the reset the counter keeps climbing, the download is still running and the
            // added picture is still there.
            EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
            EXPECT_EQ(cause, 0);
            EXPECT_EQ(aborted, 0);
            EXPECT_EQ(pictures, picturesBefore + 1);
        } else {
            // Frame 6 follows a fresh title set-up.
            EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
            // Cause 1 and special value 120 both mark the F12 return, and the picture list is
            // empty after the title set-up.
            EXPECT_EQ(cause, 1);
            EXPECT_EQ(value120, 1);
            EXPECT_EQ(aborted, 1);
            EXPECT_EQ(pictures, 0u);
        }
    }
}

TEST(FunctionKeys, ReturnToTitleCommandLeavesItsCauseBehindTheTitleSetup)
{
    testsupport::TempFolder game("cmd174");
    gamekit::DemoGameOptions still;
    still.greeting = false;  // an idle main interpreter and a still screen
    gamekit::WriteDemoGame(game.Path(), still);
    auto o = Options(game, 8);
    std::vector<int> values;
    o.onFrame = [&](int frame) {
        values.push_back(Variables.GetSpecialValue(120));
        if (frame == 3) {
            Game_Interpreter& main = SystemState.mainInterpreter;
            // Command 174 is run directly on the idle main interpreter at frame 3, on the current
            // map.
            main.ownCommands = gamekit::MakeCommands({{174}});
            main.StartOwnList(GameMap.mapId);
        }
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    // Special value 120 reads 0 at first and then 2 for every later sample. The value set by the
    // command survives the title set-up that the command starts.
    EXPECT_EQ(values, (std::vector<int>{0, 0, 0, 2, 2, 2, 2, 2}));
}

platform::LocalDateTime ShotTime()
{
    // A fixed local time, so every screenshot name below is known in advance. The suffixes _2 and
    // _3 come only from repeated shots within the same second.
    const platform::LocalDateTime when{.year = 2024, .month = 2, .day = 3, .hour = 14, .minute = 5, .second = 9};
    return when;
}

// "W H" when our own reader finds the file a whole PNG, else its fault.
std::string CheckPng(const std::filesystem::path& file)
{
    // The check runs as a separate program. Its exit status is placed before its output, so a
    // whole 640 x 480 PNG reads "0 640 480".
    auto run = testsupport::RunProgram("/usr/bin/python3",
                                       {(testsupport::SourceDir() / "tests/testdriver/check_png.py").string(), file.string()});
    return std::to_string(run.status) + " " + run.out;
}

TEST(FunctionKeys, PrintScreenSavesThePresentedFrameUnderTheLocalTime)
{
    testsupport::TempFolder game("shot");
    // A screen that stands still: no common events, and a grey map drawn
    // over the moving one.
    gamekit::WriteDemoGame(game.Path());
    // An empty common event file means no event changes the screen during the run.
    gamekit::WriteFileBytes(game.Path() / "Data" / "BasicData" / "CommonEvent.dat", gamekit::WriteCommonEventDat({}));
    auto o = Options(game, 16);
    o.localDateTime = ShotTime();
    // The map is painted with a grey full-screen rectangle drawn without blending, so every
    // presented frame holds the same pixels.
    o.drawMap = [] {
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::DrawRectangle(0, 0, 640, 480, platform::MakeColour(90, 90, 90), 1);
    };
    Tap(o, 5, KEY_PRINT_SCREEN);
    Tap(o, 8, KEY_PRINT_SCREEN);
    // Two Print Screen presses and one Scroll Lock press should give exactly three files in the
    // same second, with no fourth.
    Tap(o, 11, KEY_SCROLL_LOCK);
    std::map<int, std::vector<uint8_t>> presented;
    std::vector<int> infoModes;
    // The screen target is read back on every presented frame so the saved image can be compared
    // with what was actually shown.
    o.onPresent = [&](int frame) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        presented[frame] = platform::ReadRenderTargetPixels(0, 0, 640, 480);
    };
    o.onFrame = [&](int frame) {
        if (frame == 6) infoModes.push_back(Display.InfoMode);
    };
    // The recorder is created before the run so it catches every text and rectangle the notices
    // draw.
    RecordingPictureGraphics graphics;
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    const auto first = game.Path() / "ScreenShot_2024_0203_14_05_09.png";
    for (const auto& name : {"ScreenShot_2024_0203_14_05_09.png", "ScreenShot_2024_0203_14_05_09_2.png",
                             "ScreenShot_2024_0203_14_05_09_3.png"})
        EXPECT_EQ(CheckPng(game.Path() / name), "0 640 480\n") << name;
    EXPECT_FALSE(std::filesystem::exists(game.Path() / "ScreenShot_2024_0203_14_05_09_4.png"));

    // The shot holds the frame as drawn, before its notice: the screen
    // stands still, so it equals the frame presented before.
    const std::string bytes = ReadFile(first);
    auto image = platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image);
    ASSERT_TRUE(presented.count(4) && presented.count(5));
    // Frames 4 and 5 are identical, so a shot equal to frame 5 was taken before any notice was
    // drawn over it.
    EXPECT_EQ(presented[4], presented[5]);
    EXPECT_EQ(image->rgba, presented[5]);

    // The notice names the file, centred on a green band.
    MessageLanguage = 1;
    int named = 0;
    for (const auto& t : graphics.texts) {
        if (t.text == "ScreenShot_2024_0203_14_05_09.png") {
            ++named;
            // 480 / 1.9 is about 252.6, which the cast truncates to 252.
            EXPECT_EQ(t.y, static_cast<int>(480 / 1.9));
        }
    }
    EXPECT_EQ(named, 1);
    const RecordingPictureGraphics::DrawnRectangle band{0, 192, 640, 288, 0x005A00, 1};
    // The green band is expected three times over the whole run.
    EXPECT_EQ(std::count(graphics.rectangles.begin(), graphics.rectangles.end(), band), 3);
    EXPECT_EQ(infoModes, (std::vector<int>{-10}));
}

// Opens of new files in one folder fail, as in a folder the player may
// not write to (the tests may run as root, whom mode bits do not stop).
class ReadOnlyFolderSeam : public platform::FileSeam {
public:
    // The prefix is the folder string followed directly by "ScreenShot", so only creating opens
    // for screenshot names are refused. Every other open is passed to the real seam.
    explicit ReadOnlyFolderSeam(std::string folder) : folder_(std::move(folder)) {}
    int Open(const char* path, int flags, mode_t mode) override
    {
        // O_CREAT is required so that reading an existing file is never refused.
        if ((flags & O_CREAT) && std::string(path).rfind(folder_ + "ScreenShot", 0) == 0) {
            errno = EACCES;
            return -1;
        }
        return FileSeam::Open(path, flags, mode);
    }

private:
    std::string folder_;
};

TEST(FunctionKeys, AShotThatCannotBeSavedSaysSoAndNamesNoFile)
{
    testsupport::TempFolder game("shotfail");
    gamekit::WriteDemoGame(game.Path());
    // Write bits are removed as well, but the seam is what makes the save fail when the tests run
    // as root.
    std::filesystem::permissions(game.Path(), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                  std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ReadOnlyFolderSeam seam(game.Str());
    platform::ScopedFileSeam scoped(seam);
    auto o = Options(game, 8);
    o.localDateTime = ShotTime();
    Tap(o, 4, KEY_PRINT_SCREEN);
    RecordingPictureGraphics graphics;
    auto r = testdriver::RunGameHeadless(o);
    // Owner write is given back so the temporary folder can be removed afterwards.
    std::filesystem::permissions(game.Path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(std::filesystem::exists(game.Path() / "ScreenShot_2024_0203_14_05_09.png"));
    std::vector<std::string> texts;
    for (const auto& t : graphics.texts) texts.push_back(t.text);
    // The failure notice must appear exactly once, and neither the file name nor the success
    // notice may be drawn.
    const std::string failed = SystemMessage("スクリーンショットの保存に失敗しました.");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), failed), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "ScreenShot_2024_0203_14_05_09.png"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), SystemMessage("スクリーンショットを撮影しました")), 0);
}

TEST(FunctionKeys, NoShotWhenTheIniTurnsScreenshotsOff)
{
    testsupport::TempFolder game("shotoff");
    gamekit::DemoGameOptions demo;
    // ScreenShotFlag=0 disables Print Screen. After the run, no entry in the game folder may start
    // with "ScreenShot".
    demo.gameIni = "Start=0\r\nWindowModeFlag=1\r\nFrameSkip=0\r\nScreenShotFlag=0\r\n";
    gamekit::WriteDemoGame(game.Path(), demo);
    auto o = Options(game, 8);
    o.localDateTime = ShotTime();
    Tap(o, 4, KEY_PRINT_SCREEN);
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    for (const auto& entry : std::filesystem::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind("ScreenShot", 0), std::string::npos) << entry.path();
}

TEST(FunctionKeys, TheDemoShowsItsPlainTitle)
{
    testsupport::TempFolder game("demotitle");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 10);
    std::string title, expected;
    o.onFrame = [&](int frame) {
        // The title is read at frame 9 only, once startup has set it.
        if (frame != 9) return;
        title = platform::GetWindowTitle();
        // The expected title is built from the game name, BasicGameData.TitlePlus() and the
        // current mouse clip state, so the check does not depend on those settings.
        expected = FormatPlainTitle("Zorv Demo", BasicGameData.TitlePlus(), Display.mouseClipAllowed != 0,
                                    Display.mouseClipOn == 1);
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(title, expected);
    // Whatever is appended to it, the title must begin with the demo's name.
    EXPECT_EQ(title.rfind("Zorv Demo", 0), 0u) << title;
}

} // namespace
