#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs zorvtool with `input` on stdin, straight from files (no shell).
ToolRun RunText(const std::vector<std::string>& args, const std::string& input)
{
    static testsupport::TempFolder folder("textcmd");
    const fs::path in = folder.Path() / "in", out = folder.Path() / "out";
    std::ofstream(in, std::ios::binary) << input;
    const std::string tool = (testsupport::BinaryDir() / "tools" / "zorvtool").string();
    std::vector<std::string> words = {tool, "text"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    int status = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream result(out, std::ios::binary);
    run.out.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    return run;
}

TEST(TextCommand, Conv)
{
    struct Case {
        std::string from, to, input, output;
    };
    const std::vector<Case> cases = {
        {"932", "utf8", "\x82\xA0", "\xE3\x81\x82"},
        {"932", "utf8", "\x95\x5C", "\xE8\xA1\xA8"},
        {"932", "utf8", "\x81\x60", "\xEF\xBD\x9E"},
        {"932", "utf8", "\x81\x20", "\xE3\x83\xBB\x20"},
        {"932", "utf8", "\x81", "\xE3\x83\xBB"},
        {"1252", "utf8", "\x80", "\xE2\x82\xAC"},
        {"1252", "utf8", "\x81", "\xC2\x81"},
        {"949", "utf8", "\xB0\xA1", "\xEA\xB0\x80"},
        {"949", "utf8", "\x80", "\x3F"},
        {"936", "utf8", "\xC4\xE3", "\xE4\xBD\xA0"},
        {"950", "utf8", "\xA4\xA4", "\xE4\xB8\xAD"},
        {"utf8", "1252", "\xC4\x80", "\x3F"},
        {"utf8", "1252", "\xC2\x81", "\x81"},
        {"utf8", "932", "\xEF\xBD\x9E", "\x81\x60"},
        {"932", "949", "\x82\xA0", "\xAA\xA2"},  // code page to code page through UTF-8
    };
    for (const auto& c : cases) {
        ToolRun run = RunText({"conv", c.from, c.to}, c.input);
        EXPECT_EQ(run.status, 0) << c.from << "->" << c.to;
        EXPECT_EQ(run.out, c.output) << c.from << "->" << c.to << " " << c.input;
    }
}

TEST(TextCommand, UrlBase64AndBadArguments)
{
    EXPECT_EQ(RunText({"url"}, "a b&c=d\xFF").out, "a+b&c=d%FF");
    EXPECT_EQ(RunText({"base64"}, "abcd").out, "YWJjZA==");
    EXPECT_EQ(RunText({"conv", "sjis", "utf8"}, "x").status, 2);
    EXPECT_EQ(RunText({"conv", "932"}, "x").status, 2);
    EXPECT_EQ(RunText({}, "").status, 2);
}

} // namespace
