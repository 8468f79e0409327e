/*
 * Tests the path helpers that turn names from game data into places under the game folder:
 * NormalizePath and IsSafeRelativePath over one shared table, MakeDirectoriesForPath making parent
 * folders under a base, the exe folder in its UTF-8, ANSI and UTF-16 forms, and
 * ResolveInGameFolder matching names case-blind against real entries. Tests that call SetExeFolder
 * save and restore the earlier value, since it is process-wide.
 */
#include "files/path_utilities.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string CurrentDirectory()
{
    char buffer[4096];
    // Empty when getcwd fails, for instance on a path longer than the buffer; the caller only
    // compares before and after.
    return ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// One rule for every name a game's data or scripts give: what the name
// means once normalised, refused only when that leaves the folder.
TEST(PathUtilities, NormalizePath)
{
    // A nullopt entry expects refusal: climbing above the root, absolute, UNC or drive names, a
    // colon anywhere, an embedded NUL. "a/b/../../c" gives "c" as each ".." drops one segment,
    // while "a/../../x" drops past the start.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a/b.txt", "a/b.txt"},
        {"Data\\100%.txt", "Data/100%.txt"},
        {"./a/./b", "a/b"},
        {".\\x", "x"},
        {"a/../b", "b"},
        {"a\\..\\b", "b"},
        {"a/b/../../c", "c"},
        {"x//y", "x/y"},
        {"d/", "d"},
        {"a..b", "a..b"},
        {"..x", "..x"},
        {"...", "..."},
        {"sub/..", ""},
        {"", ""},
        {".", ""},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\x", std::nullopt},
        {"//server/x", std::nullopt},
        {"\\\\server\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"C:x", std::nullopt},
        {"a/b:c", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(NormalizePath(path), expected) << path;
        // Both must agree: a path is safe exactly when a normalised form exists.
        EXPECT_EQ(IsSafeRelativePath(path), expected.has_value()) << path;
    }
}

TEST(PathUtilities, MakeDirectoriesForPath)
{
    struct Case {
        std::string path, result;
        std::vector<std::string> made;    // folders that must exist afterwards
        std::vector<std::string> notMade; // entries that must not exist
    };
    // "x/../y/z.txt" normalises to "y/z.txt", so y is made and x is not; a refused path makes
    // nothing yet still returns its last name.
    const std::vector<Case> cases = {
        {"Save/SaveData", "SaveData", {"Save"}, {"Save/SaveData"}},
        {"a\\b\\c.txt", "c.txt", {"a", "a/b"}, {"a/b/c.txt"}},
        {"x/../y/z.txt", "z.txt", {"y"}, {"x", "y/z.txt"}}, // made where the file goes
        {"d/", "", {"d"}, {}},
        {"p/q/", "", {"p", "p/q"}, {}},
        {"plain.txt", "plain.txt", {}, {"plain.txt"}},
        {"a", "a", {}, {}},
        {"/", "/", {}, {}},                          // shorter than two bytes: unchanged
        {"m..../n.txt", "n.txt", {"m...."}, {"m"}},  // dots inside a name are the name's
        {"./p/./q/r.txt", "r.txt", {"p", "p/q"}, {}},
        {"../out/n.txt", "n.txt", {}, {"out"}},      // refused: nothing made
    };
    // Recorded so the test can check the working directory is left as it was.
    const std::string cwd = CurrentDirectory();
    for (const auto& c : cases) {
        // A fresh base for each case, so folders from one case cannot satisfy another's checks.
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

    // The existing lower-case "save" is reused case-blind instead of a new "Save" being made.
    EXPECT_EQ(MakeDirectoriesForPath("Save/x/y.sav", base.Str()), "y.sav");
    EXPECT_TRUE(fs::is_directory(base.Path() / "save/x"));
    EXPECT_FALSE(fs::exists(base.Path() / "Save"));

    // Where a segment is a file, no folder is made past it, yet the final name is still returned.
    EXPECT_EQ(MakeDirectoriesForPath("file/sub/z.txt", base.Str()), "z.txt");
    EXPECT_TRUE(fs::is_regular_file(base.Path() / "file"));

    // The link leads outside the base, so nothing may appear in the folder it points to.
    EXPECT_EQ(MakeDirectoriesForPath("out/evil/z.txt", base.Str()), "z.txt");
    EXPECT_TRUE(fs::is_empty(outside.Path()));

    // A doubled separator in the base is collapsed, not an error.
    EXPECT_EQ(MakeDirectoriesForPath("w/v.txt", base.Path().string() + "//"), "v.txt");
    EXPECT_TRUE(fs::is_directory(base.Path() / "w"));
}

TEST(PathUtilities, ExeFolderForms)
{
    const std::string saved = GetExeFolderUtf8();
    // The stored form ends in '/', and the value set below gains one when missing.
    EXPECT_EQ(saved.back(), '/');
    SetExeFolder("/games/\xE3\x81\x82");
    EXPECT_EQ(GetExeFolderUtf8(), "/games/\xE3\x81\x82/");
    // The ANSI form is expected to hold the same UTF-8 bytes.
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
    // "inner" resolves back into Data, so it is accepted, while "link" leaves the game folder and
    // is refused.
    fs::create_directory_symlink(game.Path() / "Data", game.Path() / "inner");
    const std::string root = game.Path().string();

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"data\\picture\\FACE.PNG", root + "/Data/Picture/Face.png"},
        {"Data/Picture/new/x.png", root + "/Data/Picture/new/x.png"}, // missing tail kept as written
        {"DATA//picture", root + "/Data/Picture"},
        {"Data/./new/../Picture/face.png", root + "/Data/Picture/Face.png"},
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
