// Feeds arbitrary bytes to the code-page decoders and encoders, the UTF-8
// walkers and the marker-aware helpers, and checks the promises callers
// rely on: results stay in bounds and UTF-8 output is well-formed.
#include "files/base64_url.h"
#include "files/encoding.h"
#include "files/escaped_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// Seven code pages, picked by the first input byte modulo 7; for example, a selector of 10 gives
// index 3, which is 950.
constexpr int CODE_PAGES[] = {932, 936, 949, 950, 1252, 65001, 0};

// Aborting is how a broken promise reaches the fuzzer as a crash.
void Require(bool condition)
{
    if (!condition) std::abort();
}

// True only when a round trip through UTF-16 gives back exactly the same bytes.
bool WellFormed(const std::string& utf8) { return Utf16ToUtf8(Utf8ToUtf16(utf8)) == utf8; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte, so there is nothing to run.
    if (size == 0) return 0;
    const int selector = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // This copy ends at the first zero byte, so the helpers that take a char pointer see the same
    // text that its size reports.
    std::string cString(bytes.c_str());
    const int codePage = CODE_PAGES[selector % 7];

    std::string utf8 = DecodeCodePage(bytes, codePage);
    if (codePage != ANSI_CODE_PAGE) Require(WellFormed(utf8));
    std::string back = EncodeCodePage(utf8, codePage);
    // Even raw, unchecked bytes must come back as well-formed UTF-8 once they pass through UTF-16.
    Require(WellFormed(Utf16ToUtf8(Utf8ToUtf16(bytes))));

    // For example, code page 932 gives the locale "x.932".
    std::string locale = "x." + std::to_string(codePage);
    std::string kept = CodePageToUtf8KeepEscapes(bytes, locale);
    Require(WideToCodePage(Utf8ToWide(cString.c_str()), locale) != nullptr);
    // For example, 3 input bytes allow a kept text of at most 14 bytes.
    Require(back.size() <= 4 * utf8.size() + 4 && kept.size() <= 4 * bytes.size() + 2);

    Require(CountTextWidth(cString.c_str()) <= static_cast<int32_t>(2 * cString.size()));
    if (IsValidUtf8(cString.c_str())) Require(cString.empty() || CountTextWidth(cString.c_str()) >= 0);

    std::string stripped = StripEscapeCodes(bytes);
    Require(stripped.size() <= bytes.size());
    // The selector also picks the pattern length (1 to 5) and the search mode (0 to 2). For
    // example, 200 gives code page 1252, length 4 and mode 2.
    const size_t patternLength = 1 + (selector / 7) % 5;
    if (bytes.size() > patternLength) {
        std::string pattern = bytes.substr(0, patternLength);
        std::string text = bytes.substr(patternLength);
        int found = FindInEscapedText(text, pattern, (selector / 35) % 3);
        Require(found == -1 || (found >= 0 && static_cast<size_t>(found) + pattern.size() <= text.size()));
        Require(ReplaceAll(text, pattern, "").size() <= text.size());
    }
    std::string url = EncodeUrl(bytes);
    // Each byte becomes between one and three output bytes.
    Require(url.size() >= bytes.size() && url.size() <= 3 * bytes.size());
    std::string base64 = EncodeBase64(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The output is padded to whole groups of four; for example, 4 bytes give (4 + 2) / 3 * 4 = 8.
    Require(base64.size() == (bytes.size() + 2) / 3 * 4);
    return 0;
}
