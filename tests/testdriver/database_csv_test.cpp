// The database CSV command played in a whole game on the headless driver:
// a Japanese game whose autorun common event exports and imports rows of
// its changeable database; the files and the error log are read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/database.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
using gamekit::Cmd;

// Bit 0x1000 of the command's fourth parameter makes it write a CSV file, and 0 makes it read one.
// The test below adds 0x300 to these bits as a selector, and the command rejects that selector.
constexpr int32_t EXPORT = 0x1000;
constexpr int32_t IMPORT = 0x0000;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a game
// that logged nothing yields no reports.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The reports of Game_ErrorLog.txt, three lines each.
std::vector<std::vector<std::string>> Reports(const fs::path& game)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(ReadFile(game / "Game_ErrorLog.txt"));
    std::vector<std::string> lines;
    // Carriage returns are stripped before the separator is compared, since the log uses CR LF.
    // Each separator line closes one report, and lines after the last separator are dropped.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "--------------------") {
            out.push_back(lines);
            lines.clear();
        } else {
            lines.push_back(line);
        }
    }
    return out;
}

// A Japanese game; changeable type 0 has N1 (number) and T1 (text) with
// one row (-5, "ab"), type 1 one number item and one row. The script runs
// once as an autorun common event.
void WriteCsvGame(const fs::path& folder, const std::vector<Cmd>& script)
{
    gamekit::DemoGameOptions options;
    // Language 0 makes the game report its errors in the Japanese texts that the tests compare.
    options.messageLanguage = 0;
    options.writeMusic = false;
    gamekit::WriteDemoGame(folder, options);
    gamekit::DatabaseTypeSpec cells;
    cells.name = "Cells";
    cells.itemCodes = gamekit::ItemCodesFor("nt");
    cells.itemNames = {"N1", "T1"};
    cells.itemDefaults = {0, 0};
    cells.dataNames = {"first"};
    cells.rows = {{{-5}, {"ab"}}};
    gamekit::DatabaseTypeSpec plain;
    plain.name = "Plain";
    plain.itemCodes = gamekit::ItemCodesFor("n");
    plain.itemNames = {"V"};
    plain.itemDefaults = {0};
    plain.dataNames = {"only"};
    plain.rows = {{{1}, {}}};
    gamekit::WriteDatabaseFiles(folder / "Data" / "BasicData", "CDataBase", gamekit::DatabaseSpec{{cells, plain}});

    // The variable operation is appended after the caller's commands, so it always runs last in
    // the autorun event.
    std::vector<Cmd> table = script;
    table.push_back(gamekit::VariableOperation(2000000, 1, 0, 0));
    gamekit::WriteCommonEvents(folder, {gamekit::AutorunCommonEvent(0, "Run", table)});
}

struct Cells {
    std::vector<int32_t> rows;  // row count per type
    int32_t number = 0;         // (0, 0, N1)
    std::string text;           // (0, 0, T1)
    std::string lastText;       // T1 of type 0's last row
};

Cells RunGame(const testsupport::TempFolder& game)
{
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 5;
    Cells cells;
    // This runs every frame and overwrites the snapshot, so RunGame returns what the last of the 5
    // frames saw. It indexes row 0 and the last row of type 0, so that type must keep at least one
    // row.
    o.onFrame = [&](int) {
        cells.rows = {ChangeableDatabase.GetDataCount(0), ChangeableDatabase.GetDataCount(1)};
        cells.number = ChangeableDatabase.typeData[0].rows[0].numbers[0];
        cells.text = ChangeableDatabase.typeData[0].rows[0].strings[0];
        cells.lastText = ChangeableDatabase.typeData[0].rows.back().strings[0];
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    return cells;
}

TEST(DatabaseCsv, ExportWritesTheExactFormAndImportReadsItBack)
{
    testsupport::TempFolder game("csv");
    // Parameters are read here as type, first row, then mode and count. Type 0 is exported from
    // row 0, then imported back with a count of 5. The file holds one data line, so the type still
    // ends with one row, not five.
    WriteCsvGame(game.Path(), {{251, {0, 0, 0, EXPORT, 1}, 0, {"x.csv"}},
                               {121, {1100000000, 99, 0, 0}},
                               {251, {0, 0, 0, IMPORT, 5}, 0, {"x.csv"}}});
    const Cells cells = RunGame(game);
    // The exact output is a UTF-8 byte order mark, the quoted item names, then one line per row.
    // Every line ends in a comma and CR LF.
    EXPECT_EQ(ReadFile(game.Path() / "x.csv"), "\xEF\xBB\xBF\"N1\",\"T1\",\r\n-5,\"ab\",\r\n");
    EXPECT_EQ(cells.number, -5);
    EXPECT_EQ(cells.text, "ab");
    EXPECT_EQ(cells.rows, (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(Reports(game.Path()).empty());
}

TEST(DatabaseCsv, ImportPastTheEndGrowsToExactlyTheLinesRead)
{
    testsupport::TempFolder game("csv");
    WriteFile(game.Path() / "three.csv", "\"V\",\r\n1,\r\n2,\r\n3,\r\n");
    // A file in the game's code page, without the UTF-8 mark.
    WriteFile(game.Path() / "sj.csv", "\"N1\",\"T1\",\r\n7,\"\x82\xA0\",\r\n");
    // Three lines imported into type 1 from row 3 fill rows 3 to 5, so type 1 grows from 1 row to
    // 6. One line imported into type 0 at row 1 gives it 2 rows. The code-page text must come out
    // as UTF-8.
    WriteCsvGame(game.Path(), {{251, {1, 3, 0, IMPORT, 100}, 0, {"three.csv"}},
                               {251, {0, 1, 0, IMPORT, 100}, 0, {"sj.csv"}}});
    const Cells cells = RunGame(game);
    EXPECT_EQ(cells.rows, (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(cells.lastText, "\xE3\x81\x82");
    EXPECT_TRUE(Reports(game.Path()).empty());
}

TEST(DatabaseCsv, MissingFilesSelectorsAndCounts)
{
    testsupport::TempFolder game("csv");
    // These four commands leave four reports. The missing file is reported twice, a zero count
    // reports nothing and writes nothing, selector 3 reports once with an empty third line, and
    // type 7 reports once.
    WriteCsvGame(game.Path(), {{251, {0, 0, 0, IMPORT, 3}, 0, {"none.csv"}},      // counting and storing pass
                               {251, {0, 0, 0, EXPORT, 0}, 0, {"zero.csv"}},      // count 0: nothing
                               {251, {0, 0, 0, EXPORT | 0x300, 1}, 0, {"s.csv"}},  // selector 3
                               {251, {7, 0, 0, EXPORT, 1}, 0, {"t.csv"}}});       // no type 7
    const Cells cells = RunGame(game);
    EXPECT_EQ(cells.rows, (std::vector<int32_t>{1, 1}));
    for (const char* name : {"zero.csv", "s.csv", "t.csv"}) EXPECT_FALSE(fs::exists(game.Path() / name)) << name;
    const auto reports = Reports(game.Path());
    ASSERT_EQ(reports.size(), 4u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(reports[k][0], "読み込みエラー");
        EXPECT_EQ(reports[k][1], "データファイル none.csv がありません");
        EXPECT_FALSE(reports[k][2].empty());
    }
    EXPECT_EQ(reports[2][0], "DB操作：CSV読み書き　データベース指定がおかしいです");
    EXPECT_EQ(reports[2][2], "");
    EXPECT_EQ(reports[3][0], "このDBにタイプ7は存在しません、対象DBを間違えていないかご確認下さい");
}

TEST(DatabaseCsv, PathsOutsideTheGameFolderAreRefusedOnce)
{
    testsupport::TempFolder game("csv");
    testsupport::TempFolder outside("csvout");
    fs::create_directory_symlink(outside.Path(), game.Path() / "out");
    const std::string absolute = (outside.Path() / "abs.csv").string();
    // The four paths are a parent reference, a name with a colon, an absolute path outside the
    // game, and a name routed through a symlink that leaves the game folder.
    const std::vector<std::string> paths = {"../a.csv", "a:b", absolute, "out/x.csv"};
    std::vector<Cmd> script;
    for (const std::string& path : paths) {
        script.push_back({251, {0, 0, 0, EXPORT, 1}, 0, {path}});
        // Each path is tried as both an export and an import, so two reports are expected per
        // path, and report k belongs to paths[k / 2]. An import at row 5 would grow type 0 if it
        // were allowed, so the row count staying {1, 1} shows the refusal.
        script.push_back({251, {0, 5, 0, IMPORT, 3}, 0, {path}});
    }
    WriteCsvGame(game.Path(), script);
    const Cells cells = RunGame(game);
    EXPECT_EQ(cells.rows, (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_FALSE(fs::exists(game.Path().parent_path() / "a.csv"));
    const auto reports = Reports(game.Path());
    ASSERT_EQ(reports.size(), 2 * paths.size());
    for (size_t k = 0; k < reports.size(); ++k) {
        EXPECT_EQ(reports[k][0], "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
        EXPECT_EQ(reports[k][1], paths[k / 2]);
        EXPECT_FALSE(reports[k][2].empty());
    }
}

} // namespace
