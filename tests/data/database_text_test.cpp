// The CSV form of a database type: exact export bytes, the import's
// tolerance, counting passes, and script paths kept inside the game folder.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "data/database.h"
#include "files/encoding.h"
#include "platform/file_seam.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"
#include "runtime/game_state.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"

namespace fs = std::filesystem;

namespace {

// One type with the given item kinds ('n', 't') and `rows` default rows.
Database TypeDatabase(const std::string& kinds, int rows)
{
    Database db;
    db.kind = DATABASE_KIND_CHANGEABLE;
    DatabaseTypeData data;
    data.itemCodes = gamekit::ItemCodesFor(kinds);
    DatabaseTypeDef def;
    def.itemNames.clear();
    // Numbers and texts are counted apart, so kinds "ntn" give the names N1, T1, N2 and "nt" gives
    // the N1 and T1 header that WriteTextBytes expects.
    int numbers = 0, texts = 0;
    for (char k : kinds) {
        // Appended, not `"N" + std::to_string(...)`: gcc 12 -O3 warns falsely (-Wrestrict).
        std::string name(1, k == 'n' ? 'N' : 'T');
        name += std::to_string(k == 'n' ? ++numbers : ++texts);
        def.itemNames.push_back(name);
    }
    def.itemDefaults.assign(kinds.size(), 0);
    db.typeData = {data};
    db.typeDefs = {def};
    // Rows are sized last, once type 0 is in place in both typeData and typeDefs; every cell
    // starts at the default 0 assigned above.
    db.SetDataCount(0, rows);
    return db;
}

// Binary mode keeps CRLF line ends and the leading BOM bytes unchanged, so exports are compared
// byte for byte.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a row back as "n|n|text".
std::string RowText(const Database& db, int d)
{
    std::string out;
    // Each item code picks the reader: number codes go through GetNumber, all others through
    // GetString. That is how "ab|" and "|" in ParseCases show text cells left empty.
    const auto& codes = db.typeData[0].itemCodes;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) out += "|";
        out += IsNumberItemCode(codes[i]) ? std::to_string(db.GetNumber(0, d, static_cast<int32_t>(i)))
                                          : db.GetString(0, d, static_cast<int32_t>(i));
    }
    return out;
}

// The expected bytes spell out the export format: a BOM, quoted item names as a header, a trailing
// comma and CRLF after every line, numbers bare, and texts quoted with an inner quote doubled.
// Parsing that output with storing on turns the doubled quote back into one.
TEST(DatabaseText, WriteTextBytes)
{
    Database db = TypeDatabase("nt", 1);
    *db.GetNumberAddress(0, 0, 0) = -5;
    db.SetString(0, 0, 1, "ab");
    std::string out;
    db.WriteText(out, 0, 0, 1);
    EXPECT_EQ(out, "\xEF\xBB\xBF\"N1\",\"T1\",\r\n-5,\"ab\",\r\n");
    db.SetString(0, 0, 1, "a\"b");
    out.clear();
    db.WriteText(out, 0, 0, 1);
    EXPECT_EQ(out, "\xEF\xBB\xBF\"N1\",\"T1\",\r\n-5,\"a\"\"b\",\r\n");
    Database back = TypeDatabase("nt", 1);
    EXPECT_EQ(back.ParseText(out, 0, 0, 1, true), 1);
    EXPECT_EQ(RowText(back, 0), "-5|a\"b");
}

TEST(DatabaseText, ParseCases)
{
    struct Case {
        const char* name;
        std::string kinds;
        std::string text;
        int n;
        bool store;
        int result;
        std::vector<std::string> rows;
    };
    // The first line is a header that is never matched against item names, so "h" works. A header
    // alone, or text with no line feed at all, yields 0 rows.
    const std::string h = "h\r\n";
    // With store false nothing is written and the result is the row count capped at n: 1 for n 1,
    // and 3 for n 5. With n 0 one row is still stored. An unterminated last line is stored and
    // counted when storing, so "1,2\n5" gives 2, but counting gives 1. Unquoted text fields fill
    // numbers by their leading sign and digits, so " -12x" gives -12 and "abc" gives 0.
    const Case cases[] = {
        {"empty field stores 0", "nnt", h + "3,,\"x\"\r\n", 1, true, 1, {"3|0|x"}},
        {"doubled quote", "t", h + "\"a\"\"b\",\r\n", 1, true, 1, {"a\"b"}},
        {"comma inside quotes", "tn", h + "\"a,b\",4\r\n", 1, true, 1, {"a,b|4"}},
        {"quoted line break", "t", h + "\"a\nb\"\n", 1, true, 1, {"a\r\nb"}},
        {"counting stops at n", "n", h + "1\n2\n3\n", 1, false, 1, {"0", "0", "0"}},
        {"counting all", "n", h + "1\n2\n3\n", 5, false, 3, {"0", "0", "0"}},
        {"header only", "n", h, 5, true, 0, {"0", "0", "0"}},
        {"no line feed at all", "n", "1,2,3", 5, true, 0, {"0", "0", "0"}},
        {"n = 0 stores one row", "n", h + "7\n8\n", 0, true, 1, {"7", "0", "0"}},
        {"last unquoted field without LF", "nn", h + "1,2\n5,6", 9, true, 2, {"1|2", "5|0", "0|0"}},
        {"last lone field without LF", "nn", h + "1,2\n5", 9, true, 2, {"1|2", "0|0", "0|0"}},
        {"the same counted", "nn", h + "1,2\n5", 9, false, 1, {"0|0", "0|0", "0|0"}},
        {"unquoted text, fewer fields", "tt", h + "ab\n", 1, true, 1, {"ab|", "|", "|"}},
        {"fields beyond the items", "n", h + "1,2,3\n4\n", 2, true, 2, {"1", "4", "0"}},
        {"rows beyond the type", "n", h + "1\n2\n3\n4\n5\n", 5, true, 5, {"1", "2", "3"}},
        {"signs and spaces", "nnn", h + " -12x,+4,abc\n", 1, true, 1, {"-12|4|0"}},
        // The marker takes its length byte and that many more bytes whole,
        // quote included.
        {"text marker kept whole", "tt", h + std::string("a\x01\x02\",b") + "\n", 1, true, 1,
         {std::string("a\x01\x02\"|b")}},
        {"marker running past the end", "t", h + "x\n" + std::string("a\x01\x09"), 3, true, 2,
         {"x", "", ""}},
        {"long length byte is plain", "tt", "\xEF\xBB\xBF" + h + std::string("a\x01\x90,b") + "\n", 1, true, 1,
         {std::string("a\x01\x90|b")}},
        {"BOM", "n", "\xEF\xBB\xBF" + h + "9\n", 1, true, 1, {"9", "0", "0"}},
        {"code page without BOM", "t", h + "\"\x82\xA0\"\n", 1, true, 1, {"\xE3\x81\x82"}},
    };
    // Set before the loop because "code page without BOM" converts its text bytes to UTF-8 by the
    // game language. The BOM cases keep bytes as they are.
    GameLanguage = 1;
    for (const auto& c : cases) {
        // Each case gets three fresh rows. "rows beyond the type" therefore reports 5 parsed rows,
        // yet only rows 0 to 2 exist to check.
        Database db = TypeDatabase(c.kinds, 3);
        EXPECT_EQ(db.ParseText(c.text, 0, 0, c.n, c.store), c.result) << c.name;
        for (size_t d = 0; d < c.rows.size(); ++d) EXPECT_EQ(RowText(db, static_cast<int>(d)), c.rows[d]) << c.name << " row " << d;
    }
}

class DatabaseTextFolder : public ::testing::Test {
protected:
    // The game folder becomes both the exe folder and the current directory. "out" inside it is a
    // symlink to the outside folder, so a name that looks local can still lead out.
    testsupport::TempFolder game{"csv"};
    testsupport::TempFolder outside{"csvout"};
    // Captured when the fixture is built, before SetUp changes them, and put back in TearDown.
    std::string savedExe = GetExeFolderUtf8();
    std::string savedDir = CurrentDirectoryPath();
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ClearLog();
        MessageLanguage = 0;
        SetExeFolder(game.Str());
        platform::SetCurrentDirectory(game.Str());
        fs::create_directory_symlink(outside.Path(), game.Path() / "out");
    }
    void TearDown() override
    {
        platform::SetCurrentDirectory(savedDir);
        SetExeFolder(savedExe);
        ResetGameState(ResetScope::Program);
    }
};

// The export writes through "rows.csv.tmp", which must be gone afterwards. A counting import with
// n 99 reports all 3 rows even though the type holds 1.
TEST_F(DatabaseTextFolder, ExportThenImport)
{
    Database db = TypeDatabase("ntn", 3);
    for (int d = 0; d < 3; ++d) {
        *db.GetNumberAddress(0, d, 0) = d * 10 - 1;
        db.SetString(0, d, 1, "t\"" + std::to_string(d));
    }
    ASSERT_TRUE(db.ExportText("rows.csv", 0, 0, 3));
    EXPECT_EQ(Slurp(game.Path() / "rows.csv").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_FALSE(fs::exists(game.Path() / "rows.csv.tmp"));
    Database back = TypeDatabase("ntn", 1);
    EXPECT_EQ(back.ImportText("rows.csv", 0, 0, 99, false), 3);
    // Grown to 3 rows before the storing import, so RowText can read rows 1 and 2 back for
    // comparison.
    back.SetDataCount(0, 3);
    EXPECT_EQ(back.ImportText("rows.csv", 0, 0, 3, true), 3);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(RowText(back, d), RowText(db, d));
    // Type 4 does not exist: the export fails and leaves no file behind.
    EXPECT_FALSE(db.ExportText("none.csv", 4, 0, 1)); // a missing type
    EXPECT_FALSE(fs::exists(game.Path() / "none.csv"));
    platform::ClearLog();
    // A missing file imports 0 rows and leaves at least one log line.
    EXPECT_EQ(back.ImportText("missing.csv", 0, 0, 1, true), 0);
    EXPECT_FALSE(platform::LogLines().empty());
}

TEST_F(DatabaseTextFolder, PathsOutsideTheGameAreRefused)
{
    Database db = TypeDatabase("n", 1);
    std::ofstream(outside.Path() / "x.csv") << "h\n5\n";
    // Covers an absolute path, a parent climb, a climb hidden after a subfolder, a drive-relative
    // name, and the symlink. Each must fail for both export and import and must leave the stored
    // number at 0.
    for (const char* path : {"/tmp/x.csv", "../x.csv", "a/../../x.csv", "C:x.csv", "out/x.csv"}) {
        platform::ClearLog();
        EXPECT_FALSE(db.ExportText(path, 0, 0, 1)) << path;
        EXPECT_EQ(db.ImportText(path, 0, 0, 1, true), 0) << path;
        EXPECT_EQ(db.GetNumber(0, 0, 0), 0) << path;
        int refusals = 0;
        for (const auto& line : platform::LogLines())
            if (line.find("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません) | " + std::string(path)) !=
                std::string::npos)
                ++refusals;
        // Two matches per path: one for the export refusal and one for the import refusal.
        // MessageLanguage 0 in SetUp selects this text.
        EXPECT_EQ(refusals, 2) << path;
    }
    // The outside file is unchanged, and /tmp/x.csv, if present, does not start with this export's
    // header.
    EXPECT_EQ(Slurp(outside.Path() / "x.csv"), "h\n5\n");
    EXPECT_FALSE(fs::exists("/tmp/x.csv") && Slurp("/tmp/x.csv").rfind("\xEF\xBB\xBF\"N1\"", 0) == 0);
    // Names that stay inside are ordinary names, however they are written.
    platform::ClearLog();
    // "%" is kept as a plain character, and "sub/../c.csv" lands as c.csv in the game folder
    // without creating sub.
    EXPECT_TRUE(db.ExportText("a%b.csv", 0, 0, 1));
    EXPECT_TRUE(db.ExportText("sub/../c.csv", 0, 0, 1));
    EXPECT_EQ(db.ImportText("./a%b.csv", 0, 0, 1, true), 1);
    EXPECT_TRUE(fs::exists(game.Path() / "a%b.csv"));
    EXPECT_TRUE(fs::exists(game.Path() / "c.csv"));
    EXPECT_FALSE(fs::exists(game.Path() / "sub"));
}

// Fails the chosen raw call, so that a failed export can be seen.
class FailingSeam : public platform::FileSeam {
public:
    bool failWrite = false;
    bool failRename = false;
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        return failWrite ? -1 : platform::FileSeam::Write(fd, data, size);
    }
    int Rename(const char* from, const char* to) override { return failRename ? -1 : platform::FileSeam::Rename(from, to); }
};

TEST_F(DatabaseTextFolder, FailedExportKeepsTheOldFile)
{
    Database db = TypeDatabase("n", 1);
    std::ofstream(game.Path() / "keep.csv") << "old";
    for (int which = 0; which < 2; ++which) {
        FailingSeam seam;
        (which == 0 ? seam.failWrite : seam.failRename) = true;
        // Both passes must refuse the export, keep "old" in keep.csv, and leave no .tmp file.
        platform::ScopedFileSeam scoped(seam);
        EXPECT_FALSE(db.ExportText("keep.csv", 0, 0, 1)) << which;
        EXPECT_EQ(Slurp(game.Path() / "keep.csv"), "old") << which;
        EXPECT_FALSE(fs::exists(game.Path() / "keep.csv.tmp")) << which;
    }
}

} // namespace
