#pragma once
// Runs a program of the build the way a user would, but straight through
// posix_spawn: arguments reach it as they are, with no shell to quote for.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace testsupport {

struct ToolRun {
    int status = -1; // exit code, or -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, 0 when it exited
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of all its threads
    bool stopped = false;  // sent SIGTERM after `stopAfterCpuSeconds`
    bool killed = false;   // still running at `killAfterSeconds`, killed
    std::string out;
    std::string err;
    long peakRssKb = -1; // the program's peak resident memory (getrusage of the child)
    // The test's own resident memory when it started the program: the
    // kernel counts it in the program's peak, so a peak below it says
    // only that the program stayed below it.
    long inheritedRssKb = 0;
};

struct ToolOptions {
    std::string input;           // standard input
    bool stderrIntoOut = false;  // both streams into `out`, in the order written
    // > 0: SIGTERM once the program has used this much processor time, as a
    // user ending it would. Counted in work, not on the clock, so that the
    // same run does the same work on a busy machine; a program that waits
    // for nothing is left to `killAfterSeconds`.
    double stopAfterCpuSeconds = 0;
    double killAfterSeconds = 0; // > 0: SIGKILL then, so a hang fails a test instead of stalling it
    std::filesystem::path workingDirectory;  // the test's own when empty
    // Changes to the test's environment: "NAME=value" sets, "NAME" removes.
    std::vector<std::string> environment;
};

// A program started in the background, for tests that act on it while it
// runs. Its streams go to files; a program still running when the object
// dies is killed and reaped, so a failing test leaves nothing behind.
class BackgroundProgram {
public:
    BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ToolOptions& options = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }
    // True once it has ended (looks without waiting).
    bool Ended();
    void Signal(int number);
    // Waits for the end; at `killAfterSeconds` (> 0) of this wait it is
    // killed, so a hang fails the test instead of stalling it. Applies
    // the options' stopAfterCpuSeconds too, counted from the start.
    ToolRun Wait(double killAfterSeconds = 0);
    // What it has written so far.
    std::string Out() const;
    std::string Err() const;

private:
    bool Reap(int flags);

    ToolOptions options_;
    TempFolder streams_{"run"};
    int pid_ = -1;
    int waitStatus_ = 0;
    bool reaped_ = false;
    long peakRssKb_ = -1;
    long inheritedRssKb_ = 0;
    double cpuSeconds_ = 0;
    double startSeconds_ = 0;
};

ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ToolOptions& options = {});

std::filesystem::path ZorvtoolPath();
std::filesystem::path PlayerPath();
ToolRun RunZorvtool(const std::vector<std::string>& args, const ToolOptions& options = {});
// Standard error folded into `out`, as a user at a terminal reads it.
ToolRun RunZorvtoolMerged(const std::vector<std::string>& args);
ToolRun RunZorvtoolMergedIn(const std::filesystem::path& workingDirectory, const std::vector<std::string>& args);

} // namespace testsupport
