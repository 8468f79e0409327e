#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Process-level services for code above the seam, which may not call
// getenv or exit directly.
std::optional<std::string> GetEnvironmentVariable(const char* name);
[[noreturn]] void ExitProcess(int status);

// In-process drivers (tests, zorvtool run) catch the end of a run instead
// of losing their own process: while an interceptor is set, ExitProcess
// calls it with the status, and it must not return (it throws).
void SetExitInterceptor(std::function<void(int)> interceptor);

// The process's working directory. Start-up moves it to the game folder so
// that the game's relative paths name the game's files.
bool SetCurrentDirectory(const std::string& path);

// Starts this executable again in `directory` with exactly `argv` (argv[0]
// included), replacing the process. Never goes through a shell; every
// open file is closed on the exec. Returns only on failure.
bool ExecuteSelf(const std::string& directory, const std::vector<std::string>& argv);

// Opens a file with the program the desktop associates with it:
// posix_spawnp of "xdg-open" with the path as its only argument, never a
// shell; the child is reaped in the background. False when the spawn
// fails. Headless runs only record the argument vector.
bool OpenWithDesktop(const std::string& path);
// For tests: the argument vectors recorded so far; taking them empties
// the record.
std::vector<std::vector<std::string>> TakeDesktopOpenRequests();
// This process's resident set in MiB (VmRSS of /proc/self/status), -1 when
// the figure cannot be read. Opens no other process.
int GetProcessMemoryMb();
// Tests point the reader at a fake /proc ("" restores the real one).
void SetProcRootForTesting(const std::string& root);

} // namespace platform
