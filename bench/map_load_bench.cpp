// Loading a map of 80,000 events stored in falling id order against the
// same map in rising order: the load sorts events by id, and the falling
// order must not make it quadratic (the target is less than 3 times the
// rising time).
#include <benchmark/benchmark.h>

#include "bench/bench_timing.h"
#include "data/data_read_buffer.h"
#include "data/map_data.h"
#include "platform/headless.h"
#include "tools/gamekit/data_files.h"

namespace {

std::vector<uint8_t> MapWithEvents(int count, bool falling)
{
    MapData map;
    map.Header.Width = 20;
    map.Header.Height = 15;
    map.Reset();
    map.Events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        MapEvent e;
        e.Id = falling ? count - i : i + 1;
        e.Name = "ev" + std::to_string(e.Id);
        e.X = i % 20;
        e.Y = i % 15;
        map.Events.push_back(std::move(e));
    }
    return gamekit::WriteMapFile(map);
}

double LoadSeconds(const std::vector<uint8_t>& bytes, benchmark::State& state)
{
    DataReadBuffer in;
    in.LoadBytes(bytes);
    MapData map;
    bool ok = false;
    const double seconds = bench::ThreadCpuSeconds([&] { ok = map.LoadFromImage(in, "bench.mps", "bench.mps"); });
    if (!ok) state.SkipWithError("the map does not load");
    return seconds;
}

void BM_MapLoadEventOrder(benchmark::State& state)
{
    platform::SetHeadless(true);
    const int count = static_cast<int>(state.range(0));
    const auto rising = MapWithEvents(count, false);
    const auto falling = MapWithEvents(count, true);
    double risingSeconds = 0, fallingSeconds = 0;
    for (auto _ : state) {
        risingSeconds += LoadSeconds(rising, state);
        fallingSeconds += LoadSeconds(falling, state);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(falling.size()) / 1e6;
    state.counters["rising_ms"] = risingSeconds / n * 1e3;
    state.counters["falling_ms"] = fallingSeconds / n * 1e3;
    state.counters["falling/rising"] = fallingSeconds / risingSeconds;
}
BENCHMARK(BM_MapLoadEventOrder)->Arg(20000)->Arg(80000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
