/*
 * Checks the URL and Base64 encoders against fixed tables. It also encodes a mebibyte of random
 * bytes and compares the result with the system base64 tool, run as a child process. That
 * comparison is skipped when the tool cannot be run.
 */
#include "files/base64_url.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Base64Url, EncodeUrl)
{
    // Space becomes '+', and letters, digits and *.-_ stay as they are. Every other byte,
    // including '~', '%' and an embedded NUL, becomes uppercase %XX. The "\0"s literal keeps the
    // NUL, which a plain literal would end the string at.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b&c=d", "a+b&c=d"},     {"x/y?", "x%2Fy%3F"}, {"\xC3\xA9", "%C3%A9"}, {"100%", "100%25"},
        {"~", "%7E"},               {"", ""},             {"\xFF", "%FF"},        {"*.-_", "*.-_"},
        {"+:#", "%2B%3A%23"},       {"\0"s, "%00"},       {"Az09", "Az09"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EncodeUrl(in), out) << in;
}

TEST(Base64Url, EncodeBase64)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"\xFF\xFE\xFD", "//79"}, {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(EncodeBase64(in.data(), static_cast<int32_t>(in.size())), out) << in;
    }
    // A zero or negative length and a null pointer each yield an empty string.
    EXPECT_EQ(EncodeBase64("abc", 0), "");
    EXPECT_EQ(EncodeBase64("abc", -1), "");
    EXPECT_EQ(EncodeBase64(nullptr, 3), "");
}

// A mebibyte of random bytes must encode exactly as the coreutils encoder
// does, on one line.
TEST(Base64Url, LargeInputMatchesCoreutils)
{
    testsupport::TempFolder folder("b64");
    std::vector<char> bytes(1 << 20);
    std::mt19937 random(1234);
    for (auto& b : bytes) b = static_cast<char>(random());
    auto input = folder.Path() / "in.bin";
    auto expected = folder.Path() / "out.txt";
    std::ofstream(input, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Run the reference encoder directly, output into a file, no shell.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is opened on the output file, so its stdout lands there, and -w0
    // turns off line wrapping. 1048576 bytes leave remainder 1 after groups of three, so both
    // sides end in "==" and run to 1398104 characters.
    posix_spawn_file_actions_addopen(&actions, 1, expected.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string inputName = input.string();
    char* argv[] = {const_cast<char*>("base64"), const_cast<char*>("-w0"), inputName.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "base64", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        GTEST_SKIP() << "base64 not available";
    }
    std::ifstream in(expected, std::ios::binary);
    std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string encoded = EncodeBase64(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // EXPECT_TRUE on the comparison keeps a failure message down to the two sizes instead of
    // printing both strings.
    EXPECT_TRUE(encoded == reference) << "sizes " << encoded.size() << " vs " << reference.size();
}

} // namespace
