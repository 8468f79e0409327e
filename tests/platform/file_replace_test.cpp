// Writers inside a game folder whose author planted links and FIFOs: the
// bytes go where they are meant to or nowhere, never through a link, and
// nothing waits on a FIFO.
#include "platform/file_replace.h"
#include "platform/plain_file.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A path that cannot be opened yields an empty string, because
// the stream iterators then read nothing.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a temporary root holding a game folder and a sibling outside folder. The outside
// folder has a victim file whose content "precious" must survive every write made inside the game
// folder.
class PlantedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game_);
        fs::create_directories(outside_);
        std::ofstream(victim_, std::ios::binary) << "precious";
    }
    // Lists the game folder's names, without descending into subfolders, and sorts them so a whole
    // listing can be compared with a fixed vector whatever order the directory gives.
    std::vector<std::string> GameEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(game_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Declared before game_ and outside_ because members initialise in declaration order, and
    // those paths are built from root_'s path.
    testsupport::TempFolder root_{"planted"};
    fs::path game_ = root_.Path() / "game", outside_ = root_.Path() / "outside";
    fs::path victim_ = outside_ / "victim.txt";
};

TEST_F(PlantedFolder, ReplacingNeverWritesThroughALink)
{
    struct Case {
        const char* name;
        bool targetIsLink;
    };
    // Both cases plant a link to the victim at the name Game.ini.tmp. The second also makes the
    // target itself a link, so the replacement must leave a regular file at the target rather than
    // write through it.
    for (const Case& c : {Case{"the old temporary name is a link", false}, Case{"the target is a link", true}}) {
        SCOPED_TRACE(c.name);
        // Rebuilds the game folder each round so links from the previous case are gone.
        fs::remove_all(game_);
        fs::create_directories(game_);
        const fs::path target = game_ / "Game.ini";
        fs::create_symlink(victim_, game_ / "Game.ini.tmp");
        if (c.targetIsLink) fs::create_symlink(victim_, target);
        ASSERT_TRUE(platform::ReplaceFileContents(target.string(), "[Game]\r\n"));
        EXPECT_EQ(ReadAll(victim_), "precious");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadAll(target), "[Game]\r\n");
        // Exactly two entries remain, the target and the planted temporary name, so no other
        // temporary is left behind.
        EXPECT_EQ(GameEntries(), (std::vector<std::string>{"Game.ini", "Game.ini.tmp"}));
        // A second, atomic write over the now-regular target must also land in it and not in the
        // victim.
        ASSERT_TRUE(platform::WritePlainFileAtomic(target.string(), "second"));
        EXPECT_EQ(ReadAll(target), "second");
        EXPECT_EQ(ReadAll(victim_), "precious");
    }
}

TEST_F(PlantedFolder, TemporariesAreFreshFilesEachTime)
{
    const fs::path target = game_ / "shot.png";
    std::string first, second;
    // Both descriptors are open at the same time, yet the two names must differ and must both sit
    // in the target's own folder.
    int a = platform::CreateTemporaryBeside(target.string(), 0644, first);
    int b = platform::CreateTemporaryBeside(target.string(), 0644, second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), game_);
    ::close(a);
    ::close(b);
}

// The first append creates the log and the second adds to it. A link to an existing file, a
// dangling link and a FIFO are then each refused.
TEST_F(PlantedFolder, AppendsRefuseLinksAndFifos)
{
    const fs::path log = game_ / "Game_ErrorLog.txt";
    ASSERT_TRUE(platform::AppendToRegularFile(log.string(), "one\r\n"));
    ASSERT_TRUE(platform::AppendToRegularFile(log.string(), "two\r\n"));
    EXPECT_EQ(ReadAll(log), "one\r\ntwo\r\n");

    fs::remove(log);
    fs::create_symlink(victim_, log);
    EXPECT_FALSE(platform::AppendToRegularFile(log.string(), "x"));
    EXPECT_EQ(ReadAll(victim_), "precious");

    fs::remove(log);
    // Dangling link: following it would create planted.txt outside the game folder, which the
    // check below rules out.
    fs::create_symlink(outside_ / "planted.txt", log);
    EXPECT_FALSE(platform::AppendToRegularFile(log.string(), "x"));
    EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));

    fs::remove(log);
    // No process writes to this FIFO, so returning false here also shows the append did not block
    // waiting for a writer.
    ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    EXPECT_FALSE(platform::AppendToRegularFile(log.string(), "x"));
}

// Every open of a file a game folder names takes a regular file and never
// waits: a FIFO without a writer would hold a blocking open for ever, so
// the call returning at all is the check.
TEST_F(PlantedFolder, OpensTakeRegularFilesOnlyAndNeverWait)
{
    const fs::path plain = game_ / "plain.txt";
    std::ofstream(plain, std::ios::binary) << "[Game]";
    ASSERT_EQ(::mkfifo((game_ / "fifo").c_str(), 0644), 0);
    fs::create_directory(game_ / "folder");
    fs::create_symlink(plain, game_ / "inner-link");
    fs::create_symlink(victim_, game_ / "outer-link");
    fs::create_symlink(game_ / "fifo", game_ / "fifo-link");
    using platform::LinkRule;
    // Expected errno for each name and link rule. Non-regular files (a FIFO, a folder or a
    // followed link to a FIFO) give EINVAL. Under Refuse, any link gives ELOOP, even one pointing
    // inside the folder. A missing name gives ENOENT.
    const struct {
        const char* name;
        LinkRule links;
        int error; // 0: opens
    } cases[] = {
        {"plain.txt", LinkRule::Refuse, 0},      {"plain.txt", LinkRule::Follow, 0},
        {"fifo", LinkRule::Refuse, EINVAL},      {"fifo", LinkRule::Follow, EINVAL},
        {"fifo-link", LinkRule::Follow, EINVAL}, {"folder", LinkRule::Follow, EINVAL},
        {"inner-link", LinkRule::Follow, 0},     {"inner-link", LinkRule::Refuse, ELOOP},
        {"outer-link", LinkRule::Refuse, ELOOP}, {"missing", LinkRule::Follow, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == LinkRule::Follow ? " followed" : " not followed"));
        errno = 0;
        const int fd = platform::OpenRegularFile((game_ / c.name).string(), O_RDONLY, c.links);
        // Maps success to 0 so one comparison covers both outcomes. errno was cleared just before,
        // so a stale value cannot match by accident.
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
        if (fd < 0) continue;
        // Descriptors handed back must be in blocking mode and marked close-on-exec.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(fd);
    }
    errno = 0;
    // The fourth argument limits the size. plain.txt holds "[Game]", 6 bytes, which exceeds 5, so
    // the open fails with EFBIG.
    EXPECT_EQ(platform::OpenRegularFile(plain.string(), O_RDONLY, LinkRule::Follow, 5), -1);
    EXPECT_EQ(errno, EFBIG);

    EXPECT_FALSE(platform::ReadPlainFile((game_ / "fifo").string(), -1, LinkRule::Follow).has_value());
    EXPECT_FALSE(platform::ReadPlainFile((game_ / "outer-link").string(), -1, LinkRule::Refuse).has_value());
    // With a limit of 3 the read returns only the first three bytes instead of failing.
    EXPECT_EQ(platform::ReadPlainFile(plain.string(), 3, LinkRule::Refuse), (std::vector<uint8_t>{'[', 'G', 'a'}));
}

} // namespace

// Of the planted look-alikes, only the lowercase twelve-digit regular file is swept. The uppercase
// name, eleven digits, an empty base name, plain notes.tmp, and a link, a folder and a FIFO of the
// same shape all stay.
TEST_F(PlantedFolder, OnlyOurOwnStaleTemporariesAreSwept)
{
    const auto write = [](const fs::path& path) { std::ofstream(path, std::ios::binary) << "half"; };
    // What a killed writer leaves, and names that only look alike.
    write(game_ / "SaveData01.sav.0123456789ab.tmp");
    write(game_ / "x.bin_tmp.ffffffffffff.tmp");
    write(game_ / "SaveData01.sav.0123456789AB.tmp");
    write(game_ / "SaveData01.sav.0123456789a.tmp");
    write(game_ / ".0123456789ab.tmp");
    write(game_ / "notes.tmp");
    fs::create_symlink(victim_, game_ / "link.sav.0123456789ab.tmp");
    fs::create_directory(game_ / "dir.0123456789ab.tmp");
    ASSERT_EQ(::mkfifo((game_ / "fifo.0123456789ab.tmp").c_str(), 0644), 0);
    // A writer at work in another process holds its lock.
    std::string live;
    // This descriptor stays open until the close below. While it is open every sweep must skip the
    // file; after the close the last sweep removes it.
    const int held = platform::CreateTemporaryBeside((game_ / "SaveData02.sav").string(), 0644, live);
    ASSERT_GE(held, 0);
    // The same names behind a link to the folder stay.
    write(outside_ / "SaveData01.sav.0123456789ab.tmp");
    fs::create_directory_symlink(outside_, root_.Path() / "linked");

    // A folder reached through a symlink is not swept at all, so the copy outside survives and the
    // count is 0.
    EXPECT_EQ(platform::RemoveStaleTemporaries((root_.Path() / "linked").string()), 0);
    EXPECT_TRUE(fs::exists(outside_ / "SaveData01.sav.0123456789ab.tmp"));
    // With "_tmp" as the second argument and a trailing slash on the folder, exactly one file
    // goes: the x.bin_tmp name.
    EXPECT_EQ(platform::RemoveStaleTemporaries(game_.string() + "/", "_tmp"), 1);
    EXPECT_FALSE(fs::exists(game_ / "x.bin_tmp.ffffffffffff.tmp"));
    EXPECT_EQ(platform::RemoveStaleTemporaries(game_.string()), 1);
    EXPECT_EQ(GameEntries(), (std::vector<std::string>{".0123456789ab.tmp", "SaveData01.sav.0123456789AB.tmp",
                                                        "SaveData01.sav.0123456789a.tmp",
                                                        fs::path(live).filename().string(), "dir.0123456789ab.tmp",
                                                        "fifo.0123456789ab.tmp", "link.sav.0123456789ab.tmp",
                                                        "notes.tmp"}));
    EXPECT_EQ(ReadAll(victim_), "precious");
    ::close(held);
    EXPECT_EQ(platform::RemoveStaleTemporaries(game_.string()), 1);
    EXPECT_FALSE(fs::exists(live));
}
