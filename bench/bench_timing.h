#pragma once
// CPU clocks for the benchmarks. A thread's CPU time keeps a figure steady
// on a busy machine; the process's adds the threads a library runs for us
// (a software rasteriser's workers), which belong in a figure too.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>

#include <benchmark/benchmark.h>

namespace bench {

inline double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double ThreadCpuSeconds() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }
inline double ProcessCpuSeconds() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The thread CPU time `run` takes.
inline double ThreadCpuSeconds(const std::function<void()>& run)
{
    const double start = ThreadCpuSeconds();
    run();
    return ThreadCpuSeconds() - start;
}

// The frame figures of a drawing benchmark: frames a second, and the CPU
// time of the process and of the main thread per frame since the starts.
struct FrameClock {
    double processStart = ProcessCpuSeconds();
    double threadStart = ThreadCpuSeconds();

    void Report(benchmark::State& state) const
    {
        const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - processStart) / frames * 1e3;
        state.counters["main_thread_cpu_ms"] = (ThreadCpuSeconds() - threadStart) / frames * 1e3;
    }
};

} // namespace bench
