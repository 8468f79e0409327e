/*
 * Drives the zorvtool archive subcommands as a separate process against archives built in memory
 * by gamekit::WriteArchive. It covers extraction, listing and repacking, refusal of entry names
 * that leave the target folder, the messages for damaged archives, and streaming of a large entry.
 * Each test writes its archive into a fresh temporary folder, runs the tool, and checks the exit
 * status, the output and the files written.
 */
#include "files/archive/archive_key_settings.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using gamekit::ArchiveItem;

namespace {

using testsupport::ToolRun;

// Runs the tool with its output streams merged into run.out, so message checks see everything it
// printed.
ToolRun Zorvtool(const std::vector<std::string>& args) { return testsupport::RunZorvtoolMerged(args); }

std::string P(const std::filesystem::path& p) { return p.string(); }

void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> B(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The value counts 100 ns ticks: divided by 10^7 it is 13222353600 s, and subtracting 11644473600
// s gives the 1577880000 Unix seconds checked below.
constexpr uint64_t NOON_2020 = 132223536000000000ull; // 2020-01-01 12:00:00 UTC

} // namespace

TEST(ArchiveCommand, ExtractsCp932NamesAsUtf8WithTimes)
{
    testsupport::TempFolder folder("archivecmd");
    std::vector<ArchiveItem> tree = {
        ArchiveItem::File("\x83\x65.png", B("te"), NOON_2020),
        ArchiveItem::File("\x83\x45.png", B("u"), NOON_2020),
        ArchiveItem::Folder("\x83\x5C", {ArchiveItem::File("\x95\x5C\x8E\xA6.png", B("hyoji"), NOON_2020)}),
    };
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0); // what start-up picks for kind 0
    options.form = gamekit::ArchiveForm::LzHuffman;
    WriteBytes(folder.Path() / "a.zorv", gamekit::WriteArchive(tree, options));

    // Extraction must write the CP932-coded names as the UTF-8 paths read below.
    ToolRun run = Zorvtool({"archive", "extract", P(folder.Path() / "a.zorv"), P(folder.Path() / "out")});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadText(folder.Path() / "out" / "テ.png"), "te");
    EXPECT_EQ(ReadText(folder.Path() / "out" / "ウ.png"), "u");
    EXPECT_EQ(ReadText(folder.Path() / "out" / "ソ" / "表示.png"), "hyoji");
    // file_clock time is converted to system time so the stored time compares as Unix seconds.
    auto when = std::filesystem::last_write_time(folder.Path() / "out" / "テ.png");
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(when).time_since_epoch()).count();
    EXPECT_EQ(seconds, 1577880000);

    // Packing the extracted tree as UTF-16LE lists the same entries.
    ToolRun listed = Zorvtool({"archive", "list", P(folder.Path() / "a.zorv")});
    ASSERT_EQ(listed.status, 0);
    ASSERT_EQ(Zorvtool({"archive", "pack", P(folder.Path() / "out"), P(folder.Path() / "w.zorv"), "--code-page", "1200",
                        "--form", "lz", "--default-key"}).status, 0);
    ToolRun wide = Zorvtool({"archive", "list", P(folder.Path() / "w.zorv"), "--default-key"});
    ASSERT_EQ(wide.status, 0) << wide.out;
    // Keeps the text before the first tab of each line and sorts, so the two listings compare by
    // names alone, whatever their order and other columns.
    auto names = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find('\t')));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(wide.out), names(listed.out));
    EXPECT_EQ(names(listed.out), (std::vector<std::string>{"ウ.png", "ソ", "ソ/表示.png", "テ.png"}));

    // A second extract writes over nothing.
    std::ofstream(folder.Path() / "out" / "テ.png", std::ios::trunc) << "mine";
    ToolRun again = Zorvtool({"archive", "extract", P(folder.Path() / "a.zorv"), P(folder.Path() / "out")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(ReadText(folder.Path() / "out" / "テ.png"), "mine");
}

TEST(ArchiveCommand, RefusesNamesThatLeaveTheFolder)
{
    testsupport::TempFolder folder("archivecmd");
    // Each bad name is a folder holding evil.txt, followed by a good file, so extraction must
    // refuse that entry and still go on to good.txt.
    for (std::string bad : {"..", ".", "a\\b", "a/b"}) {
        std::vector<ArchiveItem> tree = {ArchiveItem::Folder(bad, {ArchiveItem::File("evil.txt", B("x"))}),
                                         ArchiveItem::File("good.txt", B("g"))};
        gamekit::ArchiveWriteOptions options;
        options.noKey = true;
        WriteBytes(folder.Path() / "bad.zorv", gamekit::WriteArchive(tree, options));
        // The output tree is rebuilt each round so files left by one name cannot satisfy the next
        // round's checks.
        std::filesystem::remove_all(folder.Path() / "x");
        std::filesystem::create_directories(folder.Path() / "x" / "in");
        ToolRun run = Zorvtool({"archive", "extract", P(folder.Path() / "bad.zorv"), P(folder.Path() / "x" / "in")});
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_NE(run.out.find("refused entry name"), std::string::npos) << bad << run.out;
        EXPECT_EQ(ReadText(folder.Path() / "x" / "in" / "good.txt"), "g") << bad;
        // evil.txt must be absent both beside and inside the target folder, whichever way the name
        // could have resolved.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x" / "evil.txt")) << bad;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x" / "in" / "evil.txt")) << bad;
    }
}

TEST(ArchiveCommand, DamagedArchivesGiveTheirMessage)
{
    testsupport::TempFolder folder("archivecmd");
    std::vector<ArchiveItem> tree = {ArchiveItem::Folder("Sub", {ArchiveItem::File("f.bin", B("contents of f"))})};
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    // One valid archive is the base that each case damages by changing one byte or cutting bytes
    // off.
    const std::vector<uint8_t> good = gamekit::WriteArchive(tree, options);
    struct Case { const char* name; std::vector<uint8_t> bytes; std::string message; };
    // Copies the good bytes and sets one index, so each case differs from the valid archive in a
    // single byte.
    auto with = [&](size_t at, uint8_t value) {
        auto v = good;
        v[at] = value;
        return v;
    };
    const Case cases[] = {
        {"magic", with(1, 'Y'), "not an archive"},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 3), "not an archive"},
        {"version 7", with(2, 7), "unsupported archive version 7"},
        {"version 9", with(2, 9), "unsupported archive version 9"},
        {"cut block", std::vector<uint8_t>(good.begin(), good.end() - 5), "damaged archive"},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "damaged archive"},
        {"block size", with(6, 0x7F), "damaged archive"},
        {"wrong kind key", with(46, 44), "damaged archive"}, // kind 300 picks the other key string
    };
    for (const Case& c : cases) {
        auto path = folder.Path() / "d.zorv";
        WriteBytes(path, c.bytes);
        ToolRun run = Zorvtool({"archive", "extract", P(path), P(folder.Path() / "o")});
        EXPECT_EQ(run.status, 1) << c.name;
        // The output must be exactly the tool name, the path and the message on one line.
        EXPECT_EQ(run.out, "zorvtool: " + path.string() + ": " + c.message + "\n") << c.name;
    }
    auto path = folder.Path() / "good.zorv";
    WriteBytes(path, good);
    // The undamaged archive still lists, starting with its folder name followed by a tab.
    EXPECT_EQ(Zorvtool({"archive", "list", P(path)}).out.substr(0, 4), "Sub\t");
}

TEST(ArchiveCommand, ExtractStreamsAnEntryLargerThanMemoryShouldHold)
{
    testsupport::TempFolder folder("archivebomb");
    // 400 << 20 is 419430400 bytes, 400 MiB.
    constexpr uint32_t SIZE = uint32_t{400} << 20;
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    WriteBytes(folder.Path() / "a.zorv",
               gamekit::WriteArchive({ArchiveItem::LzCoded("Zeros.dat", gamekit::EncodeArchiveLzZeros(SIZE), SIZE),
                                      ArchiveItem::File("b.txt", B("b"))},
                                     options));
    // An archive of the small entry alone is the measure of the run's memory.
    WriteBytes(folder.Path() / "small.zorv", gamekit::WriteArchive({ArchiveItem::File("b.txt", B("b"))}, options));
    ToolRun small = Zorvtool({"archive", "extract", P(folder.Path() / "small.zorv"), P(folder.Path() / "small")});
    ASSERT_EQ(small.status, 0) << small.out;
    ASSERT_GT(small.peakRssKb, 0);
    ToolRun run = Zorvtool({"archive", "extract", P(folder.Path() / "a.zorv"), P(folder.Path() / "out")});
    ASSERT_EQ(run.status, 0) << run.out;
    // Streamed: far less than the entry's 400 MiB over the small run.
    EXPECT_LT(run.peakRssKb, small.peakRssKb + 64 * 1024) << "the small archive took " << small.peakRssKb << " KiB";
    const auto big = folder.Path() / "out" / "Zeros.dat";
    ASSERT_EQ(std::filesystem::file_size(big), SIZE);
    std::ifstream in(big, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    bool zeros = true;
    // The loop also handles the final short read, where read fails but gcount still holds the
    // bytes read.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) zeros = zeros && chunk[static_cast<size_t>(i)] == 0;
    }
    EXPECT_TRUE(zeros);
    EXPECT_EQ(ReadText(folder.Path() / "out" / "b.txt"), "b");
    // Removes the 400 MiB file before the test ends.
    std::filesystem::remove(big);
}
