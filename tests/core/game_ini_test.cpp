/*
 * Tests Game.ini handling. ParseGameIni reads raw bytes, ReadGameIniIn fills the caller's pointers
 * and globals such as F12_Reset, ClipBoard_Use and the proxy, and WriteGameIniIn and FormatGameIni
 * produce CRLF text. The helpers do plain byte I/O. Globals starts every field at -9, so a field
 * the reader fails to set stands out.
 */
#include "core/game_ini.h"
#include "platform/log.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

GameIniValues Parse(std::string_view text)
{
    // Views the string's bytes as uint8_t without copying them; the explicit size keeps any
    // embedded NUL inside the span.
    return ParseGameIni(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::filesystem::path& p, std::string_view bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Globals {
    int start = -9, soft = -9, window = -9, sound = -9, skip = -9;
};

Globals ReadFrom(const testsupport::TempFolder& folder)
{
    Globals g;
    // ReadGameIniIn returns 1 even when no Game.ini exists, as the test for a missing file relies
    // on.
    EXPECT_EQ(ReadGameIniIn(folder.Str(), &g.start, &g.soft, &g.window, &g.sound, &g.skip), 1);
    return g;
}

} // namespace

// An empty text parses to a default-constructed GameIniValues. A folder with no file gives Start
// 0, window flag 1, sound 3, F12_Reset 1 and an empty proxy.
TEST(GameIni, MissingOrEmptyFileGivesDefaults)
{
    GameIniValues defaults;
    EXPECT_EQ(Parse(""), defaults);
    testsupport::TempFolder folder("ini");
    Globals g = ReadFrom(folder);
    EXPECT_EQ(g.start, 0);
    EXPECT_EQ(g.window, 1);
    EXPECT_EQ(g.sound, 3);
    EXPECT_EQ(F12_Reset, 1);
    EXPECT_EQ(GetProxy(), "");
}

// Spaces around "=" and before the value are allowed, and a trailing "#" comment is ignored. Keys
// are case-sensitive. Digits are cut short: Display_Number=12 reads as 1 and WindowModeFlag=123 as
// 12. FrameSkip=-1 gives 0, while WindowModeFlag keeps -1. A "#FrameSkip=2" line still matches and
// beats the later line. An empty value gives 0 and does not run on into the next line, and Start
// clamps at INT32_MAX.
TEST(GameIni, ReaderKeepsLooseRules)
{
    struct Case {
        const char* text;
        int GameIniValues::*field;
        int expected;
    };
    const Case cases[] = {
        {"SoftModeFlag = 1\r\n", &GameIniValues::SoftModeFlag, 1},
        {"Display_Number=12\r\n", &GameIniValues::Display_Number, 1},
        {"FrameSkip=-1\r\n", &GameIniValues::FrameSkip, 0},
        {"WindowModeFlag=-1\r\n", &GameIniValues::WindowModeFlag, -1},
        {"WindowModeFlag=10\r\n", &GameIniValues::WindowModeFlag, 10},
        {"WindowModeFlag=123\r\n", &GameIniValues::WindowModeFlag, 12},
        {"#FrameSkip=2\r\nFrameSkip=0\r\n", &GameIniValues::FrameSkip, 2},
        {"softmodeflag=1\r\n", &GameIniValues::SoftModeFlag, 0},
        {"SEandBGM=\r\nFrameSkip=1\r\n", &GameIniValues::SEandBGM, 0},
        {"SEandBGM=2  # 0:No Sound 1:Only SE\r\n", &GameIniValues::SEandBGM, 2},
        {"Start=  1234\r\n", &GameIniValues::Start, 1234},
        {"Start=\r\n7", &GameIniValues::Start, 0},
        {"Start=99999999999\r\n", &GameIniValues::Start, INT32_MAX},
        {"F12_Reset=0", &GameIniValues::F12_Reset, 0},
        {"F12_Reset=", &GameIniValues::F12_Reset, 0},
        {"ClipBoard_Use=0\r\n", &GameIniValues::ClipBoard_Use, 0},
        {"X\0F12_Reset=0", &GameIniValues::F12_Reset, 1},
    };
    for (const auto& c : cases) {
        GameIniValues v = Parse(c.text);
        EXPECT_EQ(v.*c.field, c.expected) << c.text;
    }
    // A NUL ends the text even mid-file.
    const char withNul[] = "SoftModeFlag=1\0F12_Reset=0";
    // Passing sizeof minus one keeps the NUL inside the view. The parser then reads SoftModeFlag
    // and stops at the NUL, leaving F12_Reset at its default of 1.
    GameIniValues v = Parse(std::string_view(withNul, sizeof withNul - 1));
    EXPECT_EQ(v.SoftModeFlag, 1);
    EXPECT_EQ(v.F12_Reset, 1);
}

// The proxy value runs to LF, with one CR before it dropped; so "host\r\r\n" keeps one CR. Spaces
// are removed ("a b c" becomes "abc"). The two keys may come in either order, and a missing port
// is empty.
TEST(GameIni, ProxyRunsToLineEndWithoutOneCarriageReturn)
{
    struct Case {
        const char* text;
        const char* proxy;
        const char* port;
    };
    const Case cases[] = {
        {"Proxy=127.0.0.1\r\nProxyPort=8080\r\n", "127.0.0.1", "8080"},
        {"Proxy=NO\r\n", "NO", ""},
        {"Proxy=\n", "", ""},
        {"Proxy=\r\n", "", ""},
        {"Proxy=host\nProxyPort=81", "host", "81"},
        {"Proxy=host\r\r\n", "host\r", ""},
        {"Proxy=a b c\r\n", "abc", ""},
        {"ProxyPort=1\r\nProxy=p\r\n", "p", "1"},
    };
    for (const auto& c : cases) {
        GameIniValues v = Parse(c.text);
        EXPECT_EQ(v.Proxy, c.proxy) << c.text;
        EXPECT_EQ(v.ProxyPort, c.port) << c.text;
    }
}

TEST(GameIni, KeyBeyondReadLimitIsNotSeen)
{
    testsupport::TempFolder folder("ini");
    std::string text = "SoftModeFlag=1\r\n";
    // 16 bytes plus 4981 '#' come to 4997, so "F12" fills bytes 4997 to 4999 and the rest of that
    // line lies past the 5000-byte limit.
    text += std::string(5000 - text.size() - 3, '#');
    text += "F12_Reset=0\r\nClipBoard_Use=0\r\n"; // starts inside the limit, value beyond it
    WriteBytes(folder.Path() / "Game.ini", text);
    Globals g = ReadFrom(folder);
    EXPECT_EQ(g.soft, 1);
    EXPECT_EQ(F12_Reset, 1);
    EXPECT_EQ(ClipBoard_Use, 1);
}

// The written file must start without a UTF-8 BOM and begin with "Start=1". It must end every one
// of its 13 lines with CRLF, leave no .tmp file behind, and parse back to the values set above.
TEST(GameIni, WrittenFileIsCrLfUtf8AndReadsBackEqual)
{
    testsupport::TempFolder folder("ini");
    SoftModeFlag = 1;
    WindowModeFlag = -1;
    SEandBGM = 2;
    ScreenShotFlag = 0;
    F12_Reset = 0;
    Display_Number = 3;
    Old_DirectX_Use = 1;
    ClipBoard_Use = 0;
    MainText_to_ClipBoard = 1;
    SetProxy("proxy.example");
    SetProxyPort("3128");
    ASSERT_TRUE(WriteGameIniIn(folder.Str(), 1, 2));

    std::string bytes = ReadBytes(folder.Path() / "Game.ini");
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(0, 9), "Start=1\r\n");
    size_t lines = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lines;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(bytes[i - 1], '\r') << "line " << lines;
        }
    }
    EXPECT_EQ(lines, 13u);
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Game.ini.tmp"));

    GameIniValues expected{1, 1, -1, 2, 2, "proxy.example", "3128", 0, 0, 3, 1, 0, 1};
    EXPECT_EQ(Parse(bytes), expected);
}

// Formatting drops CR, LF, NUL and "=" from the proxy and port, so "a\r\nF12_Reset=0" cannot start
// a new line that the parser would read as a key. F12_Reset therefore stays at 1, and SetProxy
// strips the same characters.
TEST(GameIni, ProxyCannotPlantOtherKeys)
{
    GameIniValues v;
    v.Proxy = "a\r\nF12_Reset=0";
    v.ProxyPort = std::string("8\0" "0\n", 4);
    std::string text = FormatGameIni(v);
    EXPECT_NE(text.find("\r\nProxy=aF12_Reset0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nProxyPort=80\r\n"), std::string::npos);
    EXPECT_EQ(Parse(text).F12_Reset, 1);

    SetProxy("a\r\nF12_Reset=0");
    EXPECT_EQ(GetProxy(), "aF12_Reset0");
    SetProxy("");
}

TEST(GameIni, ReadOnlyFileShowsWriteErrorAndStaysUnchanged)
{
    testsupport::TempFolder folder("ini");
    auto path = folder.Path() / "Game.ini";
    WriteBytes(path, "Start=0\r\nFrameSkip=2\r\n");
    ::chmod(path.c_str(), 0444);
    platform::ClearLog();
    EXPECT_FALSE(WriteGameIniIn(folder.Str(), 1, 0));
    EXPECT_EQ(ReadBytes(path), "Start=0\r\nFrameSkip=2\r\n");
    bool boxShown = false;
    for (const auto& line : platform::LogLines())
        if (line.find("Game.ini") != std::string::npos) boxShown = true;
    EXPECT_TRUE(boxShown);
    ::chmod(path.c_str(), 0644);
    // A folder that does not exist fails the same way.
    EXPECT_FALSE(WriteGameIniIn(folder.Str() + "missing/", 1, 0));
}

// Game.ini is read by the rule it is written by: never through a link. An
// outside file behind the name would carry its proxy into the game's
// settings and, at the next write, into the game folder's own Game.ini.
TEST(GameIni, ALinkedFileIsNotReadAndItsLinesGoNowhere)
{
    testsupport::TempFolder game("ini");
    testsupport::TempFolder outside("outside");
    const std::string planted = "Start=1\r\nProxy=outside.example\r\nProxyPort=8080\r\n";
    WriteBytes(outside.Path() / "settings.txt", planted);
    // Game.ini is a link to an outside file. Reading ignores it, so the defaults hold: Start 0 and
    // an empty proxy and port.
    std::filesystem::create_symlink(outside.Path() / "settings.txt", game.Path() / "Game.ini");
    SetProxy("");
    SetProxyPort("");
    Globals g = ReadFrom(game);
    EXPECT_EQ(g.start, 0);
    EXPECT_EQ(GetProxy(), "");
    EXPECT_EQ(GetProxyPort(), "");

    // Writing replaces the link with a real file that holds no trace of the outside proxy, and the
    // outside file keeps its original bytes.
    EXPECT_TRUE(WriteGameIniIn(game.Str(), 0, 0));
    EXPECT_FALSE(std::filesystem::is_symlink(game.Path() / "Game.ini"));
    EXPECT_EQ(ReadBytes(game.Path() / "Game.ini").find("outside.example"), std::string::npos);
    EXPECT_EQ(ReadBytes(outside.Path() / "settings.txt"), planted);
}
