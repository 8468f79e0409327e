/*
 * Records each FrameServices call as a short string and moves a fake microsecond clock only on
 * pumps, waits and per-poll work. The window closes after a set number of input polls or at a
 * requested pump. The constructor installs the object as the current frame services and the
 * destructor takes it out again, so the object has to outlive any frame code run while it is
 * installed. Two overrides also call the base implementation, so real map transfers and window
 * titles still happen. Tests read calls and titles, usually filtered by the Only helper.
 */
#pragma once
// A FrameServices that writes down every call, in order, and runs a fake
// clock and window for the frame loop.
#include <functional>
#include <string>
#include <vector>

#include "runtime/frame_services.h"
#include "runtime/run_game.h"
#include "core/startup.h"
#include "interpreter/game_interpreter.h"

class RecordingServices : public FrameServices {
public:
    // Installing in the constructor means that simply declaring one routes all frame services to
    // it.
    RecordingServices() { SetFrameServices(this); }
    ~RecordingServices() override { SetFrameServices(nullptr); }

    std::vector<std::string> calls;
    // Runs inside the main interpreter's update (a script's effect).
    std::function<void()> duringMainInterpreter;

    // Fake time and window.
    int64_t nowUs = 1'000'000;
    // Added to the clock at each PollInput, to model the time a frame's work takes.
    int64_t workUsPerFrame = 0;
    std::vector<int> waits;
    // Once pollCount reaches this value, the window counts as closed; the default is high enough
    // never to be reached in short runs.
    int framesBeforeClose = 1'000'000;
    int pollCount = 0;
    int64_t pumpUs = 1;  // time one pump takes, so that spins end
    // Makes the next PumpMessages close the window.
    bool closeAtNextPump = false;
    bool closed = false;
    ReplayButtons replay;
    // Called with the index of the poll, starting at 0, before the count is raised.
    std::function<void(int frame)> onPoll;

    void Note(std::string name) { calls.push_back(std::move(name)); }

    // KeepEventGraphics is read at call time, which tells the restart's map update apart from the
    // usual one.
    void UpdateMap() override { Note(KeepEventGraphics ? "map keeping graphics" : "map"); }
    void UpdatePlayer(bool input, bool motion) override
    {
        // Input alone gives "player input", motion alone "player motion", and both "player
        // input+motion".
        Note(std::string("player ") + (input ? "input" : "") + (input && motion ? "+" : "") + (motion ? "motion" : ""));
    }
    void ScrollPanorama() override { Note("panorama"); }
    void ScrollFog() override { Note("fog"); }
    void PollDownload() override { Note("download"); }
    void UpdateInterpreter(Game_Interpreter& interpreter, bool main) override
    {
        // Parallel interpreters are named by their commonEventId.
        Note(main ? "main interpreter" : "parallel " + std::to_string(interpreter.commonEventId));
        // The hook runs after the note, so whatever it triggers appears after "main interpreter".
        if (main && duringMainInterpreter) duringMainInterpreter();
    }
    void UpdateTransferAndCamera() override
    {
        Note("transfer");
        // Passing on to the base keeps the real transfer, which loads the booked map.
        FrameServices::UpdateTransferAndCamera();
    }
    void UpdateChoiceWindow() override { Note("choice"); }
    void UpdateMessageWindow() override { Note("message"); }
    void UpdatePictures() override { Note("pictures"); }
    void UpdateSound() override { Note("sound"); }
    void ClipMouse() override { Note("clip mouse"); }
    void UpdateEffects() override { Note("effects"); }
    bool LoadCommonEventsForRestart() override
    {
        Note("load common events");
        // Always reports that the reload succeeded.
        return true;
    }
    void PrecompileCommonEvents() override { Note("precompile"); }

    void DrawMap() override { Note("draw map"); }
    void ApplyTone() override { Note("tone"); }
    void ApplyScreenFilter(int stage) override { Note("filter " + std::to_string(stage)); }
    int CaptureScreen() override
    {
        Note("capture");
        // Returns 0 as the captured screen.
        return 0;
    }
    void DrawPictureLayer(int layer) override { Note("pictures " + std::to_string(layer)); }
    void DrawMessageWindow() override { Note("draw message"); }
    void DrawChoiceWindow() override { Note("draw choice"); }
    void DrawTransition() override { Note("transition"); }
    void DrawTextInputFields() override { Note("text input"); }
    void UpdateStatusLine() override { Note("status line"); }
    void UpdateDebugWindow() override { Note("debug window"); }

    void SelectRenderTarget(int target) override { Note("target " + std::to_string(target)); }
    void ClearRenderTarget() override { Note("clear"); }
    void PresentFrame() override { Note("present"); }
    void SetSamplingFilter(int mode) override { Note("sampling " + std::to_string(mode)); }
    void SetColourMultiplier(int r, int g, int b) override
    {
        Note("multiplier " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    }
    void SelectBlendMode(int mode, int value) override
    {
        Note("blend " + std::to_string(mode) + "," + std::to_string(value));
    }
    void DrawImage(int, int, int, bool) override { Note("image"); }
    void DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, bool) override
    {
        Note("rectangle " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
             std::to_string(y2) + " " + std::to_string(colour));
    }
    bool IsWindowActive() override { return true; }

    int PumpMessages() override
    {
        // Once closed, every pump returns -1 and the clock stops moving. Otherwise each pump
        // advances the clock by pumpUs and returns 0.
        if (closeAtNextPump) closed = true;
        if (closed) return -1;
        nowUs += pumpUs;
        return 0;
    }
    // Truncates: 1,000,000 µs gives 1000 ms.
    int GetMillisecondTick() override { return static_cast<int>(nowUs / 1000); }
    int64_t GetMicrosecondTick() override { return nowUs; }
    void WaitMilliseconds(int ms) override
    {
        waits.push_back(ms);
        // Records the wait and advances the clock by exactly that many milliseconds.
        nowUs += int64_t{ms} * 1000;
    }
    void PollInput() override
    {
        Note("poll");
        if (onPoll) onPoll(pollCount);
        ++pollCount;
        // Compared after the increment, so a framesBeforeClose of 1 closes the window after the
        // first poll.
        if (pollCount >= framesBeforeClose) closed = true;
        nowUs += workUsPerFrame;
    }
    void HandleSystemKeys() override {}
    void CountFrames() override {}
    ReplayButtons GetReplayButtons() override { return replay; }
    void SetWindowTitle(const std::string& title) override
    {
        Note("title " + title);
        titles.push_back(title);
        // The base call sets the real platform title, which the status line tests read back with
        // platform::GetWindowTitle.
        FrameServices::SetWindowTitle(title);
    }
    void ReloadGameData() override { Note("reload game data"); }

    // The window titles set, in order.
    std::vector<std::string> titles;
};

// Calls whose name starts with one of the prefixes, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& calls, std::vector<std::string> prefixes)
{
    std::vector<std::string> r;
    for (const auto& c : calls) {
        for (const auto& p : prefixes) {
            // rfind(p, 0) == 0 is a starts-with test. The break keeps a call that matches several
            // prefixes only once, and the calls keep their original order. An empty prefix would
            // match every call.
            if (c.rfind(p, 0) == 0) {
                r.push_back(c);
                break;
            }
        }
    }
    return r;
}
