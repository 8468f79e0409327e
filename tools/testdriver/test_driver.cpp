/*
 * Runs the player in-process with DriverServices standing in for the frame services. Each input
 * poll counts a frame, applies the scripted events due at it and may ask the window to close. Each
 * present is counted and may save a PNG, and each message pump moves the fake clock.
 * RunGameHeadless resets program state, installs these services and an exit interceptor that
 * throws GameExit, and runs the game. It then restores the working directory, unhooks and shuts
 * the platform down, and gathers the log, message boxes and captured audio. ParseInputScript turns
 * a text script into the ScriptedEvents the polls apply.
 */
#include "tools/testdriver/test_driver.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "runtime/frame_services.h"
#include "runtime/run_game.h"
#include "core/startup.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"

namespace testdriver {
namespace {

// Thrown by the exit interceptor, so an exit asked for deep inside the game unwinds back to
// RunGameHeadless, which records the status.
struct GameExit {
    int status;
};

// Without this step the fake clock would move only by frame work and the runtime's waits, and a
// pacing spin that pumps until time has passed would never end.
constexpr int64_t PUMP_US = 20;

// Each hook calls the base frame services and adds the driver's counting, scripted input, shots
// and test hooks around that call. It holds references only, so the options, clock, input and
// result must outlive it.
class DriverServices : public FrameServices {
public:
    DriverServices(const DriverOptions& options, platform::FakeClock& clock, platform::ScriptedInput& input,
                   DriverResult& result)
        : options_(options), clock_(clock), input_(input), result_(result)
    {
    }

    void PollInput() override
    {
        // Frames count from 1: the first poll is frame 1, so script events at frame 0 parse but
        // never match.
        const int frame = ++result_.frameCount;
        // The sound of the frames played, not of the start-up before them.
        if (frame == 1 && !options_.audioOut.empty()) platform::StartAudioCapture();
        // The whole script is scanned each poll, so several events at one frame all apply, in
        // script order.
        for (const auto& e : options_.input) {
            if (e.frame != frame) continue;
            switch (e.kind) {
            case ScriptedEvent::Kind::Key:
                input_.SetKey(e.code, e.held);
                break;
            case ScriptedEvent::Kind::PadButtons:
                // A pad event also marks the pad connected, so a script need not connect it first.
                input_.SetPadConnected(true);
                input_.SetPadButtons(e.code);
                break;
            case ScriptedEvent::Kind::Mouse:
                input_.SetMouse(e.x, e.y, e.buttons);
                break;
            case ScriptedEvent::Kind::CloseWindow:
                platform::RequestWindowClose();
                break;
            case ScriptedEvent::Kind::Text:
                input_.TypeText(e.text);
                break;
            case ScriptedEvent::Kind::Compose:
                input_.Compose(e.text, e.x, e.y);
                break;
            }
        }
        // Used only when no presents limit is set. For example, with frames = 600 the close is
        // asked at poll 600, after that frame's scripted events.
        if (options_.presentedFrames < 0 && frame >= options_.frames) platform::RequestWindowClose();
        // The hook runs after this frame's scripted input is set but before the base poll reads
        // it.
        if (options_.onFrame) options_.onFrame(frame);
        FrameServices::PollInput();
        // The frame's own work, so that the pacing sees time pass.
        clock_.AdvanceMicroseconds(options_.frameWorkUs);
    }

    void PresentFrame() override
    {
        // The present runs first and is counted after it, so presentCount and the shot numbers
        // name presents from 1.
        FrameServices::PresentFrame();
        const int presents = ++result_.presentCount;
        // The screen survives a present, so it holds what the window shows.
        if (options_.shotEvery > 0 && presents % options_.shotEvery == 0 && !options_.outFolder.empty()) {
            // With shotEvery = 10 this saves frame-10.png, frame-20.png and so on. A shot that
            // fails to save is left out of result.shots.
            std::string path = options_.outFolder + "/frame-" + std::to_string(presents) + ".png";
            if (FrameServices::SaveScreenPng(path)) result_.shots.push_back(path);
        }
        if (options_.onPresent) options_.onPresent(result_.frameCount + 1);
    }

    void DrawMap() override
    {
        // The runtime's own map drawing runs first, then the test's drawMap hook paints over it.
        FrameServices::DrawMap();
        if (options_.drawMap) options_.drawMap();
    }

    // Asked at the start-up screen, before and inside the frame loop: a
    // limit of presents ends the run there, before another frame starts.
    int PumpMessages() override
    {
        // With presentedFrames = 0 the close is asked at the first pump, before any frame runs.
        // With 3 it is asked at the first pump after the third present.
        if (options_.presentedFrames >= 0 && result_.presentCount >= options_.presentedFrames)
            platform::RequestWindowClose();
        // A pump takes a little time, so that the fast pacing's spin, which
        // pumps until the frame's time has passed, ends on the fake clock.
        clock_.AdvanceMicroseconds(PUMP_US);
        return FrameServices::PumpMessages();
    }

private:
    // References to the caller's objects; none is owned here.
    const DriverOptions& options_;
    platform::FakeClock& clock_;
    platform::ScriptedInput& input_;
    DriverResult& result_;
};

// Succeeds only when a decimal integer fills the whole text. "12" passes; "12a", "" and "+3" fail,
// and so does an out-of-range value, since from_chars reports that as an error.
bool ParseInt(std::string_view text, int& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

DriverResult RunGameHeadless(const DriverOptions& given)
{
    DriverResult result;
    // A copy, so the paths can be made absolute without changing the caller's options.
    DriverOptions options = given;
    // The game runs in its own folder; the shots go where the caller meant.
    if (!options.outFolder.empty()) options.outFolder = std::filesystem::absolute(options.outFolder).string();
    if (!options.audioOut.empty()) options.audioOut = std::filesystem::absolute(options.audioOut).string();
    ResetProgramState();
    platform::SetHeadless(true);
    platform::ClearLog();
    if (!options.outFolder.empty()) {
        std::error_code ec;
        // A failure here is not reported; shots into a missing folder then fail to save and are
        // left out of result.shots.
        std::filesystem::create_directories(options.outFolder, ec);
    }

    platform::FakeClock clock;
    if (options.localDateTime) clock.SetLocalDateTime(*options.localDateTime);
    platform::ScriptedInput input;
    input.SetWindowActive(true);
    DriverServices services(options, clock, input, result);
    SetFrameServices(&services);
    // Exit requests from inside the game throw GameExit instead of ending the process.
    platform::SetExitInterceptor([](int status) { throw GameExit{status}; });

    std::error_code cwdError;
    // Saved so it can be restored after the run, and restored only if it could be read.
    const auto startDirectory = std::filesystem::current_path(cwdError);
    // The game folder follows a program name in argv[0], then the caller's extra tokens.
    std::vector<std::string> argv = {"zorv-player", options.gameFolder};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    try {
        int r = RunGame(argv);
        // A normal return still goes through ShutdownGame, with status 1 when RunGame gave -1 and
        // 0 otherwise. exitStatus is set only from a GameExit, so it stays -1 if none is thrown.
        ShutdownGame(r == -1 ? 1 : 0);
    } catch (const GameExit& exit) {
        result.exitStatus = exit.status;
    }

    if (!cwdError) std::filesystem::current_path(startDirectory, cwdError);
    // The interceptor and the services are unhooked before the platform shuts down, since both
    // refer to objects on this call's stack.
    platform::SetExitInterceptor(nullptr);
    SetFrameServices(nullptr);
    platform::ShutdownGraphics();
    platform::ShutDown();
    if (!options.audioOut.empty()) {
        const std::vector<float> mix = platform::StopAudioCapture();
        // Capture began at frame 1's poll, so the mix holds what played during the frames. Samples
        // divided by channels give frames: 96000 floats in stereo are 48000 frames.
        result.audioFrames = static_cast<int64_t>(mix.size()) / platform::MIX_CHANNELS;
        gamekit::WriteFileBytes(options.audioOut, gamekit::WriteWave16(mix, platform::MIX_RATE, platform::MIX_CHANNELS));
    }
    result.logLines = platform::LogLines();
    for (const auto& line : result.logLines) {
        // Message boxes are the log lines that begin with '['.
        if (!line.empty() && line.front() == '[') result.messageBoxes.push_back(line);
    }
    return result;
}

bool ParseInputScript(std::string_view text, std::vector<ScriptedEvent>& events, std::string& error)
{
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // A quoted text stands as one word, whatever it holds.
        std::string quoted;
        std::string plain = line;
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        // Only the first and last quote count: in text "a"b" the text is a"b. A single quote on a
        // line has close == open, so the line is read as having no quote.
        const bool hasQuote = open != std::string::npos && close > open;
        if (hasQuote) {
            quoted = line.substr(open + 1, close - open - 1);
            // The quoted span becomes a lone '"' word, so the words keep their positions and
            // isQuote can check that the marker sits where the text belongs.
            plain = line.substr(0, open) + " \" " + line.substr(close + 1);
        }
        std::istringstream words(plain);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        const auto isQuote = [&](size_t i) { return hasQuote && i < w.size() && w[i] == "\""; };
        // The comment test looks at the first word, so spaces before '#' are allowed.
        if (w.empty() || w[0][0] == '#') continue;
        ScriptedEvent e;
        // Every event needs a non-negative frame and a kind word.
        bool ok = w.size() >= 2 && ParseInt(w[0], e.frame) && e.frame >= 0;
        if (ok && w[1] == "key") {
            e.kind = ScriptedEvent::Kind::Key;
            ok = w.size() == 4 && ParseInt(w[2], e.code) && (w[3] == "down" || w[3] == "up");
            // held is true only for a well-formed "down".
            e.held = ok && w[3] == "down";
        } else if (ok && w[1] == "pad") {
            e.kind = ScriptedEvent::Kind::PadButtons;
            ok = w.size() == 3 && ParseInt(w[2], e.code);
        } else if (ok && w[1] == "mouse") {
            e.kind = ScriptedEvent::Kind::Mouse;
            ok = w.size() == 5 && ParseInt(w[2], e.x) && ParseInt(w[3], e.y) && ParseInt(w[4], e.buttons);
        } else if (ok && w[1] == "text") {
            e.kind = ScriptedEvent::Kind::Text;
            // Nothing may follow the quote; an empty "" gives empty text.
            ok = w.size() == 3 && isQuote(2);
            e.text = quoted;
        } else if (ok && w[1] == "compose") {
            e.kind = ScriptedEvent::Kind::Compose;
            // The clause start and length must both be 0 or more.
            ok = w.size() == 5 && isQuote(2) && ParseInt(w[3], e.x) && ParseInt(w[4], e.y) && e.x >= 0 && e.y >= 0;
            e.text = quoted;
        } else if (ok && w[1] == "close") {
            e.kind = ScriptedEvent::Kind::CloseWindow;
            ok = w.size() == 2;
        } else {
            ok = false;
        }
        if (!ok) {
            // The message quotes the whole line as read.
            error = "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
            return false;
        }
        events.push_back(e);
    }
    return true;
}

} // namespace testdriver
