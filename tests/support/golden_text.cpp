/*
 * Compares text with a golden file under the source tree. When ZORV_UPDATE_GOLDEN is 1 it rewrites
 * the golden; otherwise it saves the actual text under the build tree and reports the first line
 * that differs. WriteText creates any missing parent folders before writing.
 */
#include "tests/support/golden_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"

namespace testsupport {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

::testing::AssertionResult MatchesGoldenText(const std::string& name, const std::string& text)
{
    namespace fs = std::filesystem;
    const fs::path golden = SourceDir() / "tests" / "golden" / (name + ".txt");
    const bool present = fs::is_regular_file(golden);
    const std::vector<uint8_t> bytes = present ? ReadFileBytes(golden) : std::vector<uint8_t>{};
    const std::string expected(bytes.begin(), bytes.end());
    if (present && expected == text) return ::testing::AssertionSuccess();
    const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        WriteText(golden, text);
        return ::testing::AssertionSuccess();
    }
    // Written on every failure, a missing golden included, so the actual text can be copied into
    // place.
    const fs::path actual = BinaryDir() / "golden-out" / (name + ".txt");
    WriteText(actual, text);
    if (!present) return ::testing::AssertionFailure() << "golden text " << golden.string() << " is missing";
    std::istringstream a(text);
    std::istringstream e(expected);
    std::string lineA, lineE;
    // getline drops each newline, so texts that differ only in a final newline leave this loop
    // unmatched and reach the message after it: "a\n" and "a" both give the single line "a".
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreE = static_cast<bool>(std::getline(e, lineE));
        if (!moreA && !moreE) break;
        // When one text runs out first, its side is shown as (end).
        if (moreA != moreE || lineA != lineE)
            return ::testing::AssertionFailure()
                   << name << ": line " << line << " differs\n  golden: " << (moreE ? lineE : "(end)")
                   << "\n  actual: " << (moreA ? lineA : "(end)") << "\n(actual text in " << actual.string() << ")";
    }
    return ::testing::AssertionFailure() << name << ": line ends differ (actual text in " << actual.string() << ")";
}

} // namespace testsupport
