#pragma once
// CPU clocks for the benchmarks. A thread's CPU time keeps a figure steady
// on a busy machine; the process's adds the threads a library runs for us
// (a software rasteriser's workers), which belong in a figure too.
#include <ctime>
#include <functional>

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

} // namespace bench
