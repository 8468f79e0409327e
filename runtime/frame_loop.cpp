// The frame loop: paces each frame, shows the frame drawn before, polls
// the input, runs the frame update and the function keys.
#include "runtime/frame_services.h"
#include "runtime/main_scene.h"
#include "core/startup.h"
#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {
// Rounds half up for the non-negative budgets passed here, so 16.5 becomes 17 and 16.4 becomes 16.
int RoundedBudget(double ms) { return static_cast<int>(ms + 0.5); }
} // namespace

void MainScene::PaceFastMode()
{
    FrameServices& services = GetFrameServices();
    // Shifts the three-frame history one place: the newest slot is freed and the oldest time drops
    // out.
    FrameTimes = {0, FrameTimes[0], FrameTimes[1]};
    FrameTimes[0] = services.GetMillisecondTick() - FrameStartMs;
    // WaitBalance is lowered by every wait taken in budget mode, so those waits shorten this one:
    // with a balance of -10 and 4 ms spent, it waits max(0, -10 - 4 + 16) = 2 ms.
    services.WaitMilliseconds(std::max(0, WaitBalance - FrameTimes[0] + 16));
    // A closed window ends the spin; the end of the frame then notices it.
    while (services.PumpMessages() == 0) {
        // The spin also stops once SPIN_WAIT_US microseconds have passed since the frame started.
        if (services.GetMicrosecondTick() - FrameStartUs > SPIN_WAIT_US) break;
    }
    WaitBalance = 0;
    // While the accumulator is still below 1, DrawThisFrame keeps the value the last frame left;
    // the loop adds frameSkipRate each frame and Draw sets it back to zero.
    if (SpeedAccumulator >= 1.0f) DrawThisFrame = true;
}

void MainScene::PaceBudgetMode(int& late, int& skips)
{
    FrameServices& services = GetFrameServices();
    int behind = services.GetMillisecondTick() - FrameBudgetMs - FrameStartMs;
    late += std::max(0, behind);
    // After a skipped frame the lateness starts over from this frame alone, so an early frame,
    // with a negative behind, can cancel it.
    if (!DrawThisFrame) late = behind;
    FrameTimes = {0, FrameTimes[0], FrameTimes[1]};
    FrameTimes[0] = services.GetMillisecondTick() - FrameStartMs;
    // For example, a frame 3 ms late skips its drawing; if the next one is late too, skips reaches
    // 2, drawing is forced and both counters reset.
    if (late > 0) {
        // Skip the drawing of at most one frame in a row.
        ++skips;
        DrawThisFrame = false;
        if (skips > 1) {
            DrawThisFrame = true;
            skips = 0;
            late = 0;
        }
        return;
    }
    if (DrawThisFrame) {
        // Waits until the last three frames fill the window budget: with a window of 50 ms and
        // times of 10, 12 and 14 ms it waits 14 ms, and FrameTimes[0] becomes 24.
        int w = std::max(0, WindowBudgetMs - FrameTimes[0] - FrameTimes[1] - FrameTimes[2]);
        services.WaitMilliseconds(w);
        FrameTimes[0] += w;
        WaitBalance -= w;
    }
    DrawThisFrame = true;
    skips = 0;
}

void MainScene::RunFrameLoop()
{
    FrameServices& services = GetFrameServices();
    SpeedAccumulator = 0.0f;
    FrameStartMs = services.GetMillisecondTick();
    RefreshMapGraphics();
    FrameBudgetBaseMs = RoundedBudget(FrameStep * FRAME_TIME_MS);
    FrameBudgetMs = FrameBudgetBaseMs;
    WindowBudgetMs = RoundedBudget(FrameStep * FRAME_TIME_MS * 3.0);
    FrameTimes.fill(FrameBudgetBaseMs);
    int late = 0;
    int skips = 0;

    if (services.PumpMessages() != 0) return;
    services.PrepareInputDevices();
    if (services.PumpMessages() != 0) return;

    for (;;) {
        if (SystemState.measuredFps >= FAST_MODE_MIN_RATE) {
            PaceFastMode();
            late = 0;
        } else {
            PaceBudgetMode(late, skips);
        }
        SpeedAccumulator += SystemState.frameSkipRate;
        FrameStartMs = services.GetMillisecondTick();
        FrameStartUs = services.GetMicrosecondTick();
        // Shows what Draw prepared on the previous pass; PresentPending is false when that pass
        // skipped drawing.
        if (PresentPending) services.PresentFrame();
        services.PollInput();

        if (services.FinishReplayFrame()) {
            Display.SceneState = 0;
            messageWindow.Close();
            choiceWindow.Close();
            return;
        }

        auto& times = Display.UpdateTimes;
        // Shifts the update times one place; UpdateFrame later turns the start stored at [0] into
        // a duration.
        std::move_backward(times.begin(), times.end() - 1, times.end());
        times[0] = services.GetMicrosecondTick();
        UpdateFrame();
        if (Display.SceneState == -1) return;
        services.HandleSystemKeys();
        services.CountFrames();

        if (Display.SceneState != 1) {
            messageWindow.Close();
            choiceWindow.Close();
            services.StopSoundOnLeave();
            return;
        }

        FrameServices::ReplayButtons replay = services.GetReplayButtons();
        FrameBudgetMs = FrameBudgetBaseMs;
        // While a replay plays, holding decide cuts the budget to 5 ms, or to 1 ms with sub also
        // held; the budget only matters in budget mode.
        if (replay.playing && replay.decide) FrameBudgetMs = replay.sub ? 1 : 5;
        if (replay.playing && replay.cancel) services.EndReplay();

        if (services.PumpMessages() != 0) return;
    }
}
