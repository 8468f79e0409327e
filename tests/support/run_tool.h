#pragma once
// Runs a program of the build the way a user would, but straight through
// posix_spawn: arguments reach it as they are, with no shell to quote for.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
    int status = -1; // exit code, or -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, 0 when it exited
    double seconds = 0;
    bool stopped = false; // sent SIGTERM after `stopAfterSeconds`
    bool killed = false;  // still running at `killAfterSeconds`, killed
    std::string out;
    std::string err;
    long peakRssKb = -1; // the program's peak resident memory (getrusage of the child)
};

struct ToolOptions {
    std::string input;           // standard input
    bool stderrIntoOut = false;  // both streams into `out`, in the order written
    double stopAfterSeconds = 0; // > 0: SIGTERM then, as a user ending it would
    double killAfterSeconds = 0; // > 0: SIGKILL then, so a hang fails a test instead of stalling it
    std::filesystem::path workingDirectory;  // the test's own when empty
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
