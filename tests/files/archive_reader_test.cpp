/*
 * Builds archive images with gamekit::WriteArchive and writes them to a temporary folder. Each
 * image is opened through DataArchive from the file and into memory, and files are read back
 * through ArchiveStream. The round-trip suite crosses each stored form and Huffman size with four
 * key choices and both block forms. Other tests cover per-file key strings, code pages, stream
 * seeking and end flags, folder walks with wildcard search, and images patched or cut short that
 * must be refused. Each test builds an ArchiveItem tree, writes it, opens it with the key string
 * it was written with, and compares.
 */
#include "files/archive/archive_key_settings.h"
#include "files/archive/archive_name.h"
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"
#include "files/encoding.h"
#include "tests/files/archive_test_util.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"

#include <gtest/gtest.h>

#include <fstream>

using archivetest::Bytes;
using gamekit::ArchiveForm;
using gamekit::ArchiveItem;
using gamekit::ArchiveWriteOptions;

namespace {

// The stream is local, so it is flushed and closed on return, before any caller opens the path.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a whole file through a stream, in uneven pieces.
std::optional<std::vector<uint8_t>> ReadAll(DataArchive& archive, std::string_view path)
{
    // Returns nullopt only when Open fails, so a missing file differs from an empty one. Otherwise
    // it reads until Read returns 0, then expects the end flag to be -1 and the byte count to
    // equal Size.
    ArchiveStream stream;
    if (stream.Open(archive, path) != 0) return std::nullopt;
    std::vector<uint8_t> out;
    // 4099 is not a round size, so successive reads start at shifting offsets rather than lining
    // up with power-of-two boundaries.
    uint8_t buffer[4099];
    while (size_t n = stream.Read(buffer, sizeof buffer)) out.insert(out.end(), buffer, buffer + n);
    EXPECT_EQ(stream.IsEnd(), -1);
    EXPECT_EQ(out.size(), stream.Size());
    return out;
}

std::vector<std::string> SearchNames(DataArchive& archive, std::string_view pattern)
{
    std::vector<std::string> names;
    ArchiveFindInfo info;
    // FindFirst both returns the handle and fills info with the first match, so that name is
    // stored before FindNext is called. Any nonzero FindNext result ends the list, and a nullopt
    // handle gives an empty list.
    std::optional<ArchiveSearch> search = archive.FindFirst(pattern, info);
    if (!search) return names;
    do names.push_back(info.name);
    while (archive.FindNext(*search, info) == 0);
    return names;
}

// An archive opened both ways from one image.
struct BothWays {
    // folder is declared first so it exists before the constructor builds path from it. Members
    // are destroyed in reverse order, so both archives go before the folder.
    testsupport::TempFolder folder{"archive"};
    std::filesystem::path path;
    DataArchive onDisk;
    DataArchive inMemory;

    // A failed open only marks the test failed, with LastReason attached. Construction goes on,
    // and later reads report their own failures.
    BothWays(const std::vector<uint8_t>& image, std::optional<std::string_view> key)
    {
        path = folder.Path() / "Data.zorv";
        WriteFile(path, image);
        EXPECT_EQ(onDisk.OpenFromFile(path.string(), key), 0) << onDisk.LastReason();
        EXPECT_EQ(inMemory.OpenFromFileToMemory(path.string(), key, false), 0) << inMemory.LastReason();
    }
};

} // namespace

// Every content, stored form, Huffman size, key choice and block form reads
// back byte for byte, from the file and from memory. One instance per
// stored form and Huffman size keeps each run short under the sanitizers.
struct StoredFormCase {
    ArchiveForm form;
    // Passed to ArchiveWriteOptions::huffmanKb. The suite uses 0, 4 and 255 for the Huffman forms
    // and 255 for Plain and Lz.
    uint8_t huffmanKb;
};

class ArchiveRoundTrip : public testing::TestWithParam<StoredFormCase> {};

TEST_P(ArchiveRoundTrip, EveryFileReadsBack)
{
    struct Content { std::string path; std::vector<uint8_t> bytes; };
    // The tree below takes bytes from this list by index, so each path here must be where the tree
    // puts that content. Reordering the list breaks the pairing. Sizes include 0, 1, a 64 KiB run,
    // 200 KiB of random bytes, and 8192 against 8193.
    const std::vector<Content> contents = {
        {"empty.bin", {}},
        {"one.bin", {0x5A}},
        {"BasicData/run.bin", std::vector<uint8_t>(65536, 0x33)},
        {"BasicData/Map/random.bin", archivetest::Random(200 * 1024, 11)},
        {"BasicData/Map/text.txt", archivetest::TextLike(30000, 12)},
        {"Picture/edge8192.bin", archivetest::Random(8192, 13)},
        {"Picture/edge8193.bin", archivetest::TextLike(8193, 14)},
    };
    // Runs at once and yields the root: two files plus folders BasicData and Picture, with Map
    // inside BasicData.
    auto tree = [&] {
        std::vector<ArchiveItem> map = {ArchiveItem::File("random.bin", contents[3].bytes),
                                        ArchiveItem::File("text.txt", contents[4].bytes)};
        std::vector<ArchiveItem> basic = {ArchiveItem::File("run.bin", contents[2].bytes),
                                          ArchiveItem::Folder("Map", map)};
        std::vector<ArchiveItem> picture = {ArchiveItem::File("edge8192.bin", contents[5].bytes),
                                            ArchiveItem::File("edge8193.bin", contents[6].bytes)};
        return std::vector<ArchiveItem>{ArchiveItem::File("empty.bin", {}), ArchiveItem::File("one.bin", {0x5A}),
                                        ArchiveItem::Folder("BasicData", basic), ArchiveItem::Folder("Picture", picture)};
    }();

    struct Key { const char* name; std::optional<std::string> key; bool noKey; };
    // "none" writes and opens without a key string, "empty" with an empty one, and "set" with a
    // real one. "no-key" sets noKey yet still passes the same key string at open, and its files
    // must still read back.
    const Key keys[] = {{"none", std::nullopt, false}, {"empty", "", false}, {"set", "K3y!", false}, {"no-key", "K3y!", true}};
    const ArchiveForm form = GetParam().form;
    const uint8_t n = GetParam().huffmanKb;
    for (const Key& key : keys) {
        for (bool plainBlock : {false, true}) {
            ArchiveWriteOptions options;
            options.form = form;
            options.huffmanKb = n;
            options.keyString = key.key;
            options.noKey = key.noKey;
            options.plainBlock = plainBlock;
            // Each of the eight passes writes a fresh image into its own temporary folder.
            BothWays archive(gamekit::WriteArchive(tree, options), key.key);
            for (DataArchive* a : {&archive.onDisk, &archive.inMemory}) {
                for (const Content& c : contents) {
                    auto got = ReadAll(*a, c.path);
                    // Stops the test at the first file that fails to open, since comparing bytes
                    // would then mean nothing.
                    ASSERT_TRUE(got) << c.path << " form " << int(form) << " N " << int(n) << " key " << key.name;
                    EXPECT_EQ(*got, c.bytes) << c.path << " form " << int(form) << " N " << int(n) << " key " << key.name
                                             << (a->IsMemory() ? " memory" : " file");
                }
            }
        }
    }
}

// Eight instances: Plain and Lz once each, and Huffman and LzHuffman with sizes 0, 4 and 255.
INSTANTIATE_TEST_SUITE_P(StoredForms, ArchiveRoundTrip,
                         testing::Values(StoredFormCase{ArchiveForm::Plain, 255}, StoredFormCase{ArchiveForm::Lz, 255},
                                         StoredFormCase{ArchiveForm::Huffman, 0}, StoredFormCase{ArchiveForm::Huffman, 4},
                                         StoredFormCase{ArchiveForm::Huffman, 255}, StoredFormCase{ArchiveForm::LzHuffman, 0},
                                         StoredFormCase{ArchiveForm::LzHuffman, 4}, StoredFormCase{ArchiveForm::LzHuffman, 255}));

TEST(DataArchive, KeyTextsAndKeyStrings)
{
    std::vector<ArchiveItem> tree = {ArchiveItem::Folder(
        "BasicData", {ArchiveItem::File("Game.dat", Bytes("g")), ArchiveItem::Folder("Map", {ArchiveItem::File("a.dat", Bytes("a"))})})};
    struct Case { std::optional<std::string> key; const char* path; const char* text; };
    // The key text is the key string, then the upper-cased file name, then the folder names from
    // innermost out. With "xy", BasicData\Game.dat gives "xy" + "GAME.DAT" + "BASICDATA". Without
    // a key string, other characters precede the path part.
    const Case cases[] = {
        {std::nullopt, "BasicData/Map/a.dat", "QMWTRVKNA.DATMAPBASICDATA"},
        {"", "BasicData/Game.dat", "GAME.DATBASICDATA"},
        {"xy", "BasicData\\Game.dat", "xyGAME.DATBASICDATA"},
    };
    for (const Case& c : cases) {
        ArchiveWriteOptions options;
        options.keyString = c.key;
        BothWays archive(gamekit::WriteArchive(tree, options), c.key);
        // FindFile ignores case and accepts either separator, and it returns the folder and entry
        // that BuildFileKeyString takes.
        auto found = archive.onDisk.FindFile(c.path);
        ASSERT_TRUE(found);
        EXPECT_EQ(archive.onDisk.BuildFileKeyString(found->folder, found->entry), c.text);
    }

    // The archive only opens with the key string it was written with.
    ArchiveWriteOptions options;
    // The header records kind 300. Opening with kind 0's key string is refused with -1, while kind
    // 300's opens.
    options.keyString = ArchiveKeySettings::KeyStringForKind(300);
    options.kind = 300;
    testsupport::TempFolder folder("archive");
    WriteFile(folder.Path() / "k.zorv", gamekit::WriteArchive(tree, options));
    DataArchive wrong;
    EXPECT_EQ(wrong.OpenFromFile((folder.Path() / "k.zorv").string(), ArchiveKeySettings::KeyStringForKind(0)), -1);
    DataArchive right;
    EXPECT_EQ(right.OpenFromFile((folder.Path() / "k.zorv").string(), ArchiveKeySettings::KeyStringForKind(300)), 0);
    EXPECT_EQ(right.Header().Kind(), 300);
}

TEST(DataArchive, Cp932NamesAreReadByCharacter)
{
    // テ = 83 65, ウ = 83 45: their trail bytes are 'e' and 'E', which a
    // byte-wise upper-casing would make equal. 表 = 95 5C: its trail byte
    // is '\\', which a byte-wise split would take for a separator.
    const std::string te = "\x83\x65", u = "\x83\x45", so = "\x83\x5C", hyo = "\x95\x5C", ji = "\x8E\xA6";
    std::vector<ArchiveItem> tree = {
        ArchiveItem::File(te + ".png", Bytes("te")),
        ArchiveItem::File(u + ".png", Bytes("u")),
        ArchiveItem::Folder(so, {ArchiveItem::File(hyo + ji + ".png", Bytes("hyoji"))}),
    };
    ArchiveWriteOptions options;
    options.codePage = 932;
    options.form = ArchiveForm::LzHuffman;
    BothWays archive(gamekit::WriteArchive(tree, options), std::nullopt);
    DataArchive& a = archive.onDisk;
    // Lookups fold only ASCII letters: ".PNG" finds ".png", yet te and u, which differ only in a
    // trail byte, stay apart.
    EXPECT_EQ(ReadAll(a, te + ".png"), Bytes("te"));
    EXPECT_EQ(ReadAll(a, te + ".PNG"), Bytes("te"));
    EXPECT_EQ(ReadAll(a, u + ".png"), Bytes("u"));
    // The 0x5C trail bytes of so and hyo never split the path; only the written '/' or '\\' does.
    EXPECT_EQ(ReadAll(a, so + "/" + hyo + ji + ".png"), Bytes("hyoji"));
    EXPECT_EQ(ReadAll(a, so + "\\" + hyo + ji + ".PNG"), Bytes("hyoji"));
    // The file is inside folder so, so the same name at the root finds nothing.
    EXPECT_FALSE(ReadAll(a, hyo + ji + ".png"));

    ArchiveSearchName lower = MakeArchiveSearchName(te, 932);
    ArchiveSearchName upper = MakeArchiveSearchName(u, 932);
    EXPECT_NE(lower.upper, upper.upper);
    // Only the ASCII letters around the double-byte character change.
    EXPECT_EQ(UpperCaseArchiveName("a" + te + "b", 932), "A" + te + "B");

    // The listing is compared as UTF-8, so the rest is skipped where the platform cannot decode
    // CP932.
    if (DecodeCodePage(te, 932) != "テ") GTEST_SKIP() << "no CP932 conversion";
    std::vector<std::string> paths;
    // ListAll gives each file and folder with its path as UTF-8 components, joined here with '/'.
    // Root entries come first in written order, then the folder's contents.
    for (const ArchiveListing& item : a.ListAll()) {
        std::string joined;
        for (const std::string& part : item.utf8Components) joined += (joined.empty() ? "" : "/") + part;
        paths.push_back(joined);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"テ.png", "ウ.png", "ソ", "ソ/表示.png"}));
}

TEST(DataArchive, WideCodePagesWorkInWholeUnits)
{
    struct Case { uint32_t codePage; };
    // name converts UTF-8 to the code page's bytes; for 32764 the inner name is then set directly
    // to single bytes.
    for (uint32_t codePage : {1200u, 1201u, 32766u, 32767u, 65001u, 32764u}) {
        auto name = [&](std::string_view utf8) { return Utf8ToArchiveName(utf8, static_cast<int>(codePage)); };
        std::vector<ArchiveItem> tree = {
            ArchiveItem::File(name("a.png"), Bytes("lower")),
            ArchiveItem::Folder(name("Sub"), {ArchiveItem::File(name("Ünï.txt"), Bytes("inner"))}),
        };
        if (codePage == 32764) tree[1].children[0].name = "\xDCn\xEF.txt";
        ArchiveWriteOptions options;
        options.codePage = codePage;
        options.form = ArchiveForm::Lz;
        options.keyString = "unit";
        BothWays archive(gamekit::WriteArchive(tree, options), "unit");
        DataArchive& a = archive.inMemory;
        int cp = static_cast<int>(codePage);
        // Only ASCII letters are upper-cased, so "A.PNG" finds "a.png" while Ü and ï must be given
        // as stored.
        EXPECT_EQ(ReadAll(a, name("A.PNG")), Bytes("lower")) << codePage;
        auto inner = codePage == 32764 ? std::string("SUB\\\xDCN\xEF.TXT") : name("SUB\\Ünï.TXT");
        EXPECT_EQ(ReadAll(a, inner), Bytes("inner")) << codePage;
        // Search returns UTF-8 names whatever the code page, including for 32764's single-byte
        // name. A subfolder search ends with "." and "..".
        EXPECT_EQ(SearchNames(a, name("sub/*")), (std::vector<std::string>{"Ünï.txt", ".", ".."})) << codePage;
        // Units are 2 bytes for 1200 and 1201, 4 for 32766 and 32767, and 1 for the rest, 65001
        // included.
        EXPECT_EQ(ArchiveCodeUnitSize(cp), codePage == 1200 || codePage == 1201 ? 2 : codePage >= 32766 && codePage <= 32767 ? 4 : 1);
    }
    // 1250 is read as 932, while a wide code page is kept.
    EXPECT_EQ(ArchiveCodePageInUse(1250), 932);
    EXPECT_EQ(ArchiveCodePageInUse(1200), 1200);
}

TEST(DataArchive, CodePage1250ReadsAs932)
{
    std::vector<ArchiveItem> tree = {ArchiveItem::File("\x95\x5C.dat", Bytes("x"))};
    ArchiveWriteOptions options;
    options.codePage = 1250;
    BothWays archive(gamekit::WriteArchive(tree, options), std::nullopt);
    // CodePage reports the code page in use, not the one written in the header.
    EXPECT_EQ(archive.onDisk.CodePage(), 932);
    // The 0x5C trail byte does not split the name because it is parsed as CP932.
    EXPECT_EQ(ReadAll(archive.onDisk, "\x95\x5C.DAT"), Bytes("x"));
}

TEST(ArchiveStream, ReadSeekAndEndFlag)
{
    std::vector<ArchiveItem> tree = {ArchiveItem::File("ten.bin", Bytes("0123456789")),
                                     ArchiveItem::Folder("Dir", {ArchiveItem::File("x.dat", Bytes("x"))}),
                                     ArchiveItem::File("Dir.dat", Bytes("d"))};
    for (ArchiveForm form : {ArchiveForm::Plain, ArchiveForm::LzHuffman}) {
        ArchiveWriteOptions options;
        options.form = form;
        BothWays archive(gamekit::WriteArchive(tree, options), std::nullopt);
        for (DataArchive* a : {&archive.onDisk, &archive.inMemory}) {
            ArchiveStream s;
            ASSERT_EQ(s.Open(*a, "TEN.BIN"), 0);
            char buf[4];
            struct Step { size_t got; int end; };
            // After the read that reaches byte 10, the flag is still 0. It turns -1 only after a
            // read returns nothing, and then stays -1.
            const Step steps[] = {{4, 0}, {4, 0}, {2, 0}, {0, -1}, {0, -1}};
            for (const Step& step : steps) {
                EXPECT_EQ(s.Read(buf, 4), step.got);
                EXPECT_EQ(s.IsEnd(), step.end);
            }
            struct SeekCase { int64_t offset; int origin; uint64_t position; };
            // Origin 0 counts from the start, 1 from the current position and 2 from the end, and
            // results clamp to 0..10. So -5 from the start gives 0, 5 from the end gives 10, and
            // 100 from position 4 gives 10. Every seek clears the end flag, even one that lands at
            // 10.
            const SeekCase seeks[] = {{3, 0, 3}, {-5, 0, 0}, {5, 2, 10}, {-4, 2, 6}, {-2, 1, 4}, {100, 1, 10}};
            for (const SeekCase& c : seeks) {
                s.Seek(c.offset, c.origin);
                EXPECT_EQ(s.Tell(), c.position);
                EXPECT_EQ(s.IsEnd(), 0);
            }
            s.Seek(3, 0);
            EXPECT_EQ(s.Read(buf, 4), 4u);
            EXPECT_EQ(std::string(buf, 4), "3456");

            ArchiveStream folder, missingFolder, empty;
            EXPECT_EQ(folder.Open(*a, "Dir"), -1);               // names a folder
            EXPECT_EQ(missingFolder.Open(*a, "Dir.dat/x.dat"), -1); // folder part is a file
            // Case and separator do not matter: "dir\\X.DAT" opens Dir/x.dat.
            EXPECT_EQ(empty.Open(*a, "dir\\X.DAT"), 0);
        }
    }
}

TEST(DataArchive, FolderWalksAndSearch)
{
    std::vector<ArchiveItem> tree = {
        ArchiveItem::File("Game.dat", Bytes("g")),
        ArchiveItem::File("A1.DAT", Bytes("1")),
        ArchiveItem::File("b.x.dat", Bytes("2")),
        ArchiveItem::Folder("Map", {ArchiveItem::File("Map001.mps", Bytes("m")), ArchiveItem::File("q?.txt", Bytes("q"))}),
    };
    BothWays archive(gamekit::WriteArchive(tree, {}), std::nullopt);
    DataArchive& a = archive.onDisk;

    struct Case { const char* pattern; std::vector<std::string> names; };
    // A root search lists entries in written order and adds "." but no "..", while a subfolder
    // search adds both. "*." matches only ".".
    const Case cases[] = {
        {"*", {"Game.dat", "A1.DAT", "b.x.dat", "Map", "."}},
        {"map\\*", {"Map001.mps", "q?.txt", ".", ".."}},
        {"*.DAT", {"Game.dat", "A1.DAT"}},   // no backtracking past the first '.'
        {"?1.dat", {"A1.DAT"}},
        {"g*", {"Game.dat"}},
        {"Map/m*.MPS", {"Map001.mps"}},
        {"Map/*?.txt", {"q?.txt"}},          // '?' after a star is a literal
        {"Map/*x.txt", {}},
        {"nothing/*", {}},
        {"*.", {"."}},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchNames(a, c.pattern), c.names) << c.pattern;

    ArchiveFindInfo info;
    // An exact name works as a pattern, and info reports a file with its size.
    auto search = a.FindFirst("GAME.DAT", info);
    ASSERT_TRUE(search);
    EXPECT_FALSE(info.folder);
    EXPECT_EQ(info.size, 1u);

    struct Walk { const char* path; bool restore; int result; uint64_t endsAtRoot; };
    // ".." fails at the root, and a trailing separator is accepted. FindFile resolves a relative
    // name against the current folder and a leading '\\' from the root.
    EXPECT_EQ(a.ChangeDirectory("..", false), -1);
    EXPECT_EQ(a.ChangeDirectory("map/", false), 0);
    EXPECT_NE(a.CurrentFolder(), 0u);
    EXPECT_EQ(a.ChangeDirectory(".", false), 0);
    EXPECT_TRUE(a.FindFile("Map001.mps"));
    EXPECT_TRUE(a.FindFile("\\Game.dat"));
    EXPECT_EQ(a.ChangeDirectory("..", false), 0);
    EXPECT_EQ(a.CurrentFolder(), 0u);
    ArchiveSearchName failing;
    // With restore set, a failed walk returns -1 and leaves the current folder as it was. failing
    // receives the search form of the component not found, upper-cased and padded.
    EXPECT_EQ(a.ChangeDirectory("Map/Nope/Deeper", true, &failing), -1);
    EXPECT_EQ(a.CurrentFolder(), 0u);
    EXPECT_EQ(failing.upper.substr(0, 4), "NOPE");
}

// Damaged archives fail to open (or their file fails to open), never crash.
TEST(DataArchive, DamageIsRefused)
{
    std::vector<ArchiveItem> tree = {ArchiveItem::Folder("Sub", {ArchiveItem::File("f.bin", archivetest::TextLike(3000, 5))}),
                                     ArchiveItem::File("g.bin", Bytes("plain"))};
    // With plainBlock and noKey set, the header offsets below can be read and patched directly in
    // the image.
    ArchiveWriteOptions plainOptions;
    plainOptions.plainBlock = true;
    plainOptions.noKey = true;
    plainOptions.form = ArchiveForm::LzHuffman;
    const std::vector<uint8_t> good = gamekit::WriteArchive(tree, plainOptions);
    // le writes the value's low bytes little-endian at at; readLe reads eight bytes the same way.
    auto le = [](std::vector<uint8_t>& v, size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    auto readLe = [](const std::vector<uint8_t>& v, size_t at) {
        uint64_t x = 0;
        for (int i = 7; i >= 0; --i) x = x << 8 | v[at + i];
        return x;
    };
    // The block position is the 64-bit field at 16. The file and directory tables are at offsets
    // 24 and 32, counted from that position.
    const size_t blockPosition = readLe(good, 16);
    const size_t fileTable = blockPosition + readLe(good, 24);
    const size_t dirTable = blockPosition + readLe(good, 32);
    // File table: [root, Sub, g.bin, f.bin]; directory table: [root, Sub].
    const size_t subDir = dirTable + 32;
    // Directory records are 32 bytes apart and file entries 72. Sub is the second record, and
    // g.bin and f.bin are the third and fourth entries.
    const size_t gEntry = fileTable + 2 * 72;
    const size_t fEntry = fileTable + 3 * 72;

    struct Case { const char* name; std::function<void(std::vector<uint8_t>&)> change; ArchiveError error; };
    // A directory record holds its parent at +8, its entry count at +16 and its first entry at
    // +24. A file entry holds its name at +0, its folder record or stored region at +40, and size,
    // LZ size and Huffman size at +48, +56 and +64. Setting Sub's parent to 32, its own offset,
    // makes a cycle. 16 starts no 32-byte record.
    const Case cases[] = {
        {"magic", [](auto& v) { v[0] = 'X'; }, ArchiveError::NotArchive},
        {"version 7", [&](auto& v) { le(v, 2, 7, 2); }, ArchiveError::UnsupportedVersion},
        {"version 9", [&](auto& v) { le(v, 2, 9, 2); }, ArchiveError::UnsupportedVersion},
        {"block past the end", [&](auto& v) { le(v, 4, v.size(), 4); }, ArchiveError::Damaged},
        {"block position past the end", [&](auto& v) { le(v, 16, v.size() + 1, 8); }, ArchiveError::Damaged},
        {"file table past the block", [&](auto& v) { le(v, 24, 1u << 30, 8); }, ArchiveError::Damaged},
        {"directory table past the block", [&](auto& v) { le(v, 32, ~0ull, 8); }, ArchiveError::Damaged},
        {"entry count 2^40", [&](auto& v) { le(v, dirTable + 16, 1ull << 40, 8); }, ArchiveError::Damaged},
        {"first entry past the table", [&](auto& v) { le(v, subDir + 24, 1ull << 62, 8); }, ArchiveError::Damaged},
        {"parent cycle", [&](auto& v) { le(v, subDir + 8, 32, 8); }, ArchiveError::Damaged},
        {"root has a parent", [&](auto& v) { le(v, dirTable + 8, 32, 8); }, ArchiveError::Damaged},
        {"folder names the root", [&](auto& v) { le(v, fileTable + 72 + 40, 0, 8); }, ArchiveError::Damaged},
        {"folder names no record", [&](auto& v) { le(v, fileTable + 72 + 40, 16, 8); }, ArchiveError::Damaged},
        {"name past the block", [&](auto& v) { le(v, gEntry, 1ull << 33, 8); }, ArchiveError::Damaged},
        {"stored region past the end", [&](auto& v) { le(v, gEntry + 40, v.size(), 8); }, ArchiveError::Damaged},
        {"Huffman size past the end", [&](auto& v) { le(v, fEntry + 64, 1ull << 40, 8); }, ArchiveError::Damaged},
    };
    testsupport::TempFolder folder("damage");
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.change(bad);
        WriteFile(folder.Path() / "bad.zorv", bad);
        DataArchive onDisk, inMemory;
        // Only the file open's LastError is checked; the memory open just has to fail as well.
        EXPECT_EQ(onDisk.OpenFromFile((folder.Path() / "bad.zorv").string(), std::nullopt), -1) << c.name;
        EXPECT_EQ(onDisk.LastError(), c.error) << c.name;
        EXPECT_EQ(inMemory.OpenFromMemory(bad, std::nullopt), -1) << c.name;
    }

    // Heads that disagree with the table's sizes fail the stream open.
    struct StreamCase { const char* name; size_t at; uint64_t value; const char* path = "Sub/f.bin"; };
    const std::vector<uint8_t> f = archivetest::TextLike(3000, 5);
    // These patches may pass the open's checks but must fail the stream open; a refused open is
    // also accepted. 2999 is one less than f.bin's 3000 bytes, and ~1ull is 2^64 - 2.
    const StreamCase streamCases[] = {
        {"LZ decoded size", fEntry + 48, 2999},
        {"LZ size", fEntry + 56, readLe(good, fEntry + 56) + 1},
        {"Huffman size smaller", fEntry + 64, readLe(good, fEntry + 64) - 1},
        {"LZ size past the end", gEntry + 56, 1ull << 40, "g.bin"},
        {"LZ size -2", gEntry + 56, ~1ull, "g.bin"},
        {"size 2^40", gEntry + 48, 1ull << 40, "g.bin"},
    };
    for (const StreamCase& c : streamCases) {
        std::vector<uint8_t> bad = good;
        le(bad, c.at, c.value, 8);
        DataArchive a;
        if (a.OpenFromMemory(bad, std::nullopt) != 0) continue; // refused at open: fine too
        ArchiveStream s;
        EXPECT_EQ(s.Open(a, c.path), -1) << c.name;
    }
    // The unpatched image still reads f.bin intact, so each failure above comes from its patch.
    DataArchive a;
    ASSERT_EQ(a.OpenFromMemory(good, std::nullopt), 0);
    EXPECT_EQ(ReadAll(a, "Sub/f.bin"), f);

    // Every prefix of an archive is refused.
    const std::vector<uint8_t> keyed = gamekit::WriteArchive(tree, {});
    // Default options give a keyed image. Every truncation, from 0 bytes up to one byte short,
    // must be refused, and the full image opens.
    for (size_t n = 0; n < keyed.size(); ++n) {
        DataArchive prefix;
        std::vector<uint8_t> cut(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(prefix.OpenFromMemory(cut, std::nullopt), -1) << n;
    }
    DataArchive whole;
    EXPECT_EQ(whole.OpenFromMemory(keyed, std::nullopt), 0);
}
