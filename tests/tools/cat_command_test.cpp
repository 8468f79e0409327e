#include "files/archive/archive_key_settings.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using gamekit::ArchiveItem;

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Paths come from the test's own temporary folders; quoted for the shell
// that popen uses.
ToolRun Cat(const testsupport::TempFolder& game, const std::string& path)
{
    std::string cmd = (testsupport::BinaryDir() / "tools" / "zorvtool").string() + " cat --game '" + game.Str() +
                      "' '" + path + "' 2>/dev/null";
    ToolRun r{0, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, {}};
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

} // namespace

TEST(CatCommand, ReadsDataPathsThroughTheFileLayer)
{
    testsupport::TempFolder game("cat");
    gamekit::WriteFileBytes(game.Path() / "data" / "basicdata" / "game.dat", Bytes("plain game"));
    EXPECT_EQ(Cat(game, "Data\\BasicData\\GAME.DAT").out, "plain game");
    ToolRun missing = Cat(game, "Data/../../x");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.out, "");

    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(game.Path() / "DATA.ZORV",
                            gamekit::WriteArchive({ArchiveItem::Folder("BasicData", {ArchiveItem::File("Game.dat", Bytes("packed"))})},
                                                  options));
    EXPECT_EQ(Cat(game, "data/basicdata/game.dat").out, "packed");
    gamekit::WriteFileBytes(game.Path() / "data" / "basicdata" / "Only.dat", Bytes("disk"));
    EXPECT_EQ(Cat(game, "Data/BasicData/only.dat").out, "disk");
}
