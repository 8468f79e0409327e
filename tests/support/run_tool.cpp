/*
 * Spawns a program with posix_spawn, its standard streams redirected to files in a temporary
 * folder owned by the object, and then blocks or polls until the program ends. BackgroundProgram
 * holds the child's pid. Once Reap collects the child, it also holds the wait status, peak memory
 * and processor time, and the reaped_ flag keeps later calls from waiting on that pid again. Wait
 * turns these values and the captured files into a ToolRun. RunProgram and the zorvtool helpers
 * are one-shot wrappers that construct, wait and return.
 */
#include "tests/support/run_tool.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's own environment, the base that ChildEnvironment copies.
extern char** environ;

namespace testsupport {
namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Monotonic seconds, used only as differences (start times and deadlines), so clock changes do not
// move them.
double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The test's environment with the options' changes applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) out.emplace_back(*e);
    // Each change first removes every entry with exactly that name, matching "NAME=", so removing
    // "DISPLAY" keeps "DISPLAYX=1". A change holding '=' is then appended, so "LANG=C" replaces
    // any LANG.
    for (const auto& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(out, [&](const std::string& entry) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
        });
        if (change.find('=') != std::string::npos) out.push_back(change);
    }
    return out;
}

// The processor time a running process has used so far, all its threads.
double CpuSecondsOf(pid_t pid)
{
    // Reading the stat file of a process that is already gone yields an empty text, and then the
    // result is 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The command name in parentheses may hold spaces: fields count from
    // its closing parenthesis, where the third one is the state.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Counting starts at 3 for the first field after the parenthesis. Fields 14 and 15 are user
    // and system time in clock ticks; for example, 180 and 70 at 100 ticks a second give 2.5
    // seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// For example, 2 s and 250000 µs give 2.25.
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The spawned program starts in this process's memory, and the kernel
// keeps the highest resident size of that memory as the program's peak
// too. Resetting it first leaves only what this process holds now,
// which is returned.
long ResetOwnPeakRssKb()
{
    // Writing 5 to clear_refs resets VmHWM to the current resident size. The line reads like
    // "VmHWM:   12345 kB", and stol skips the spaces and stops at the unit.
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Pointers into each string's own buffer, null-terminated as argv and envp must be; the strings
// must stay alive and unchanged until the spawn.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (auto& word : words) out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                     const ToolOptions& options)
    : options_(options)
{
    // Files rather than pipes: nothing to pump, and no deadlock when the
    // program writes more than a pipe holds.
    const auto in = streams_.Path() / "in", out = streams_.Path() / "out", err = streams_.Path() / "err";
    // The whole input is in the file before the child starts, and the child reads end of file
    // after it.
    std::ofstream(in, std::ios::binary) << options.input;

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> environment = ChildEnvironment(options.environment);
    std::vector<char*> argv = Pointers(words), envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child, in the order added, so the parent's own descriptors stay as
    // they are.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2 makes descriptor 2 share descriptor 1's open file and offset, which is what keeps the
    // two streams in write order.
    if (options.stderrIntoOut)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A glibc extension; it runs after the opens above, so the stream paths are resolved before
    // the directory changes.
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // Both values are taken just before the spawn, so ToolRun's seconds count from here.
    inheritedRssKb_ = ResetOwnPeakRssKb();
    startSeconds_ = SecondsNow();
    pid_t pid = 0;
    // posix_spawn does no PATH search, unlike posix_spawnp, so the program must be a path to the
    // file. On failure pid_ stays -1, Started() is false, and Wait returns status -1.
    if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram()
{
    // There is nothing to do for a program that never started or was already reaped. Otherwise
    // SIGKILL and a blocking reap leave neither a running process nor a zombie.
    if (!Started() || reaped_) return;
    ::kill(pid_, SIGKILL);
    Reap(0);
}

// With WNOHANG this returns false while the child still runs. Once it has collected the child, it
// keeps the results and returns true on every later call.
bool BackgroundProgram::Reap(int flags)
{
    if (reaped_) return true;
    struct rusage usage {};
    int status = 0;
    const pid_t done = wait4(pid_, &status, flags, &usage);
    if (done == 0) return false;
    reaped_ = true;
    // Any return other than the pid marks the status unknown, so Wait reports neither an exit code
    // nor a signal.
    waitStatus_ = done == pid_ ? status : -1;
    // ru_maxrss is in kilobytes on Linux and includes what the child started with (see
    // inheritedRssKb).
    peakRssKb_ = usage.ru_maxrss;
    cpuSeconds_ = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return true;
}

// Not started counts as ended, so polling loops stop at once.
bool BackgroundProgram::Ended() { return !Started() || Reap(WNOHANG); }

void BackgroundProgram::Signal(int number)
{
    // After reaping, the pid may belong to another process, so no signal is sent then.
    if (Started() && !reaped_) ::kill(pid_, number);
}

ToolRun BackgroundProgram::Wait(double killAfterSeconds)
{
    ToolRun run;
    const double waitStart = SecondsNow();
    const bool timed = killAfterSeconds > 0 || options_.stopAfterCpuSeconds > 0 || options_.killAfterSeconds > 0;
    // With no limit, this blocks until the end; the loop below then finds the child reaped at
    // once.
    if (Started() && !timed) Reap(0);
    while (Started() && !Reap(WNOHANG)) {
        const double now = SecondsNow();
        // SIGTERM is sent only once. A program that keeps running after it is left to the kill
        // deadlines.
        if (options_.stopAfterCpuSeconds > 0 && !run.stopped && CpuSecondsOf(pid_) >= options_.stopAfterCpuSeconds) {
            run.stopped = true;
            ::kill(pid_, SIGTERM);
        }
        // killAt counts from the spawn and waitKillAt from this call; 0 means none, and the
        // earlier one wins. For example, options' 30 s and an argument of 10 s given 5 s after the
        // spawn kill at 15 s.
        const double killAt = options_.killAfterSeconds > 0 ? startSeconds_ + options_.killAfterSeconds : 0;
        const double waitKillAt = killAfterSeconds > 0 ? waitStart + killAfterSeconds : 0;
        if (!run.killed && ((killAt > 0 && now >= killAt) || (waitKillAt > 0 && now >= waitKillAt))) {
            run.killed = true;
            ::kill(pid_, SIGKILL);
        }
        // Deadlines and the reported seconds run up to about 10 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = SecondsNow() - startSeconds_;
    run.peakRssKb = peakRssKb_;
    run.cpuSeconds = cpuSeconds_;
    run.inheritedRssKb = inheritedRssKb_;
    // WIFEXITED and WIFSIGNALED exclude each other, so at most one of status and signal is set.
    if (Started() && waitStatus_ != -1 && WIFEXITED(waitStatus_)) run.status = WEXITSTATUS(waitStatus_);
    if (Started() && waitStatus_ != -1 && WIFSIGNALED(waitStatus_)) run.signal = WTERMSIG(waitStatus_);
    // The output is read from the files after the end, so it is complete.
    run.out = Out();
    if (!options_.stderrIntoOut) run.err = Err();
    return run;
}

std::string BackgroundProgram::Out() const { return ReadAll(streams_.Path() / "out"); }
std::string BackgroundProgram::Err() const { return ReadAll(streams_.Path() / "err"); }

// The object and its stream files go away on return, after Wait has read them.
ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ToolOptions& options)
{
    BackgroundProgram running(program, args, options);
    return running.Wait();
}

// Both paths are inside the build tree, so tests run the binaries just built.
std::filesystem::path ZorvtoolPath() { return BinaryDir() / "tools" / "zorvtool"; }
std::filesystem::path PlayerPath() { return BinaryDir() / "zorv-player"; }

ToolRun RunZorvtool(const std::vector<std::string>& args, const ToolOptions& options)
{
    return RunProgram(ZorvtoolPath(), args, options);
}

// An empty working directory keeps the test's own.
ToolRun RunZorvtoolMerged(const std::vector<std::string>& args) { return RunZorvtoolMergedIn({}, args); }

ToolRun RunZorvtoolMergedIn(const std::filesystem::path& workingDirectory, const std::vector<std::string>& args)
{
    ToolOptions options;
    options.stderrIntoOut = true;
    options.workingDirectory = workingDirectory;
    return RunZorvtool(args, options);
}

} // namespace testsupport
