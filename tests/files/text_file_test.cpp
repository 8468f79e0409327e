/*
 * Tests WriteTextFile, which writes text with each LF turned into CRLF under the exe folder by way
 * of a ".tmp" file renamed into place. FailingSeam, installed with ScopedFileSeam, makes one of
 * open, write, sync, close or rename fail with ENOSPC. Each failure must return false, keep the
 * old file's bytes, leave no ".tmp" file and log one message. The fixture points the exe folder at
 * a temporary folder and clears the log, so LogLines holds only the test's own messages.
 */
#include "platform/file_seam.h"
#include "files/path_utilities.h"
#include "files/text_file.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fails one kind of call, as a full disk or a revoked permission would.
class FailingSeam : public platform::FileSeam {
public:
    enum class Step { Open, Write, Sync, Close, Rename };
    explicit FailingSeam(Step step) : step_(step) {}
    int Open(const char* path, int flags, mode_t mode) override
    {
        return step_ == Step::Open ? Fail() : FileSeam::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        return step_ == Step::Write ? Fail() : FileSeam::Write(fd, data, size);
    }
    int Sync(int fd) override { return step_ == Step::Sync ? Fail() : FileSeam::Sync(fd); }
    int Close(int fd) override
    {
        // The real close runs first, so the descriptor is released even when failure is then
        // reported.
        int result = FileSeam::Close(fd);
        return step_ == Step::Close ? Fail() : result;
    }
    int Rename(const char* from, const char* to) override
    {
        return step_ == Step::Rename ? Fail() : FileSeam::Rename(from, to);
    }

private:
    int Fail()
    {
        // Every failed step reports the same errno, as a full disk would.
        errno = ENOSPC;
        return -1;
    }
    Step step_;
};

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetExeFolderUtf8();
        SetExeFolder(game_.Str());
        platform::SetHeadless(true);
        platform::ClearLog();
    }
    void TearDown() override
    {
        SetExeFolder(saved_);
        // Program state is reset after each test, since some tests change MessageLanguage.
        ResetGameState(ResetScope::Program);
    }
    testsupport::TempFolder game_{"textfile"};
    std::string saved_;
};

TEST_F(TextFileTest, ToCrLf)
{
    EXPECT_EQ(ToCrLf("a\nb"), "a\r\nb");
    // An existing CR is not looked at: each '\n' gains a '\r', so "\r\n" becomes "\r\r\n".
    EXPECT_EQ(ToCrLf("a\r\nb\n\n"), "a\r\r\nb\r\n\r\n");
    EXPECT_EQ(ToCrLf(""), "");
}

TEST_F(TextFileTest, WritesWithCrLfInTheGameFolder)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb", "a\r\nb"},
        {"", ""},
        {"\xE3\x81\x82\n", "\xE3\x81\x82\r\n"},
    };
    for (const auto& [text, bytes] : cases) {
        ASSERT_TRUE(WriteTextFile(text.c_str(), "DebugLog.txt"));
        EXPECT_EQ(ReadFile(game_.Path() / "DebugLog.txt"), bytes);
    }
    EXPECT_FALSE(fs::exists(game_.Path() / "DebugLog.txt.tmp"));
    EXPECT_TRUE(platform::LogLines().empty());
}

TEST_F(TextFileTest, OpenFailureShowsWritingError)
{
    // The expected message text depends on the language, so it is fixed here.
    MessageLanguage = 1;
    FailingSeam seam(FailingSeam::Step::Open);
    platform::ScopedFileSeam scoped(seam);
    EXPECT_FALSE(WriteTextFile("x", "DebugLog.txt"));
    auto lines = platform::LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Writing Error] Unable to write to DebugLog.txt\r\nPlease check access permissions.");
}

TEST_F(TextFileTest, AnyLaterFailureKeepsTheOldFile)
{
    const std::string old = "old log\r\n";
    std::ofstream(game_.Path() / "DebugLog.txt", std::ios::binary) << old;
    // Each step after open is failed in turn against the same old file; the log is cleared per
    // step, so each count is that step's own.
    for (auto step : {FailingSeam::Step::Write, FailingSeam::Step::Sync, FailingSeam::Step::Close,
                      FailingSeam::Step::Rename}) {
        platform::ClearLog();
        FailingSeam seam(step);
        platform::ScopedFileSeam scoped(seam);
        EXPECT_FALSE(WriteTextFile("new text", "DebugLog.txt")) << static_cast<int>(step);
        EXPECT_EQ(ReadFile(game_.Path() / "DebugLog.txt"), old) << static_cast<int>(step);
        EXPECT_FALSE(fs::exists(game_.Path() / "DebugLog.txt.tmp")) << static_cast<int>(step);
        EXPECT_EQ(platform::LogLines().size(), 1u) << static_cast<int>(step);
    }
}

} // namespace
