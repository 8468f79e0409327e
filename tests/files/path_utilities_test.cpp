#include "files/path_utilities.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string CurrentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

TEST(PathUtilities, IsSafeRelativePath)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a/b.txt", true},  {"a..b", false}, {"..", false},  {"..x", true},    {"../x", false},
        {"C:x", false},     {"a%b", false},  {"//x", false}, {"/x", false},    {"\\x", false},
        {"x//y", true},     {".\\x", false}, {"\\\\x", false}, {"a/./b", false}, {"a/..\\b", false},
        {"Save/SaveData01.sav", true}, {"...", false}, {"", true},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(IsSafeRelativePath(path), safe) << path;
}

// Asset names refuse only what could leave the data folder: names with
// '%' or ".." inside a component are ordinary file names.
TEST(PathUtilities, IsSafeAssetName)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.png", true},       {"100%.png", true},    {"a..b.png", true},   {"...", true},
        {"Sub\\A.PNG", true},  {"x//y.png", true},    {"", true},           {"../Game.ini", false},
        {"..", false},         {"a/../../x.png", false}, {"a\\..\\b", false}, {"sub/..", false},
        {"/etc/hostname", false}, {"\\x.png", false}, {"C:x.png", false},   {"a/b:c", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeAssetName(name), safe) << name;
}

TEST(PathUtilities, MakeDirectoriesForPath)
{
    struct Case {
        std::string path, result;
        std::vector<std::string> made;    // folders that must exist afterwards
        std::vector<std::string> notMade; // entries that must not exist
    };
    const std::vector<Case> cases = {
        {"Save/SaveData", "SaveData", {"Save"}, {"Save/SaveData"}},
        {"a\\b\\c.txt", "c.txt", {"a", "a/b"}, {"a/b/c.txt"}},
        {"x/../y/z.txt", "z.txt", {"x", "x/y"}, {"y"}},
        {"d/", "", {"d"}, {}},
        {"p/q/", "", {"p", "p/q"}, {}},
        {"plain.txt", "plain.txt", {}, {"plain.txt"}},
        {"a", "a", {}, {}},
        {"/", "/", {}, {}},                          // shorter than two bytes: unchanged
        {"m..../n.txt", "n.txt", {"m"}, {"m.."}},    // four dots vanish
        {"k.../n.txt", "n.txt", {"k."}, {}},         // three dots leave one
    };
    const std::string cwd = CurrentDirectory();
    for (const auto& c : cases) {
        testsupport::TempFolder base("mkdirs");
        EXPECT_EQ(MakeDirectoriesForPath(c.path, base.Str()), c.result) << c.path;
        for (const auto& folder : c.made) EXPECT_TRUE(fs::is_directory(base.Path() / folder)) << c.path << ": " << folder;
        for (const auto& entry : c.notMade) EXPECT_FALSE(fs::exists(base.Path() / entry)) << c.path << ": " << entry;
    }
    EXPECT_EQ(CurrentDirectory(), cwd);
}

TEST(PathUtilities, MakeDirectoriesReusesFoldersAndStopsAtFilesAndLinks)
{
    testsupport::TempFolder base("mkdirs");
    testsupport::TempFolder outside("outside");
    fs::create_directory(base.Path() / "save");
    std::ofstream(base.Path() / "file").put('x');
    fs::create_directory_symlink(outside.Path(), base.Path() / "out");

    EXPECT_EQ(MakeDirectoriesForPath("Save/x/y.sav", base.Str()), "y.sav");
    EXPECT_TRUE(fs::is_directory(base.Path() / "save/x"));
    EXPECT_FALSE(fs::exists(base.Path() / "Save"));

    EXPECT_EQ(MakeDirectoriesForPath("file/sub/z.txt", base.Str()), "z.txt");
    EXPECT_TRUE(fs::is_regular_file(base.Path() / "file"));

    EXPECT_EQ(MakeDirectoriesForPath("out/evil/z.txt", base.Str()), "z.txt");
    EXPECT_TRUE(fs::is_empty(outside.Path()));

    // A doubled separator in the base is collapsed, not an error.
    EXPECT_EQ(MakeDirectoriesForPath("w/v.txt", base.Path().string() + "//"), "v.txt");
    EXPECT_TRUE(fs::is_directory(base.Path() / "w"));
}

TEST(PathUtilities, ExeFolderForms)
{
    const std::string saved = GetExeFolderUtf8();
    EXPECT_EQ(saved.back(), '/');
    SetExeFolder("/games/\xE3\x81\x82");
    EXPECT_EQ(GetExeFolderUtf8(), "/games/\xE3\x81\x82/");
    EXPECT_EQ(GetExeFolderAnsi(), "/games/\xE3\x81\x82/");
    EXPECT_EQ(GetExeFolderWide(), u"/games/\u3042/");
    SetExeFolder(saved);
}

TEST(PathUtilities, ResolveInGameFolder)
{
    testsupport::TempFolder game("game");
    testsupport::TempFolder outside("outside");
    const std::string saved = GetExeFolderUtf8();
    SetExeFolder(game.Str());
    fs::create_directories(game.Path() / "Data/Picture");
    std::ofstream(game.Path() / "Data/Picture/Face.png").put('x');
    fs::create_directory_symlink(outside.Path(), game.Path() / "link");
    fs::create_directory_symlink(game.Path() / "Data", game.Path() / "inner");
    const std::string root = game.Path().string();

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"data\\picture\\FACE.PNG", root + "/Data/Picture/Face.png"},
        {"Data/Picture/new/x.png", root + "/Data/Picture/new/x.png"}, // missing tail kept as written
        {"DATA//picture", root + "/Data/Picture"},
        {"inner/Picture", root + "/inner/Picture"},                  // a link that stays inside
        {"link/x.txt", std::nullopt},                                // a link that leads out
        {"../x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"..", std::nullopt},
        {"C:\\x", std::nullopt},
    };
    for (const auto& [relative, expected] : cases) EXPECT_EQ(ResolveInGameFolder(relative), expected) << relative;
    SetExeFolder(saved);
}

} // namespace
