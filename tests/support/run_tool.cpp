#include "tests/support/run_tool.h"

#include "tests/support/test_env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ToolOptions& options)
{
    // Files rather than pipes: nothing to pump, and no deadlock when the
    // program writes more than a pipe holds.
    TempFolder streams("run");
    const auto in = streams.Path() / "in", out = streams.Path() / "out", err = streams.Path() / "err";
    std::ofstream(in, std::ios::binary) << options.input;

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.stderrIntoOut)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    ToolRun run;
    pid_t pid = 0;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        struct rusage usage {};
        const bool timed = options.stopAfterSeconds > 0 || options.killAfterSeconds > 0;
        for (;;) {
            pid_t done = wait4(pid, &status, timed ? WNOHANG : 0, &usage);
            if (done == pid) break;
            if (done < 0) {
                status = -1;
                break;
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (options.stopAfterSeconds > 0 && !run.stopped && elapsed >= options.stopAfterSeconds) {
                run.stopped = true;
                ::kill(pid, SIGTERM);
            }
            if (options.killAfterSeconds > 0 && !run.killed && elapsed >= options.killAfterSeconds) {
                run.killed = true;
                ::kill(pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.peakRssKb = usage.ru_maxrss;
        if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (status != -1 && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(out);
    if (!options.stderrIntoOut) run.err = ReadAll(err);
    return run;
}

std::filesystem::path ZorvtoolPath() { return BinaryDir() / "tools" / "zorvtool"; }
std::filesystem::path PlayerPath() { return BinaryDir() / "zorv-player"; }

ToolRun RunZorvtool(const std::vector<std::string>& args, const ToolOptions& options)
{
    return RunProgram(ZorvtoolPath(), args, options);
}

ToolRun RunZorvtoolMerged(const std::vector<std::string>& args) { return RunZorvtoolMergedIn({}, args); }

ToolRun RunZorvtoolMergedIn(const std::filesystem::path& workingDirectory, const std::vector<std::string>& args)
{
    ToolOptions options;
    options.stderrIntoOut = true;
    options.workingDirectory = workingDirectory;
    return RunZorvtool(args, options);
}

} // namespace testsupport
