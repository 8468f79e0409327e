/*
 * Provides process-level services: environment lookup, exit with an optional interceptor, changing
 * directory, re-executing the same binary, spawning the desktop opener and reading resident
 * memory. Two function-local statics hold the exit interceptor and the proc root, so tests can
 * replace them. A mutex guards the list of desktop-open requests, which OpenWithDesktop appends to
 * and TakeDesktopOpenRequests drains.
 */
#include "platform/process.h"

#include "platform/headless.h"
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <cerrno>
#include <mutex>
#include <utility>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {
// Built on first use, so it can be reached from any static initialiser.
std::function<void(int)>& Interceptor()
{
    static std::function<void(int)> interceptor;
    return interceptor;
}
std::string& ProcRoot()
{
    static std::string root = "/proc";
    return root;
}
} // namespace

std::optional<std::string> GetEnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void ExitProcess(int status)
{
    // Flushed here because an interceptor that throws never reaches std::exit and its own
    // flushing.
    std::fflush(stdout);
    std::fflush(stderr);
    if (Interceptor()) Interceptor()(status);
    std::exit(status);
}

void SetExitInterceptor(std::function<void(int)> interceptor) { Interceptor() = std::move(interceptor); }

bool SetCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

bool ExecuteSelf(const std::string& directory, const std::vector<std::string>& argv)
{
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers stay valid because argv outlives the exec call; execv does not write through
    // them.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    // A failing chdir returns before anything is marked or executed, so the process carries on
    // unchanged.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) return false;
    // Files opened anywhere in the program must not leak into the new run.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv("/proc/self/exe", args.data());
    // Reached only when execv fails; the descriptors are then marked close-on-exec but still open
    // here.
    return false;
}

int GetProcessMemoryMb()
{
    std::ifstream status(ProcRoot() + "/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line reads like "VmRSS:   12345 kB"; the six-character tag is cut off before the
        // number and unit are parsed.
        if (!line.starts_with("VmRSS:")) continue;
        std::istringstream fields(line.substr(6));
        long long kib = -1;
        std::string unit;
        if (!(fields >> kib >> unit) || kib < 0 || unit != "kB") return -1;
        // Shifting by 10 divides by 1024, rounding down: 12345 kB gives 12 MiB.
        return static_cast<int>(kib >> 10);
    }
    // No VmRSS line, or a file that cannot be opened, gives -1.
    return -1;
}

void SetProcRootForTesting(const std::string& root) { ProcRoot() = root.empty() ? "/proc" : root; }

} // namespace platform

extern char** environ;

namespace platform {
namespace {
std::mutex desktopOpenMutex;
std::vector<std::vector<std::string>> desktopOpenRequests;
} // namespace

bool OpenWithDesktop(const std::string& path)
{
    std::vector<std::string> args{"xdg-open", path};
    {
        std::lock_guard<std::mutex> lock(desktopOpenMutex);
        // Recorded before the headless check and before spawning, so tests see every request, even
        // one whose spawn fails.
        desktopOpenRequests.push_back(args);
    }
    if (IsHeadless()) return true;
    std::vector<char*> argv;
    // argv points into args, which stays alive across the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        LogLine("platform: xdg-open could not be started");
        return false;
    }
    // The opener may take its time; a waiter of its own keeps it from
    // lingering as a zombie without stalling the game.
    std::thread([pid] {
        int status = 0;
        // Retries only when a signal interrupts the wait; any other error ends the waiter.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::vector<std::vector<std::string>> TakeDesktopOpenRequests()
{
    std::lock_guard<std::mutex> lock(desktopOpenMutex);
    // Swaps in an empty list under the lock, so each request is handed out once.
    return std::exchange(desktopOpenRequests, {});
}

} // namespace platform
