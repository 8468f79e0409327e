/*
 * Forks a child that runs the restart probe from a temporary folder. The arguments hold spaces, a
 * semicolon and a $(...) form. The probe restarts itself from "/" and then writes its arguments
 * and working directory to a file. The test checks that the same arguments and folder came back,
 * that no shell ran either embedded command, and that a Game.ini was written in the folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_env.h"

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RestartProcess, ComesBackWithTheSameArgumentsAndFolderAndNoShell)
{
    testsupport::TempFolder folder("restart");
    const std::string out = (folder.Path() / "probe.txt").string();
    const std::vector<std::string> args = {ZORV_RESTART_PROBE, "-f", "a b;touch x", "$(touch y)"};
    // The child only sets the environment, changes directory and execs. _exit keeps it from
    // running the parent's test cleanup; 126 means the chdir failed and 127 means the exec failed.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("ZORV_PROBE_OUT", out.c_str(), 1);
        ::unsetenv("ZORV_PROBE_RESTARTED");
        if (::chdir(folder.Path().c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit with status 0 means the probe got through its restart and wrote the file.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto lines = ReadLines(out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-f");
    EXPECT_EQ(lines[1], "a b;touch x");
    EXPECT_EQ(lines[2], "$(touch y)");
    // canonical resolves symbolic links, so a temporary folder reached through a link still
    // compares equal.
    EXPECT_EQ(std::filesystem::canonical(lines[3]), std::filesystem::canonical(folder.Path()));
    // If either argument had gone through a shell, a file named x or y would exist in the start
    // folder or in the restart folder "/".
    for (const char* name : {"x", "y"}) {
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / name));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/") / name));
    }
    // The restart writes the settings file with the start marker cleared.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Game.ini"));
}

} // namespace
