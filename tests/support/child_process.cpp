/*
 * Forks a child to run the body and exit with its result; the parent reaps it through wait4 for
 * the exit code and peak memory, and a failed fork or wait leaves both fields at -1.
 */
#include "tests/support/child_process.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildRun RunInChild(const std::function<int()>& body)
{
    // Flushes first so output still buffered is not written by both processes.
    std::fflush(nullptr);
    ChildRun run;
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        int result = body();
        std::fflush(nullptr);
        ::_exit(result & 0xFF);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.peakRssKb = usage.ru_maxrss;
    return run;
}

} // namespace testsupport
