#pragma once
// A headless game for interpreter tests: command lists written as C++
// tables, common events, a changeable-database type and a fake map built in
// code, and frames run the way the frame update runs them (counter reset,
// main interpreter, parallel common events). Every ShowErrorMessage report
// is recorded.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/frame_services.h"
#include "data/common_event.h"
#include "data/event_command.h"
#include "interpreter/game_interpreter.h"
#include "map/game_event.h"
#include "platform/clock.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/test_game.h"

namespace interpreter_test {

// Scripts are written with the in-memory game's vocabulary.
using gamekit::BranchCase;
using gamekit::BranchElse;
using gamekit::BranchEnd;
using gamekit::BreakLoop;
using gamekit::Cmd;
using gamekit::CountedLoop;
using gamekit::EndEvent;
using gamekit::JumpToLabel;
using gamekit::Label;
using gamekit::LoopContinue;
using gamekit::LoopEnd;
using gamekit::LoopStart;
using gamekit::MakeCommands;
using gamekit::VariableOperation;
using gamekit::Wait;

struct Report {
    std::string line1, line2, line3;
};

// A line that leaves a trace: the removed voice command reports itself
// with the processing point, so the lines where probes ran can be read back
// from the reports (ProbeLines).
inline Cmd Probe(int indent = 0) { return gamekit::RemovedVoice(indent); }

class Harness : private FrameServices {
public:
    // The in-memory game (tools/gamekit/test_game.h) with `commonEvents`
    // empty common events, 1000 normal variables and data version 250; a
    // fake clock, the pre-pass off.
    explicit Harness(int commonEvents = 20);
    ~Harness() override;
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // ---- The game ----
    CommonEventData& SetCommonEvent(int number, const std::vector<Cmd>& table, const std::string& name = {});
    // A map event with one page holding the script; `trigger` 1 = autorun.
    Game_Event& AddMapEvent(int id, const std::vector<Cmd>& table, uint8_t trigger = 0);
    // A parallel common event of the current map (the frame update runs it).
    void AddParallelCommonEvent(int number);
    // Changeable-database type `type` with `items` number items and `rows` rows.
    void MakeDatabaseType(int type, int items, int rows);

    // ---- Switches ----
    void SetTestPlay(bool on);
    void SetFrameStep(int step);
    void SetDataVersion(int version);
    // How long the frame has taken when a runaway report measures it.
    int64_t frameElapsedUs = 0;
    // Runs the fast-command pre-pass over the common events at Start.
    bool prepass = false;
    // When above 0, each frame may run only this many commands before the
    // runaway guard steps in (keeps endless scripts cheap in tests).
    int32_t commandBudget = 0;

    // ---- Running ----
    // Sets the main interpreter up (autorun copies, pre-pass); the first
    // RunFrame calls it when a test has not.
    void Start();
    void RunFrame();
    void RunFrames(int n);
    // Runs `table` as common event `number` on the main interpreter, frame
    // by frame until it ends or `maxFrames` have run; true when it ended.
    bool RunCommonEvent(int number, int maxFrames = 100);
    Game_Interpreter& Main();

    // ---- Variables ----
    int32_t Var(int32_t reference);
    void SetVar(int32_t reference, int32_t value);
    std::string Text(int32_t reference);
    void SetText(int32_t reference, const std::string& text);

    std::vector<Report> reports;
    // Runs after each report, inside the command that reported.
    std::function<void()> onReport;
    // The lines at which probes ran, in order.
    std::vector<int32_t> ProbeLines() const;
    // Reports other than probes.
    std::vector<Report> Errors() const;
    // The common event named by each report's processing point, in order:
    // where each probe ran (and where each error was reported).
    std::vector<int32_t> ProbeCommonEvents() const;
    platform::FakeClock clock;
    int frames = 0;

private:
    void UpdateDebugWindow() override;

    testsupport::TempFolder folder{"interp"};
    bool started = false;
};

} // namespace interpreter_test
