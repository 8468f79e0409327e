// The player as a user starts it on a desktop: the real program on a
// private X server (Xvfb) with the demo and a fresh Game.ini, its window
// read back from the server, keys sent through XTEST (xdotool), the sound
// through SDL's real audio path into a file (the disk driver), and the
// ways a desktop ends it. The same start on Wayland through weston.
//
// Every wait polls for a state, bounded only by a limit that catches a
// true hang: these tests run beside many others on a loaded machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sound.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/tone_level.h"
#include "tests/support/x_server.h"
#include "tools/gamekit/demo_game.h"

namespace {

namespace fs = std::filesystem;

constexpr double HANG_SECONDS = 300;

// The demo's choice window as the headless shots show it (640 x 480): a
// strip of its second row right of the text "Listen", a strip of its
// ground below the rows that no cursor covers, and a point of its rim.
struct Box {
    int x0, y0, x1, y1;
};
constexpr Box SECOND_ROW{330, 213, 380, 231};
constexpr Box GROUND{330, 237, 380, 242};
constexpr int RIM_X = 244, RIM_Y = 220;
// The cursor's fill is lighter than the ground by about 130 (red plus
// green); the ground is the ground within a few levels.
constexpr int CURSOR_LIFT = 60;
constexpr int SAME_LEVEL = 15;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The environment a desktop session gives the player: no headless switch,
// and sound through SDL's disk driver into `audioFile`.
std::vector<std::string> DesktopEnvironment(const fs::path& audioFile)
{
    return {"SDL_VIDEODRIVER", "ZORV_HEADLESS", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + audioFile.string()};
}

// Polls until `ready` holds; false when the player ends first or the hang
// limit passes.
bool PollUntil(testsupport::BackgroundProgram& player, const std::function<bool()>& ready)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < HANG_SECONDS) {
        if (ready()) return true;
        if (player.Ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The tools that act on the server run to their end, each bounded too.
void RunOnDisplay(const std::string& display, const std::string& program, const std::vector<std::string>& args)
{
    testsupport::ToolOptions options;
    options.environment = {"DISPLAY=" + display};
    options.killAfterSeconds = HANG_SECONDS;
    const auto run = testsupport::RunProgram(program, args, options);
    EXPECT_EQ(run.status, 0) << program << " " << (args.empty() ? "" : args[0]) << ": " << run.err;
}

void Xdotool(const std::string& display, const std::vector<std::string>& args)
{
    RunOnDisplay(display, "/usr/bin/xdotool", args);
}

// A fresh copy of the demo for this test alone, without a Game.ini: the
// player starts with the defaults.
struct DemoCopy {
    testsupport::TempFolder folder{"desktop"};
    fs::path game = folder.Path() / "demo";
    fs::path audio = folder.Path() / "sound.raw";
    fs::path ini = game / "Game.ini";

    DemoCopy() { gamekit::WriteDemoGame(game); }
};

struct WindowShot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[static_cast<size_t>((y * width + x) * 3)]; }
    // Red plus green over the box, which is what the cursor's fill lifts.
    int Level(const Box& b) const
    {
        long sum = 0, count = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x, ++count) sum += At(x, y)[0] + At(x, y)[1];
        return count ? static_cast<int>(sum / count) : 0;
    }
    bool ChoiceShown() const
    {
        if (width != 640 || height != 480) return false;
        const uint8_t* rim = At(RIM_X, RIM_Y);
        return std::abs(rim[0] - 230) < 12 && std::abs(rim[1] - 230) < 12 && rim[2] > 240;
    }
    bool SecondRowChosen() const { return Level(SECOND_ROW) - Level(GROUND) > CURSOR_LIFT; }
    bool SecondRowPlain() const { return std::abs(Level(SECOND_ROW) - Level(GROUND)) < SAME_LEVEL; }
};

WindowShot Shoot(testsupport::XClient& client, unsigned long window)
{
    WindowShot shot;
    shot.rgb = client.Capture(window, &shot.width, &shot.height);
    return shot;
}

// The player's game window once it is mapped and titled.
unsigned long AwaitWindow(testsupport::BackgroundProgram& player, testsupport::XClient& client,
                          const std::string& title)
{
    unsigned long found = 0;
    PollUntil(player, [&] {
        for (unsigned long w : client.WindowsOf(player.Pid()))
            if (StartsWith(client.Title(w), title)) found = w;
        return found != 0;
    });
    return found;
}

// The left channel of the disk driver's capture: the mixer's own format,
// interleaved stereo 32-bit float at the mix rate, which SDL hands to the
// file unconverted.
std::vector<float> CaptureLeft(const fs::path& path)
{
    const std::string bytes = ReadText(path);
    std::vector<float> stereo(bytes.size() / sizeof(float));
    std::memcpy(stereo.data(), bytes.data(), stereo.size() * sizeof(float));
    return testsupport::LeftChannel(stereo);
}

// How the player stands, for a failure's message.
std::string Fate(testsupport::BackgroundProgram& player)
{
    if (!player.Ended()) return "the player still runs:\n" + player.Err();
    const auto run = player.Wait();
    return "the player ended (exit " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) +
           "):\n" + run.err;
}

void ExpectEndedWithGameIniWritten(testsupport::BackgroundProgram& player, const DemoCopy& demo)
{
    const auto run = player.Wait(HANG_SECONDS);
    EXPECT_FALSE(run.killed) << "the player did not end";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    // Removed before the end: only the player's exit wrote it again.
    const std::string ini = ReadText(demo.ini);
    EXPECT_NE(ini.find("Start=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Display_Number=0"), std::string::npos) << ini;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Log();
        ASSERT_TRUE(client.Connected());
        // The pointer rests off the game's window: a choice follows the mouse.
        Xdotool(server.Display(), {"mousemove", "0", "0"});
    }

    std::unique_ptr<testsupport::BackgroundProgram> StartPlayer(const DemoCopy& demo)
    {
        testsupport::ToolOptions options;
        options.environment = DesktopEnvironment(demo.audio);
        options.environment.push_back("DISPLAY=" + server.Display());
        return std::make_unique<testsupport::BackgroundProgram>(testsupport::PlayerPath(),
                                                                std::vector<std::string>{demo.game.string()}, options);
    }

    testsupport::XvfbServer server;
    testsupport::XClient client{server.Display()};
    const std::string title = gamekit::DemoGameOptions().title;
};

// One start: the window with its title and size, Down on the demo's choice,
// F8 on the title bar, the demo's tune in the sound SDL played, and the
// window manager's close request ending it.
TEST_F(Desktop, TheWindowTakesKeysPlaysTheTuneAndClosesOnRequest)
{
    DemoCopy demo;
    auto player = StartPlayer(demo);
    ASSERT_TRUE(player->Started());
    const unsigned long window = AwaitWindow(*player, client, title);
    ASSERT_NE(window, 0u) << "no game window; " << Fate(*player);
    const std::string gameTitle = client.Title(window);
    EXPECT_NE(gameTitle.find("F8"), std::string::npos) << gameTitle;
    int width = 0, height = 0;
    ASSERT_TRUE(client.Size(window, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    Xdotool(server.Display(), {"windowfocus", "--sync", std::to_string(window)});
    WindowShot shot;
    ASSERT_TRUE(PollUntil(*player, [&] {
        shot = Shoot(client, window);
        return shot.ChoiceShown() && shot.SecondRowPlain();
    })) << "the choice never showed with its cursor on the first row";
    Xdotool(server.Display(), {"keydown", "Down"});
    const bool moved = PollUntil(*player, [&] { return Shoot(client, window).SecondRowChosen(); });
    Xdotool(server.Display(), {"keyup", "Down"});
    EXPECT_TRUE(moved) << "Down did not move the choice cursor";

    // F8 puts the frame rates where the game's title was.
    Xdotool(server.Display(), {"keydown", "F8"});
    const bool retitled = PollUntil(*player, [&] { return !StartsWith(client.Title(window), title); });
    Xdotool(server.Display(), {"keyup", "F8"});
    EXPECT_TRUE(retitled) << "F8 left the title as it was: " << client.Title(window);

    // The tune in the first two seconds of sound: its notes C sharp, E and
    // A ring out, while C and D sharp, never in it, stay faint beside them.
    // The game sets the music's volume frame by frame, so a loaded machine
    // may play a beat quietly (its opening A an octave lower is left out
    // for that): each note is weighed against the faint ones in the same
    // stretch of sound, not against a level. The capture runs from the
    // platform's start: the silence before the tune is start-up time.
    const size_t beat = platform::MIX_RATE / 4;
    const size_t heard = 8 * beat;
    std::vector<float> left;
    size_t onset = 0;
    ASSERT_TRUE(PollUntil(*player, [&] {
        left = CaptureLeft(demo.audio);
        onset = 0;
        while (onset < left.size() && std::abs(left[onset]) < 0.01f) ++onset;
        return onset < left.size() && left.size() >= onset + heard + beat;
    })) << "SDL's disk driver got no sound (" << left.size() << " frames, all silent)";
    const auto level = [&](size_t from, double hz) {
        return testsupport::ToneLevel(left, from, beat, hz, platform::MIX_RATE);
    };
    // A pitch's loudest beat-long stretch, at eighth-beat steps, and the
    // louder of the two off-tune notes in that stretch.
    struct Peak {
        double note = 0, offTune = 0;
    };
    const auto peak = [&](double hz) {
        Peak best;
        for (size_t from = onset; from < onset + heard; from += beat / 8) {
            const double here = level(from, hz);
            if (here > best.note) best = {here, std::max(level(from, 261.6), level(from, 311.1))};
        }
        return best;
    };
    for (const double note : {277.2, 329.6, 440.0}) {
        const Peak p = peak(note);
        EXPECT_GT(p.note, 3 * p.offTune) << note;
    }

    fs::remove(demo.ini);
    ASSERT_TRUE(client.SendCloseRequest(window));
    ExpectEndedWithGameIniWritten(*player, demo);
}

TEST_F(Desktop, SigtermEndsThePlayerAndWritesGameIni)
{
    DemoCopy demo;
    auto player = StartPlayer(demo);
    ASSERT_NE(AwaitWindow(*player, client, title), 0u) << "no game window; " << Fate(*player);
    fs::remove(demo.ini);
    player->Signal(SIGTERM);
    ExpectEndedWithGameIniWritten(*player, demo);
}

// A private runtime folder in /tmp: a Wayland socket's path must stay
// short, whatever the build folder's.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        char pattern[] = "/tmp/zorv-wayland-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~RuntimeFolder()
    {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Weston's headless back-end offers no seat, and SDL 2.26's Wayland driver
// cannot start without one; its X11 back-end, nested in the private Xvfb,
// takes its seat from the X server. The game on Wayland starts, draws
// into the compositor (whose output is a window on Xvfb), and ends on
// SIGTERM.
TEST_F(Desktop, WaylandStartsDrawsAndEndsOnSigterm)
{
    RuntimeFolder runtime;
    ASSERT_FALSE(runtime.Path().empty());
    const std::string socket = "wayland-zorv";
    testsupport::ToolOptions westonOptions;
    westonOptions.environment = {"DISPLAY=" + server.Display(), "XDG_RUNTIME_DIR=" + runtime.Path().string(),
                                 "WAYLAND_DISPLAY"};
    testsupport::BackgroundProgram weston("/usr/bin/weston",
                                          {"--backend=x11-backend.so", "--use-pixman", "--no-config",
                                           "--idle-time=0", "--width=1024", "--height=768", "--socket=" + socket},
                                          westonOptions);
    ASSERT_TRUE(PollUntil(weston, [&] { return fs::exists(runtime.Path() / socket); }))
        << "weston did not start:\n" << weston.Err();

    DemoCopy demo;
    testsupport::ToolOptions options;
    options.environment = DesktopEnvironment(demo.audio);
    options.environment.insert(options.environment.end(), {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + socket,
                                                           "XDG_RUNTIME_DIR=" + runtime.Path().string()});
    testsupport::BackgroundProgram player(testsupport::PlayerPath(), {demo.game.string()}, options);
    // Start-up writes Start=1 before the window and Start=0 once it is up.
    ASSERT_TRUE(PollUntil(player, [&] { return ReadText(demo.ini).find("Start=0") != std::string::npos; }))
        << "the player did not start on Wayland; " << Fate(player);
    // The choice window's rim, drawn opaque, shows in the compositor's
    // output: the only window on this Xvfb.
    const bool drawn = PollUntil(player, [&] {
        for (unsigned long output : client.TopWindows()) {
            const WindowShot shot = Shoot(client, output);
            int rim = 0;
            for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
                if (shot.rgb[i] == 230 && shot.rgb[i + 1] == 230 && shot.rgb[i + 2] == 255) ++rim;
            if (rim > 100) return true;
        }
        return false;
    });
    EXPECT_TRUE(drawn) << "the game's frames never reached the compositor";
    fs::remove(demo.ini);
    player.Signal(SIGTERM);
    ExpectEndedWithGameIniWritten(player, demo);
    weston.Signal(SIGTERM);
    EXPECT_FALSE(weston.Wait(HANG_SECONDS).killed);
}

} // namespace
