// A common event of 10 million simple variable operations in counted
// loops, run by the interpreter without and with the fast-command pre-pass,
// next to a plain C++ loop doing the same arithmetic on an array.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "interpreter/precompile.h"
#include "tools/gamekit/test_game.h"

namespace {

constexpr int32_t OUTER_ROUNDS = 1000;
constexpr int32_t INNER_ROUNDS = 1000;
constexpr int OPERATIONS_PER_ROUND = 10;
constexpr int64_t OPERATIONS = int64_t{OUTER_ROUNDS} * INNER_ROUNDS * OPERATIONS_PER_ROUND;
// Per outer round: the inner loop start, its rounds (ten operations and the
// loop end each), the wait and the outer loop end.
constexpr int64_t COMMANDS = int64_t{OUTER_ROUNDS} * (1 + INNER_ROUNDS * (OPERATIONS_PER_ROUND + 1) + 2) + 1;

constexpr int32_t V(int n) { return 2000000 + n; }

EventCommand Command(int32_t code, std::vector<int32_t> args, int indent)
{
    EventCommand c;
    c.Numbers = {code};
    c.Numbers.insert(c.Numbers.end(), args.begin(), args.end());
    c.Indent = static_cast<int8_t>(indent);
    return c;
}

// The assignment and calculation operators of the flag word.
constexpr int32_t SET = 0x000, ADD = 0x100, SUB = 0x200;
constexpr int32_t PLUS = 0x0000, MINUS = 0x1000, TIMES = 0x2000;

std::vector<EventCommand> Script()
{
    std::vector<EventCommand> list;
    list.push_back(Command(179, {V(50)}, 0));  // the outer count lives in a variable
    list.push_back(Command(179, {INNER_ROUNDS}, 1));
    const std::vector<std::vector<int32_t>> body = {
        {V(1), 1, 0, ADD | PLUS},        // v1 += 1
        {V(2), V(1), 3, SET | TIMES},    // v2 = v1 * 3
        {V(3), V(2), V(1), SET | MINUS}, // v3 = v2 - v1
        {V(4), V(3), 5, SET | PLUS},     // v4 = v3 + 5
        {V(5), 1, 0, SUB | PLUS},        // v5 -= 1
        {V(6), V(1), V(5), SET | MINUS}, // v6 = v1 - v5
        {V(7), V(6), 2, SET | TIMES},    // v7 = v6 * 2
        {V(8), V(7), V(2), SET | PLUS},  // v8 = v7 + v2
        {V(9), V(8), 4, SET | MINUS},    // v9 = v8 - 4
        {V(10), 2, 0, ADD | PLUS},       // v10 += 2
    };
    for (const auto& args : body) list.push_back(Command(121, args, 2));
    list.push_back(Command(498, {}, 1));
    list.push_back(Command(180, {1}, 1));  // one outer round a frame
    list.push_back(Command(498, {}, 0));
    list.push_back(Command(-1, {}, 0));
    return list;
}

void SetUpGame(bool prepass)
{
    platform::SetHeadless(true);
    platform::SetLogEcho(false);
    gamekit::InMemoryGameOptions game;
    game.commonEvents = 1;
    game.normalVariables = 100;
    gamekit::StartInMemoryGame(game);
    CommonEventList[0].Commands = Script();
    Variables.SetVariable(V(50), OUTER_ROUNDS);
    if (prepass) PrecompileCommonEvents(Variables);
}

// Runs common event 0 to its end, one frame at a time.
void RunToEnd()
{
    Game_Interpreter& in = SystemState.mainInterpreter;
    in.Clear();
    in.StartCommonEvent(1, 0);
    while (in.IsRunning()) {
        CommandCounter = 0;
        in.Update();
    }
}

void NativeLoop(std::array<int32_t, 11>& v)
{
    for (int32_t outer = 0; outer < OUTER_ROUNDS; ++outer) {
        for (int32_t inner = 0; inner < INNER_ROUNDS; ++inner) {
            v[1] += 1;
            v[2] = v[1] * 3;
            v[3] = v[2] - v[1];
            v[4] = v[3] + 5;
            v[5] -= 1;
            v[6] = v[1] - v[5];
            v[7] = v[6] * 2;
            v[8] = v[7] + v[2];
            v[9] = v[8] - 4;
            v[10] += 2;
            benchmark::ClobberMemory();
        }
    }
}

double SecondsOf(void (*run)())
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunInterpreter(benchmark::State& state, bool prepass)
{
    for (auto _ : state) {
        state.PauseTiming();
        SetUpGame(prepass);
        state.ResumeTiming();
        RunToEnd();
    }
    if (Variables.GetVariable(V(10)) != 2 * OUTER_ROUNDS * INNER_ROUNDS) state.SkipWithError("wrong result");
    state.counters["commands_per_second"] =
        benchmark::Counter(static_cast<double>(COMMANDS) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["operations_per_second"] =
        benchmark::Counter(static_cast<double>(OPERATIONS) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CommonEventPlain(benchmark::State& state) { RunInterpreter(state, false); }
void BM_CommonEventPrepared(benchmark::State& state) { RunInterpreter(state, true); }

void BM_NativeLoop(benchmark::State& state)
{
    std::array<int32_t, 11> v{};
    for (auto _ : state) {
        v.fill(0);
        NativeLoop(v);
        benchmark::DoNotOptimize(v);
    }
    state.counters["operations_per_second"] =
        benchmark::Counter(static_cast<double>(OPERATIONS) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Both ratios from one run of each: how much faster the prepared common
// event runs than the plain one, and how far it stays behind native code.
void BM_PrePassRatios(benchmark::State& state)
{
    double plain = 0, prepared = 0, native = 0;
    for (auto _ : state) {
        SetUpGame(false);
        plain = SecondsOf(RunToEnd);
        SetUpGame(true);
        prepared = SecondsOf(RunToEnd);
        native = SecondsOf([] {
            std::array<int32_t, 11> v{};
            NativeLoop(v);
            benchmark::DoNotOptimize(v);
        });
    }
    state.counters["prepared_vs_plain"] = plain / prepared;
    state.counters["prepared_vs_native"] = prepared / native;
    state.counters["plain_commands_per_second"] = static_cast<double>(COMMANDS) / plain;
    state.counters["prepared_commands_per_second"] = static_cast<double>(COMMANDS) / prepared;
}

// A jump over 10,000 labels to the last one, as unprepared scripts (map
// events) jump: each label's text is compared once, expanded only when it
// holds something an expansion could change.
constexpr int LABELS = 10000;

std::vector<EventCommand> LabelScript(bool withCodes)
{
    std::vector<EventCommand> list;
    list.push_back(Command(213, {}, 0));
    list.back().Strings = {withCodes ? "end\\v[0]" : "end"};
    for (int i = 0; i < LABELS; ++i) {
        list.push_back(Command(212, {}, 0));
        list.back().Strings = {(withCodes ? "label\\v[0]" : "label") + std::to_string(i)};
    }
    list.push_back(Command(212, {}, 0));
    list.back().Strings = {withCodes ? "end\\v[0]" : "end"};
    list.push_back(Command(-1, {}, 0));
    return list;
}

void BM_JumpOverLabels(benchmark::State& state)
{
    SetUpGame(false);
    CommonEventList[0].Commands = LabelScript(state.range(0) != 0);
    for (auto _ : state) RunToEnd();
    state.counters["labels_per_second"] =
        benchmark::Counter(static_cast<double>(LABELS) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_JumpOverLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommonEventPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CommonEventPrepared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NativeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrePassRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
