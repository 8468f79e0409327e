// Command 122: the text operations, files inside the game folder, folder
// lists, Base64, the queries about the running game and the text entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/variable_store.h"
#include "files/archive/archive_key_settings.h"
#include "files/archive_aware_file.h"
#include "files/data_source.h"
#include "files/path_utilities.h"
#include "interpreter/text_entry.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"

namespace interpreter_test {
namespace {

namespace fs = std::filesystem;

// V0 and V1 are used as number variables (SetVar, Var) and S0 to S2 as text variables (SetText,
// Text). The indirect test also stores the ids S1 and S2 as values in V0 and V1.
constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t S0 = 3000000;
constexpr int32_t S1 = 3000001;
constexpr int32_t S2 = 3000002;

// Flag bits: source kind in 0-3, the operation in 8-11 and 18.
constexpr int32_t LITERAL = 0, FROM_STRING = 1, INDIRECT_SOURCE = 2, INPUT = 3;
// When OR'd into the flags, the target number is read as a variable that holds the id of the real
// target.
constexpr int32_t TARGET_INDIRECT = 0x10;
// The operation sits in bits 8-11. STRIP and CUT_LAST also set bit 18 (0x40000), and CUT_LAST
// carries 0x100 as well, so only bit 18 tells it apart from APPEND.
constexpr int32_t ASSIGN = 0x000, APPEND = 0x100, FIRST_LINE = 0x200, CUT_LINE = 0x300, CUT_FIRST = 0x400,
                  READ = 0x500, WRITE = 0x600, LIST = 0x700, REMOVE = 0x800, REPLACE = 0x900, BEFORE = 0xA00,
                  AFTER = 0xB00, BASE64 = 0xE00, STRIP = 0x40000, CUT_LAST = 0x40100;
// These two bits matter only with an INPUT source. The input tests expect CANCEL_ALLOWED to reach
// Open as cancelAllowed, and START_WITH_TARGET to pass the target's current text as startText.
constexpr int32_t CANCEL_ALLOWED = 0x1000, START_WITH_TARGET = 0x2000;

// Numbers are {target, flags, operand} and texts are {text, replacement}. The operand is the
// source variable for FROM_STRING and INDIRECT_SOURCE, and the byte maximum for INPUT; LITERAL
// sources use text instead.
Cmd StringOperation(int32_t target, int32_t flags, int32_t operand = 0, std::string text = {}, std::string replacement = {})
{
    return Cmd(122, {target, flags, operand}, 0, {std::move(text), std::move(replacement)});
}

// First error line that test play reports when the path guard refuses a name; it is compared
// whole.
const std::string GUARD_LINE1 = "[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。";
// Reads, lists and Base64 report this text as line2; writes report it as line1.
const std::string OUTSIDE = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
// The cut and strip cases expect these four bytes to move or vanish as one unit.
const std::string COLOUR_MARKER = std::string("\x01\x03\x65\x10", 4);

TEST(StringOperationTest, TextTable)
{
    // Each case loads s0 and s1 into S0 and S1, runs one command, then checks both. Checking S1
    // shows that cuts take the piece out of the source, while first line and strip leave the
    // source as it was.
    const struct {
        const char* name;
        std::string s0, s1;  // before
        Cmd command;
        std::string wantS0, wantS1;
    } cases[] = {
        {"first line", "", "A\r\nB\nC", StringOperation(S0, FROM_STRING | FIRST_LINE, S1), "A", "A\r\nB\nC"},
        {"first line of one line", "", "AB", StringOperation(S0, FROM_STRING | FIRST_LINE, S1), "AB", "AB"},
        {"cut first line", "", "A\r\nB\nC", StringOperation(S0, FROM_STRING | CUT_LINE, S1), "A", "B\nC"},
        {"cut the only line", "", "AB", StringOperation(S0, FROM_STRING | CUT_LINE, S1), "AB", ""},
        {"cut a whole marker", "", COLOUR_MARKER + "x", StringOperation(S0, FROM_STRING | CUT_FIRST, S1),
         COLOUR_MARKER, "x"},
        {"cut first of two characters", "", "あい", StringOperation(S0, FROM_STRING | CUT_FIRST, S1), "あ", "い"},
        {"cut last", "", "あい", StringOperation(S0, FROM_STRING | CUT_LAST, S1), "い", "あ"},
        {"cut last marker", "", "x" + COLOUR_MARKER, StringOperation(S0, FROM_STRING | CUT_LAST, S1), COLOUR_MARKER,
         "x"},
        {"cut from empty", "old", "", StringOperation(S0, FROM_STRING | CUT_FIRST, S1), "", ""},
        // A marker whose length byte claims more than there is.
        {"damaged marker first", "", std::string("\x01\x40" "ab", 4), StringOperation(S0, FROM_STRING | CUT_FIRST, S1),
         std::string("\x01\x40" "ab", 4), ""},
        {"damaged marker last", "", std::string("a\x01\x40" "b", 4), StringOperation(S0, FROM_STRING | CUT_LAST, S1),
         std::string("\x01\x40" "b", 3), "a"},
        {"cut sequence", "", "\xE3\x81", StringOperation(S0, FROM_STRING | CUT_FIRST, S1), "\xE3\x81", ""},
        {"append", "ab", "", StringOperation(S0, LITERAL | APPEND, 0, "cd"), "abcd", ""},
        {"remove", "aXaYa", "", StringOperation(S0, LITERAL | REMOVE, 0, "a"), "XY", ""},
        {"replace goes on after the inserted text", "aXa", "", StringOperation(S0, LITERAL | REPLACE, 0, "a", "aa"),
         "aaXaa", ""},
        {"replace never inside a marker", "e" + COLOUR_MARKER, "",
         StringOperation(S0, LITERAL | REPLACE, 0, "e", "E"), "E" + COLOUR_MARKER, ""},
        {"empty search finds nothing", "abc", "", StringOperation(S0, LITERAL | REPLACE, 0, "", "x"), "abc", ""},
        {"before", "key=value", "", StringOperation(S0, LITERAL | BEFORE, 0, "="), "key", ""},
        {"after", "key=value", "", StringOperation(S0, LITERAL | AFTER, 0, "="), "value", ""},
        {"after without CR of the search", "a\nb", "", StringOperation(S0, LITERAL | AFTER, 0, "\r\n"), "b", ""},
        {"before absent", "abc", "", StringOperation(S0, LITERAL | BEFORE, 0, "z"), "<<NotFound>>", ""},
        {"after absent", "abc", "", StringOperation(S0, LITERAL | AFTER, 0, "z"), "<<NotFound>>", ""},
        {"strip markers", "", "a" + COLOUR_MARKER + "b", StringOperation(S0, FROM_STRING | STRIP, S1), "ab",
         "a" + COLOUR_MARKER + "b"},
        {"assign through 0xC00", "old", "", StringOperation(S0, LITERAL | 0xC00, 0, "new"), "new", ""},
        {"append through 0xF00", "a", "", StringOperation(S0, LITERAL | 0xF00, 0, "b"), "ab", ""},
    };
    // Each case gets a fresh Harness, so no text leaks between cases. The table expects several
    // edge results: replacing "a" with "aa" in "aXa" gives "aaXaa", so the search resumes after
    // the inserted text. A marker whose length runs past the end is taken whole up to the end.
    // Cutting from an empty source empties both variables. A missing BEFORE/AFTER needle writes
    // "<<NotFound>>". 0xC00 behaves as assign and 0xF00 as append.
    for (const auto& c : cases) {
        Harness h;
        h.SetText(S0, c.s0);
        h.SetText(S1, c.s1);
        h.SetCommonEvent(0, {c.command});
        EXPECT_TRUE(h.RunCommonEvent(0)) << c.name;
        EXPECT_EQ(h.Text(S0), c.wantS0) << c.name;
        EXPECT_EQ(h.Text(S1), c.wantS1) << c.name;
        // No case may report an error, not even the damaged or truncated inputs.
        EXPECT_TRUE(h.Errors().empty()) << c.name;
    }
}

// The leading number of the text is stored: "42abc" gives 42, "-7x" keeps its sign, no digits
// gives 0, and "99999999999" is clamped to 2147483647, the int32 maximum.
TEST(StringOperationTest, NumberTargetsTakeTheLeadingNumber)
{
    const struct {
        const char* text;
        int32_t stored;
    } cases[] = {{"42abc", 42}, {"abc", 0}, {"-7x", -7}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        Harness h;
        // The preset 5 lets the "abc" case prove that 0 was written rather than the old value
        // kept.
        h.SetVar(V0, 5);
        h.SetCommonEvent(0, {StringOperation(V0, LITERAL, 0, c.text)});
        EXPECT_TRUE(h.RunCommonEvent(0));
        EXPECT_EQ(h.Var(V0), c.stored) << c.text;
    }
}

TEST(StringOperationTest, IndirectTargetsAndSourcesAndTheirPartners)
{
    Harness h;
    // V0 names the target S2; V1 names the source S1.
    h.SetVar(V0, S2);
    h.SetVar(V1, S1);
    h.SetText(S1, "xy");
    // The first command resolves the target through V0 (giving S2) and the source through V1
    // (giving S1), copying "xy". The second cuts through V1 as well, so S1 itself loses its first
    // character.
    h.SetCommonEvent(0, {
                            StringOperation(V0, TARGET_INDIRECT | INDIRECT_SOURCE | ASSIGN, V1),
                            // Cut first: V1 reads as "<<ERROR>>" as a text, so the
                            // partner is the variable V1 names.
                            StringOperation(S0, INDIRECT_SOURCE | CUT_FIRST, V1),
                        });
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.Text(S2), "xy");
    EXPECT_EQ(h.Text(S0), "x");
    EXPECT_EQ(h.Text(S1), "y");
}

// A game folder of files for the file operations; the harness's game.
class StringFileTest : public ::testing::Test {
protected:
    // Points the executable folder at the harness's ExeFolder and starts each test as a UTF-8
    // game. The previous folder is kept so TearDown can put it back.
    void SetUp() override
    {
        savedFolder = GetExeFolderUtf8();
        SetExeFolder(ExeFolder);
        BasicGameData.GameDataUtf8 = 1;
    }
    // Archive use and the file layer are reset before the folder is restored, so the archive
    // located by ReadsFindFilesInsideArchives cannot reach later tests.
    void TearDown() override
    {
        SetUseArchive(0);
        ResetFileLayer();
        SetExeFolder(savedFolder);
    }
    fs::path Game() const { return fs::path(ExeFolder); }
    // Creates the parent folders first, so tests can place files at nested paths such as
    // "dir/B.txt".
    void Write(const std::string& relative, const std::string& bytes)
    {
        fs::create_directories((Game() / relative).parent_path());
        gamekit::WriteFileBytes(Game() / relative, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Binary mode keeps CR LF exactly as written; a missing file reads as an empty string.
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs one string operation with S0 as target; gives S0.
    std::string Run(const Cmd& command)
    {
        // Reports are cleared first, so Errors() afterwards holds only this command's errors.
        h.reports.clear();
        h.SetCommonEvent(0, {command});
        h.RunCommonEvent(0);
        return h.Text(S0);
    }

    Harness h;
    std::string savedFolder;
};

// A code-page file is converted in a UTF-8 game, and a file with the UTF-8 mark is read without
// the mark. A code-page game still gives "abc" for the marked ASCII file. A nonzero fourth number
// forces conversion, and a missing file gives "<NoFile>".
TEST_F(StringFileTest, ReadsConvertOnlyWhatIsNotUtf8)
{
    const std::string bom = "\xEF\xBB\xBF";
    Write("cp932.txt", "\x82\xA0");  // あ in the code page
    Write("bom.txt", bom + "あ");
    Write("bom_ascii.txt", bom + "abc");
    Write("utf8.txt", "い\0tail");
    Write("forced.txt", "\x82\xA0");

    const struct {
        const char* file;
        int utf8Game;
        int32_t inCodePage;
        const char* text;
    } cases[] = {
        {"cp932.txt", 1, 0, "あ"},      {"bom.txt", 1, 0, "あ"},        {"bom_ascii.txt", 0, 0, "abc"},
        {"utf8.txt", 1, 0, "い"},       {"forced.txt", 1, 1, "あ"},     {"missing.txt", 1, 0, "<NoFile>"},
    };
    for (const auto& c : cases) {
        // Set per case because the bom_ascii case switches to a code-page game and the following
        // cases switch back.
        BasicGameData.GameDataUtf8 = c.utf8Game;
        h.SetText(S0, "old");
        // Built by hand because the helper has no fourth number, which carries inCodePage.
        Cmd read(122, {S0, LITERAL | READ, 0, c.inCodePage}, 0, {c.file});
        EXPECT_EQ(Run(read), c.text) << c.file;
    }
    // A code-page game converts a UTF-8 file with its mark as well.
    BasicGameData.GameDataUtf8 = 0;
    EXPECT_NE(Run(StringOperation(S0, LITERAL | READ, 0, "bom.txt")), "あ");
}

// Builds an archive with the key string of kind 0 holding a single file, then has LocateGameData
// find it. A read of "Data/only.txt" must then come from inside the archive, since no such loose
// file exists.
TEST_F(StringFileTest, ReadsFindFilesInsideArchives)
{
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(Game() / "Data.zorv",
                            gamekit::WriteArchive({gamekit::ArchiveItem::File("only.txt", {'i', 'n'})}, options));
    std::string extension = ".zorv";
    // Asserted so that a failed locate stops the test instead of showing up as a wrong read.
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, extension));
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | READ, 0, "Data/only.txt")), "in");
}

TEST_F(StringFileTest, WritesUseCrLfAndReplaceTheFileWhole)
{
    // The LF in S0 is written to the file as CR LF, while S0 itself keeps the bare LF.
    h.SetText(S0, "x\ny");
    Run(StringOperation(S0, LITERAL | WRITE, 0, "out/a.txt"));
    EXPECT_EQ(Read(Game() / "out/a.txt"), "x\r\ny");
    EXPECT_EQ(h.Text(S0), "x\ny");

    // A code-page game writes its code page.
    BasicGameData.GameDataUtf8 = 0;
    h.SetText(S0, "あ");
    Run(StringOperation(S0, LITERAL | WRITE, 0, "out/a.txt"));
    EXPECT_EQ(Read(Game() / "out/a.txt"), "\x82\xA0");

    // A write into a folder that cannot be made keeps the old file.
    Write("blocker", "file");
    Run(StringOperation(S0, LITERAL | WRITE, 0, "blocker/b.txt"));
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "【テキスト出力】 ファイルを出力できませんでした。");
    EXPECT_EQ(h.Errors()[0].line3, "blocker/b.txt");
    EXPECT_EQ(Read(Game() / "blocker"), "file");
}

// A .dat file inside a folder named BasicData is refused before any file is created. line2 carries
// the path; line3 is only checked for containing that one character.
TEST_F(StringFileTest, WriteRefusals)
{
    h.SetText(S0, "text");
    Run(StringOperation(S0, LITERAL | WRITE, 0, "BasicData/a.dat"));
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1,
              "【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。");
    EXPECT_EQ(h.Errors()[0].line2, "BasicData/a.dat");
    EXPECT_NE(h.Errors()[0].line3.find("行"), std::string::npos);
    EXPECT_FALSE(fs::exists(Game() / "BasicData/a.dat"));

    // An empty name: test play says so, a released game goes on to a
    // failed open.
    h.SetTestPlay(true);
    Run(StringOperation(S0, LITERAL | WRITE, 0, ""));
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。");
}

// Base64 encodes the raw bytes, NUL and 0xFF included. Six bytes are a multiple of three, so the
// eight output characters need no padding.
TEST_F(StringFileTest, Base64IsTheFilesBytes)
{
    Write("bin.dat", std::string("\x00\xFF\x10" "abc", 6));
    // base64 -w0 of the same six bytes.
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | BASE64, 0, "bin.dat")), "AP8QYWJj");
}

TEST_F(StringFileTest, NothingOutsideTheGameFolder)
{
    // The link "ln" sits inside the game folder but points to /etc, so "ln/x" and "ln/passwd" look
    // local yet resolve outside. The assert matters because the later cases rely on the link.
    ASSERT_EQ(::symlink("/etc", (Game() / "ln").c_str()), 0);
    for (const bool testPlay : {true, false}) {
        h.SetTestPlay(testPlay);
        for (const char* name : {"/etc/passwd", "../x", "a:b", "ln/x", "ln/passwd"}) {
            // Each refused read, list or Base64 leaves S0 as "kept". Test play reports one guard
            // error, whose line2 is the name itself for LIST and OUTSIDE for the others; a
            // released game reports nothing.
            for (const int32_t op : {READ, LIST, BASE64}) {
                h.SetText(S0, "kept");
                EXPECT_EQ(Run(StringOperation(S0, LITERAL | op, 0, name)), "kept") << name << op;
                ASSERT_EQ(h.Errors().size(), testPlay ? 1u : 0u) << name << op;
                if (testPlay) {
                    EXPECT_EQ(h.Errors()[0].line1, GUARD_LINE1) << name;
                    EXPECT_EQ(h.Errors()[0].line2, op == LIST ? std::string(name) : OUTSIDE) << name;
                }
            }
            h.SetText(S0, "kept");
            // The file-exists query passes through the same guard, with the same error count.
            EXPECT_EQ(Run(StringOperation(S0, LITERAL | READ, 0, std::string("<<GET_FILE_EXIST>>") + name)), "kept");
            EXPECT_EQ(h.Errors().size(), testPlay ? 1u : 0u) << name;
        }
        // Writes outside say so always; a name with ':' takes the guard's
        // route.
        for (const char* name : {"/etc/passwd", "ln/x", "../x"}) {
            Run(StringOperation(S0, LITERAL | WRITE, 0, name));
            ASSERT_EQ(h.Errors().size(), 1u) << name;
            EXPECT_EQ(h.Errors()[0].line1, OUTSIDE);
            EXPECT_EQ(h.Errors()[0].line2, name);
        }
        // Unlike the other three names, "a:b" raises an error only in test play.
        Run(StringOperation(S0, LITERAL | WRITE, 0, "a:b"));
        EXPECT_EQ(h.Errors().size(), testPlay ? 1u : 0u);
    }
    // Confirms that none of the refused writes created a file under /etc or next to the game
    // folder.
    EXPECT_FALSE(fs::exists("/etc/x"));
    EXPECT_FALSE(fs::exists(Game().parent_path() / "x"));
}

TEST_F(StringFileTest, FolderListsInNameOrderWithoutChangingDirectory)
{
    // "B.txt" is written after "a.txt", so the list order cannot come from creation order. The
    // expected "a.txt\nB.txt\nc" is sorted by name regardless of case, includes folders, and is
    // joined by LF with no trailing break.
    Write("dir/B.txt", "b");
    Write("dir/a.txt", "a");
    fs::create_directories(Game() / "dir/c");
    Write("plain.txt", "p");
    const fs::path before = fs::current_path();
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | LIST, 0, "dir")), "a.txt\nB.txt\nc");
    // The listing must leave the process's current directory as it found it.
    EXPECT_EQ(fs::current_path(), before);
    // A regular file named as the folder gives "<<ERROR>>" rather than a missing-folder error.
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | LIST, 0, "plain.txt")), "<<ERROR>>");

    h.SetText(S0, "kept");
    // A missing folder leaves S0 unchanged and reports one error that names it.
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | LIST, 0, "missing")), "kept");
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "【文字列操作】指定されたフォルダが存在しません。");
    EXPECT_EQ(h.Errors()[0].line2, "missing");
}

// The width query counts characters, whatever their width on screen, after
// the codes are expanded and the markers and line breaks removed.
TEST_F(StringFileTest, TheWidthQueryCountsCharacters)
{
    // V1 = 12345 and S1 = "漢字" let "\v[1]" count 5 and "\s[1]" count 2, showing that the codes are
    // expanded before counting.
    h.SetVar(V1, 12345);
    h.SetText(S1, "漢字");
    const struct {
        std::string text;
        std::string count;
    } cases[] = {
        {"", "0"},
        {"日本語abc", "6"},
        {"ab\r\nあ\n", "3"},
        {"ｱｲｳ", "3"},
        {"ＡＢ", "2"},
        {"\\c[2]色\\E", "1"},
        {"\\v[1]", "5"},
        {"\\s[1]", "2"},
        {"\xEF\xBB\xBF" "a", "1"},
    };
    // Half-width and full-width characters both count 1. CR LF and LF count nothing, as does the
    // leading UTF-8 mark. A colour code counts nothing, while the character it colours counts 1.
    for (const auto& c : cases) {
        h.SetText(S0, "old");
        EXPECT_EQ(Run(StringOperation(S0, LITERAL | READ, 0, "<<GET_STRING_WIDTH_COUNT>>" + c.text)), c.count) << c.text;
    }
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(StringFileTest, Queries)
{
    Write("there.txt", "x");
    // Half a second of 8,000 Hz mono.
    gamekit::WriteFileBytes(Game() / "half.wav", gamekit::WriteWave16Samples(std::vector<int16_t>(4000, 0), 8000, 1));
    GameMap.tilesetImageName = "base.png";
    // Tile 31 answers with autotile index 30, tile 0 with the tileset image, and 32 or -1 with
    // "<<NotFound>>".
    GameMap.autotileImageNames[30] = "auto31.png";
    // The name query reads eventNameIndex. Both events carry id 4, and the id query is expected to
    // answer "Door", not "first".
    GameMap.eventNameIndex = {{"Door", 4}};
    GameMap.data.Events.resize(2);
    GameMap.data.Events[0].Id = 4;
    GameMap.data.Events[0].Name = "first";
    GameMap.data.Events[1].Id = 4;
    GameMap.data.Events[1].Name = "Door";
    // For event 0 the query joins the graphic and overlay names with LF. Index 1 is past the one
    // event, so it is not found.
    GameMap.events.resize(1);
    GameMap.events[0].graphicName = "hero.png";
    GameMap.events[0].overlayNames = {"hat.png"};
    h.SetCommonEvent(5, {}, "Heal");
    // Picture 2 answers with its file name, and the string picture 3 with its source text. Picture
    // 1 does not exist, and the index is rebuilt after the list is replaced.
    Game_ScreenPicture sun, words;
    sun.id = 2;
    sun.fileName = "Picture/sun.png";
    words.id = 3;
    words.isStringPicture = true;
    words.textBox.sourceText = "hello";
    Pictures.pictures = {sun, words};
    Pictures.RebuildIndex();

    const struct {
        std::string query;
        std::string answer;
    } cases[] = {
        {"<<GET_FILE_EXIST>>there.txt", "1"},
        {"<<GET_FILE_EXIST>>nothere.txt", "0"},
        {"<<GET_SOUNDTIME>>half.wav", "500"},
        {"<<GET_SOUNDTIME>>nothere.ogg", "-1"},
        {"<<GET_MAPEVENT_ID_FROM_NAME>>Door", "4"},
        {"<<GET_MAPEVENT_ID_FROM_NAME>>Window", "<<NotFound>>"},
        {"<<GET_MAPEVENT_NAME_FROM_ID>>4", "Door"},
        {"<<GET_MAPEVENT_NAME_FROM_ID>>5", "<<NotFound>>"},
        {"<<GET_COMMONEVENT_ID_FROM_NAME>>Heal", "5"},
        {"<<GET_COMMONEVENT_ID_FROM_NAME>>Harm", "<<NotFound>>"},
        {"<<GET_FILENAME_FROM_PICTURE>>1", "<<NotFound>>"},
        {"<<GET_FILENAME_FROM_PICTURE>>2", "Picture/sun.png"},
        {"<<GET_FILENAME_FROM_PICTURE>>3", "hello"},
        {"<<GET_TILE_FILENAME>>0", "base.png"},
        {"<<GET_TILE_FILENAME>>31", "auto31.png"},
        {"<<GET_TILE_FILENAME>>32", "<<NotFound>>"},
        {"<<GET_TILE_FILENAME>>-1", "<<NotFound>>"},
        {"<<GET_MAPEV_FILENAME>>0", "hero.png\nhat.png"},
        {"<<GET_MAPEV_FILENAME>>1", "<<NotFound>>"},
        {"<<GET_MAPEV_FILENAME>>-1", "<<NotFound>>"},
        {"<<GET_STRING_WIDTH_COUNT>>ab\r\nあ\n", "3"},
        {"<<GET_UNKNOWN>>", "<NoFile>"},
    };
    // Test play is on so that any guard error would be reported; every query must answer without
    // one. An unknown query gives "<NoFile>".
    h.SetTestPlay(true);
    for (const auto& c : cases) {
        h.SetText(S0, "old");
        EXPECT_EQ(Run(StringOperation(S0, LITERAL | READ, 0, c.query)), c.answer) << c.query;
        EXPECT_TRUE(h.Errors().empty()) << c.query;
    }
    h.SetText(S0, "kept");
    // The query text still passes the path guard: the ':' keeps S0 unchanged and reports the
    // guard's first line.
    EXPECT_EQ(Run(StringOperation(S0, LITERAL | READ, 0, "<<GET_STRING_WIDTH_COUNT>>a:b")), "kept");
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, GUARD_LINE1);
}

// Registers itself as the text entry service for its lifetime and unregisters on destruction. Open
// records its arguments and returns handles 1, 2 and so on. GetStatus reports 1 only for the
// handle stored in finished and typing for any other, so a test ends an entry by setting finished.
class FakeEntry : public TextEntryService {
public:
    FakeEntry() { SetTextEntryService(this); }
    ~FakeEntry() override { SetTextEntryService(nullptr); }
    int32_t Open(int32_t maxBytes, bool cancelAllowed, const std::string& startText) override
    {
        opened.push_back({maxBytes, cancelAllowed, startText});
        return ++lastHandle;
    }
    int GetStatus(int32_t handle) override { return handle == finished ? 1 : TEXT_ENTRY_TYPING; }
    // Every entry hands back the same text, so the stored result shows where it was placed.
    std::string GetContent(int32_t) override { return "typed"; }
    void Delete(int32_t) override {}
    bool IsOpen(int32_t) override { return true; }
    struct Opened {
        int32_t maxBytes;
        bool cancelAllowed;
        std::string startText;
    };
    std::vector<Opened> opened;
    int32_t lastHandle = 0;
    // 0 matches no handle that Open returns, so every entry stays in typing until a test sets
    // this.
    int32_t finished = 0;
};

TEST(StringInputTest, OpensTheEntryAndStoresTheTypedText)
{
    Harness h;
    FakeEntry entry;
    BasicGameData.GameDataUtf8 = 1;
    h.SetText(S0, std::string("a\x01\x02\x01" "b", 5));
    // APPEND with START_WITH_TARGET and a maximum of 10; the Probe after it shows when the command
    // has finished.
    h.SetCommonEvent(0, {StringOperation(S0, INPUT | APPEND | START_WITH_TARGET, 10), Probe()});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    h.RunFrame();
    ASSERT_EQ(entry.opened.size(), 1u);
    EXPECT_EQ(entry.opened[0].maxBytes, 10);
    EXPECT_FALSE(entry.opened[0].cancelAllowed);
    // The bytes between "a" and "b" reach the entry as a single backslash. Without CANCEL_ALLOWED,
    // cancelling is off and textInputNoCancel is 1.
    EXPECT_EQ(entry.opened[0].startText, "a\\b");
    EXPECT_EQ(Display.TextInputOpen, 1);
    EXPECT_EQ(SystemState.textInputState, 1);
    EXPECT_EQ(h.Main().textInputNoCancel, 1);
    // While the entry is typing, the command waits and the Probe has not run.
    EXPECT_TRUE(h.ProbeLines().empty());
    // Finishing handle 1 lets the next frame store the typed text and go on to the Probe.
    entry.finished = 1;
    h.RunFrame();
    // Append: the old text, then what was typed.
    EXPECT_EQ(h.Text(S0), std::string("a\x01\x02\x01" "btyped", 10));
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{1}));
}

// In these cases a maximum of 10 becomes 15 bytes in version 229 and in a code-page game, but
// stays 10 for UTF-8 from version 230. An asked 1 becomes 4 and 9000 becomes 5000.
TEST(StringInputTest, MaximumCountsBytesOfTheGamesEncoding)
{
    const struct {
        int version;
        int utf8Game;
        int32_t asked;
        int32_t bytes;
    } cases[] = {{229, 1, 10, 15}, {230, 1, 10, 10}, {250, 0, 10, 15}, {250, 1, 1, 4}, {250, 1, 9000, 5000}};
    for (const auto& c : cases) {
        Harness h;
        FakeEntry entry;
        h.SetDataVersion(c.version);
        BasicGameData.GameDataUtf8 = c.utf8Game;
        h.SetCommonEvent(0, {StringOperation(S0, INPUT | CANCEL_ALLOWED, c.asked)});
        h.Start();
        h.Main().StartCommonEvent(1, 0);
        h.RunFrame();
        ASSERT_EQ(entry.opened.size(), 1u);
        EXPECT_EQ(entry.opened[0].maxBytes, c.bytes) << c.version << " " << c.asked;
        EXPECT_TRUE(entry.opened[0].cancelAllowed);
    }
}

TEST(StringInputTest, ASecondRequestWaitsUntilTheFirstEnds)
{
    Harness h;
    FakeEntry entry;
    h.SetCommonEvent(0, {StringOperation(S0, INPUT, 10), Probe()});
    h.SetCommonEvent(1, {StringOperation(S1, INPUT, 10), Probe()});
    // Common event 1 runs in parallel and asks for input while the main interpreter's entry is
    // open.
    h.AddParallelCommonEvent(1);
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    // Three frames are enough for the parallel request to be repeated, yet Open must have been
    // called just once.
    for (int frame = 0; frame < 3; ++frame) h.RunFrame();
    // One entry is open; the other interpreter asks again each frame.
    ASSERT_EQ(entry.opened.size(), 1u);
    // After the first entry finishes, the second request opens within two frames.
    entry.finished = 1;
    h.RunFrame();
    h.RunFrame();
    EXPECT_EQ(entry.opened.size(), 2u);
}

} // namespace
} // namespace interpreter_test
