/*
 * Tests the data-file scrambler: its random generator, its agreement with the gamekit writer, its
 * edge cases and its stored check sum. It also covers what happens when a check fails: the file is
 * renamed aside, the failure is reported and the program exits. The last test covers the
 * no-replace rename helpers and their limit of one hundred candidate names.
 */
#include "files/data_file_scramble.h"
#include "data/broken_data_file.h"
#include "files/archive_aware_file.h"
#include "files/file_rename.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/exit_trap.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/scramble.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

using testsupport::ExitTrap;
using testsupport::ProgramExit;

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

TEST(DataFileScramble, GeneratorMatchesTheCRuntimeSequence)
{
    struct Case {
        uint32_t seed;
        std::vector<int32_t> draws;
    };
    const Case cases[] = {{1, {41, 18467, 6334, 26500, 19169}}, {0, {38, 7719, 21238}}};
    for (const auto& c : cases) {
        CRuntimeRandom random(c.seed);
        std::vector<int32_t> got;
        for (size_t i = 0; i < c.draws.size(); ++i) got.push_back(random.Next());
        EXPECT_EQ(got, c.draws) << "seed " << c.seed;
    }
    // The scramble bytes of seed 1: each draw shifted right by 12.
    std::vector<uint8_t> zeros(5, 0);
    const uint8_t seeds[3] = {1, 0, 0};
    // One pass with seeds 1, 0, 0 XORs each byte with a draw shifted right by 12. The draws 41,
    // 18467, 6334, 26500 and 19169 give 0, 4, 1, 6 and 4, which is what the zeros become.
    ScrambleDataFile(zeros, 0, 5, 1, seeds, 0, nullptr);
    EXPECT_EQ(zeros, (std::vector<uint8_t>{0, 4, 1, 6, 4}));
}

TEST(DataFileScramble, AgreesWithTheIndependentWriter)
{
    // Seed sets put zeros and non-zeros in each position, and the sizes mix even, odd and larger
    // lengths. Each run starts at offset 3 and uses three passes.
    const std::array<uint8_t, 3> seedSets[] = {{1, 2, 3}, {0, 7, 0}, {255, 0, 0}, {0, 0, 9}, {13, 200, 77}};
    for (const auto& s : seedSets) {
        for (size_t size : {size_t{10}, size_t{11}, size_t{37}, size_t{1000}}) {
            auto plain = RandomBytes(size, static_cast<unsigned>(size));
            auto ours = plain, theirs = plain;
            ScrambleDataFile(ours, 3, static_cast<int32_t>(size), 3, s.data(), 0, nullptr);
            gamekit::ScrambleBody(theirs, 3, size, s.data());
            EXPECT_EQ(ours, theirs) << int(s[0]) << "," << int(s[1]) << "," << int(s[2]) << " size " << size;
            EXPECT_EQ(ours[0], plain[0]);
            // Only the low three bits of any byte may change, which the 0xF8 mask checks. The
            // first byte lies before start 3 and stays as it was.
            for (size_t i = 0; i < size; ++i) EXPECT_EQ(ours[i] & 0xF8, plain[i] & 0xF8);
            // Scrambling is an XOR with the same sequence, so a second identical call restores the
            // plain bytes.
            ScrambleDataFile(ours, 3, static_cast<int32_t>(size), 3, s.data(), 0, nullptr);
            EXPECT_EQ(ours, plain);
        }
    }
}

TEST(DataFileScramble, EdgeCases)
{
    // All-zero seeds: nothing changes and the sum is not stored.
    auto bytes = RandomBytes(20, 1);
    auto before = bytes;
    uint8_t sum = 0xAA;
    const uint8_t zero[3] = {0, 0, 0};
    ScrambleDataFile(bytes, 0, 20, 3, zero, -3, &sum);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(sum, 0xAA);

    // One body byte with seeds 1, 0, 0 changes only its low bits and comes back.
    std::vector<uint8_t> one{0xF0};
    const uint8_t seeds100[3] = {1, 0, 0};
    ScrambleDataFile(one, 0, 1, 3, seeds100, 0, nullptr);
    EXPECT_EQ(one[0] & 0xF8, 0xF0);
    ScrambleDataFile(one, 0, 1, 3, seeds100, 0, nullptr);
    EXPECT_EQ(one[0], 0xF0);

    // Seeds 0, 7, 0: passes 1 and 3 run with seed 0 rather than being skipped.
    std::vector<uint8_t> z(10, 0), expected(10, 0);
    const uint8_t seeds070[3] = {0, 7, 0};
    ScrambleDataFile(z, 0, 10, 3, seeds070, 0, nullptr);
    // Pass 1 covers every byte with 10 draws. Pass 2 covers every second byte with 5 draws from
    // seed 7, and pass 3 every fifth byte with 2 draws. Each draw is XORed in after the shift by
    // 12.
    auto pass1 = gamekit::RandSequence(0, 10), pass2 = gamekit::RandSequence(7, 5), pass3 = gamekit::RandSequence(0, 2);
    for (int i = 0; i < 10; ++i) expected[i] ^= static_cast<uint8_t>(pass1[i] >> 12);
    for (int i = 0; i < 5; ++i) expected[2 * i] ^= static_cast<uint8_t>(pass2[i] >> 12);
    for (int i = 0; i < 2; ++i) expected[5 * i] ^= static_cast<uint8_t>(pass3[i] >> 12);
    EXPECT_EQ(z, expected);

    // Store the sum while scrambling; descramble and check it in a second call.
    auto body = RandomBytes(64, 2);
    uint8_t stored = 0;
    const uint8_t seeds[3] = {4, 5, 6};
    // With -3 and a pointer, the sum of the plain body is stored while scrambling. After the body
    // is descrambled, a call with no passes and 3 compares the body's sum with stored and returns
    // true on a match.
    ScrambleDataFile(body, 0, 64, 3, seeds, -3, &stored);
    EXPECT_EQ(stored, gamekit::BodySum(RandomBytes(64, 2), 0, 64));
    ScrambleDataFile(body, 0, 64, 3, seeds, 0, nullptr);
    EXPECT_TRUE(ScrambleDataFile(body, 0, 64, 0, nullptr, 3, &stored));

    // start == end: no byte changes and the stored sum is 0.
    auto same = RandomBytes(8, 3);
    auto sameBefore = same;
    uint8_t emptySum = 0x55;
    // A start equal to the end leaves an empty range, whose stored sum is 0.
    ScrambleDataFile(same, 4, 4, 3, seeds, -3, &emptySum);
    EXPECT_EQ(same, sameBefore);
    EXPECT_EQ(emptySum, 0);

    // Offsets past the buffer are clamped rather than followed.
    std::vector<uint8_t> small(4, 0);
    // These calls assert nothing. They only need to finish with the range kept inside the four
    // bytes.
    ScrambleDataFile(small, 2, 1000, 3, seeds, -3, &stored);
    ScrambleDataFile(small, -5, 2, 3, seeds, 0, nullptr);
}

TEST(DataFileScramble, FailedCheckRenamesReportsAndExits)
{
    // Headless mode and the exit trap let the report be checked in the log and the exit be caught
    // as a thrown ProgramExit.
    platform::SetHeadless(true);
    ExitTrap trap;
    testsupport::TempFolder folder("scramble");
    // Only a file of the game folder is ever renamed.
    const std::string previousGameFolder = GetExeFolderUtf8();
    SetExeFolder(folder.Str());
    // The game folder is pointed at the temporary folder and the file layer is reset so paths are
    // resolved afresh. Both are restored at the end.
    ResetFileLayer();
    auto path = folder.Path() / "cdatabase.dat";
    const std::string name = path.string();
    std::vector<uint8_t> body{1, 2, 3};
    uint8_t wrong = 7;

    // Each run fails the sum check with a stored value of 7. It then expects ReportBrokenDataFile
    // to exit with code 1 and to log the message variant chosen by renamed.
    auto failCheck = [&](bool renamed) {
        platform::ClearLog();
        EXPECT_FALSE(ScrambleDataFile(body, 0, 3, 0, nullptr, 3, &wrong));
        try {
            ReportBrokenDataFile(name);
            ADD_FAILURE() << "a failed check returned";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.code, 1);
        }
        std::string expected = FormatSystemMessage(
            renamed ? "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"
                    : "ファイル %s が改竄されたか、破損している可能性があります。\nロードを中止します。",
            name);
        EXPECT_TRUE(testsupport::LogContains(expected));
        // Before the game runs the report also goes to a message box.
        EXPECT_TRUE(testsupport::LogContains("[Error!]"));
    };

    gamekit::WriteFileBytes(path, {1});
    failCheck(true);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The file is moved to name.broken and keeps its single byte.
    EXPECT_EQ(ReadAll(name + ".broken"), std::string(1, '\1'));

    gamekit::WriteFileBytes(path, {2});
    failCheck(true);
    EXPECT_EQ(ReadAll(name + ".broken"), std::string(1, '\1')) << "an older .broken is kept";
    // With .broken taken, the next name adds an x, and the older copy is left alone.
    EXPECT_EQ(ReadAll(name + ".brokenx"), std::string(1, '\2'));

    // Bytes with no disk file of their own (an archive entry): nothing is
    // renamed, the report says so by not claiming it, and the exit follows.
    failCheck(false);
    // The previous run renamed path away, so there is no disk file left to move.
    EXPECT_FALSE(std::filesystem::exists(name + ".brokenxx"));

    // Once the game screen reports errors, the message box is skipped but the exit still happens.
    SetGameScreenReportsErrors([] { return true; });
    gamekit::WriteFileBytes(path, {3});
    platform::ClearLog();
    EXPECT_THROW(ReportBrokenDataFile(name), ProgramExit);
    EXPECT_FALSE(testsupport::LogContains("[Error!]"));
    // The hook, the file layer and the previous game folder are put back so later tests see the
    // original state.
    SetGameScreenReportsErrors({});
    ResetFileLayer();
    SetExeFolder(previousGameFolder);
}

TEST(FileRename, NeverReplacesAndGivesUpAfterAHundredNames)
{
    testsupport::TempFolder folder("rename");
    std::string a = (folder.Path() / "a").string(), b = (folder.Path() / "b").string();
    gamekit::WriteFileBytes(a, {'A'});
    gamekit::WriteFileBytes(b, {'B'});
    // RenameNoReplace reports an existing target and leaves it intact. Once a has moved to b2,
    // renaming it again fails because the source is gone.
    EXPECT_EQ(files::RenameNoReplace(a, b), files::RenameResult::TargetExists);
    EXPECT_EQ(ReadAll(b), "B");
    EXPECT_EQ(files::RenameNoReplace(a, b + "2"), files::RenameResult::Renamed);
    EXPECT_EQ(files::RenameNoReplace(a, b + "3"), files::RenameResult::Failed);

    std::string f = (folder.Path() / "f").string();
    gamekit::WriteFileBytes(f, {'F'});
    std::string taken = f + ".broken";
    // This fills .broken, .brokenx and so on up to 99 x's, all one hundred candidate names. The
    // rename gives up, and f stays where it is.
    for (int i = 0; i < 100; ++i, taken += 'x') gamekit::WriteFileBytes(taken, {'T'});
    EXPECT_EQ(files::RenameAsidePreservingOlder(f, ".broken"), std::nullopt);
    EXPECT_EQ(ReadAll(f), "F");
    // Freeing the name with 50 x's makes it the one chosen, so the search tries every candidate in
    // turn rather than only looking past the last one.
    std::filesystem::remove(f + ".broken" + std::string(50, 'x'));
    EXPECT_EQ(files::RenameAsidePreservingOlder(f, ".broken"), f + ".broken" + std::string(50, 'x'));
}
