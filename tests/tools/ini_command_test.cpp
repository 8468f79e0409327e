/*
 * Runs zorvtool's ini subcommand on a game folder's Game.ini, with stdout and stderr merged. The
 * first test feeds a hand-written file with spaces around =, a line starting with #, CRLF and LF
 * endings and empty values. It checks the values printed, which differ from the file's in several
 * lines and include keys the file lacks. The second test writes a new Game.ini with --write and
 * --proxy and checks its CRLF lines and how the proxy value is cleaned. It then makes the file
 * read-only and checks that a second write fails with the runtime's message and leaves the bytes
 * unchanged.
 */
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using testsupport::ToolRun;

// Merged output is used so that ini's error text lands in out, where the read-only check searches
// for it.
ToolRun Zorvtool(const std::vector<std::string>& args) { return testsupport::RunZorvtoolMerged(args); }

void WriteBytes(const std::filesystem::path& p, std::string_view bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(IniCommand, PrintsWhatTheRuntimeReads)
{
    testsupport::TempFolder folder("inicmd");
    WriteBytes(folder.Path() / "Game.ini",
               "SoftModeFlag = 1\r\n#FrameSkip=2\r\nFrameSkip=0\r\nDisplay_Number=12\r\nSEandBGM=\r\nProxy=\n");
    ToolRun r = Zorvtool({"ini", folder.Str()});
    EXPECT_EQ(r.status, 0) << r.out;
    // FrameSkip takes 2 from the line starting with #, Display_Number 12 prints as 1, the empty
    // SEandBGM prints as 0 and the empty Proxy as a quoted empty string. WindowModeFlag and
    // F12_Reset appear without being in the file.
    for (const char* line : {"SoftModeFlag=1\n", "FrameSkip=2\n", "Display_Number=1\n", "SEandBGM=0\n",
                             "Proxy=\"\"\n", "WindowModeFlag=1\n", "F12_Reset=1\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
}

TEST(IniCommand, WritesCrLfAndRefusesReadOnlyFile)
{
    testsupport::TempFolder folder("inicmd");
    // The proxy carries CRLF and an embedded key=value, so the checks below show CR, LF and = are
    // dropped and no F12_Reset=0 line gets in.
    ToolRun r = Zorvtool({"ini", folder.Str(), "--proxy", "a\r\nF12_Reset=0", "--write", "0", "1"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string bytes = ReadBytes(folder.Path() / "Game.ini");
    EXPECT_NE(bytes.find("\r\nProxy=aF12_Reset0\r\n"), std::string::npos) << bytes;
    EXPECT_NE(r.out.find("F12_Reset=1\n"), std::string::npos) << r.out;
    EXPECT_NE(bytes.find("SEandBGM=3  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\r\n"), std::string::npos) << bytes;

    ::chmod((folder.Path() / "Game.ini").c_str(), 0444);
    r = Zorvtool({"ini", folder.Str(), "--write", "1", "0"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("Cannot write to Game.ini \r\nCheck Access Permission settings."), std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(folder.Path() / "Game.ini"), bytes);
    ::chmod((folder.Path() / "Game.ini").c_str(), 0644);
}
