/*
 * Converts text between numbered code pages and UTF-16 through iconv, and measures how many bytes
 * a character takes in a code page. Each thread keeps its own cache of iconv descriptors, one for
 * each code page and direction, opened on first use. Both converters reset the descriptor before
 * they start and again after each bad input. Bad input is replaced one unit at a time instead of
 * stopping the conversion. Both return false only when the code page has no descriptor.
 */
#include "platform/code_page.h"

#include "platform/log.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <utility>

namespace platform {
namespace {

// Naming the native byte order gives char16_t values as they lie in memory, with no byte-order
// mark.
constexpr const char* WIDE_NAME = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t NO_DESCRIPTOR = reinterpret_cast<iconv_t>(-1);

// iconv descriptors carry shift state, so each thread keeps its own: the
// download worker converts while the main thread does.
class DescriptorCache {
public:
    ~DescriptorCache()
    {
        for (auto& [key, cd] : descriptors_) {
            if (cd != NO_DESCRIPTOR) iconv_close(cd);
        }
    }

    iconv_t Get(int codePage, bool decode)
    {
        auto key = std::make_pair(codePage, decode);
        auto found = descriptors_.find(key);
        if (found != descriptors_.end()) return found->second;
        std::string name = "CP" + std::to_string(codePage);
        iconv_t cd = decode ? iconv_open(WIDE_NAME, name.c_str()) : iconv_open(name.c_str(), WIDE_NAME);
        if (cd == NO_DESCRIPTOR) {
            LogLine("Code page " + std::to_string(codePage) + " cannot be converted: " + std::strerror(errno));
        }
        // A failed open is cached too, so a code page that cannot be converted is logged once per
        // thread and not retried.
        descriptors_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<int, bool>, iconv_t> descriptors_;
};

thread_local DescriptorCache cache;

// Code page 1252 leaves five bytes undefined; the system's own tables pass
// them through as the C1 controls of the same value, and stored game texts
// depend on getting them back.
bool IsCp1252Passthrough(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

void ResetState(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

} // namespace

bool DecodeCodePageToUtf16(std::string_view bytes, int codePage, char16_t replacement, std::u16string& out)
{
    out.clear();
    iconv_t cd = cache.Get(codePage, true);
    if (cd == NO_DESCRIPTOR) return false;
    // Clears any shift state left over from the previous call on this thread.
    ResetState(cd);
    char16_t buffer[1024];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int error = errno;
        // Whatever iconv produced is appended even when it stopped on an error or a full buffer.
        out.append(buffer, (sizeof(buffer) - outLeft) / sizeof(char16_t));
        if (result != static_cast<size_t>(-1)) break;
        // A full buffer only means more output waits; the appended buffer is reused for the next
        // round.
        if (error == E2BIG) continue;
        // EILSEQ or EINVAL: skip just the offending lead byte.
        unsigned char bad = static_cast<unsigned char>(*in);
        out.push_back(codePage == 1252 && IsCp1252Passthrough(bad) ? static_cast<char16_t>(bad) : replacement);
        // Skips one byte and resets the state, so the next byte is converted on its own.
        ++in;
        --inLeft;
        ResetState(cd);
    }
    return true;
}

bool EncodeUtf16ToCodePage(std::u16string_view wide, int codePage, char replacement, std::string& out)
{
    out.clear();
    iconv_t cd = cache.Get(codePage, false);
    if (cd == NO_DESCRIPTOR) return false;
    ResetState(cd);
    char buffer[4096];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(wide.data()));
    size_t inLeft = wide.size() * sizeof(char16_t);
    // A trailing odd byte can never form a unit, so the loop ends before it.
    while (inLeft >= sizeof(char16_t)) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int error = errno;
        out.append(buffer, sizeof(buffer) - outLeft);
        if (result != static_cast<size_t>(-1)) {
            // Flush any shift sequence of a stateful code page.
            outPtr = buffer;
            outLeft = sizeof(buffer);
            // Called with no input, iconv writes any closing sequence into a fresh buffer.
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            out.append(buffer, sizeof(buffer) - outLeft);
            break;
        }
        if (error == E2BIG) continue;
        char16_t unit;
        std::memcpy(&unit, in, sizeof(unit));
        size_t skip = 1;
        if (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 2 * sizeof(char16_t)) {
            char16_t next;
            std::memcpy(&next, in + sizeof(char16_t), sizeof(next));
            // A high surrogate followed by a low one is skipped as a pair, so one unconvertible
            // character yields a single replacement.
            if (next >= 0xDC00 && next < 0xE000) skip = 2;
        }
        // The passthrough values come back as the same byte, mirroring the decode.
        if (codePage == 1252 && IsCp1252Passthrough(unit)) out.push_back(static_cast<char>(unit));
        else out.push_back(replacement);
        in += skip * sizeof(char16_t);
        inLeft -= skip * sizeof(char16_t);
        ResetState(cd);
    }
    return true;
}

int GetCharByteCount(const char* bytes, size_t left, int codePage)
{
    // No bytes left still counts as one, so a caller's walk always advances.
    if (left == 0) return 1;
    const unsigned lead = static_cast<unsigned char>(bytes[0]);
    int count = 1;
    if (codePage == 65001) {
        // A continuation byte or an invalid lead stands alone, so a walk
        // resynchronises at the next byte.
        if (lead >= 0xC0 && lead < 0xE0) count = 2;
        else if (lead >= 0xE0 && lead < 0xF0) count = 3;
        else if (lead >= 0xF0 && lead < 0xF8) count = 4;
    } else if (codePage == 932) {
        // In code page 932 these lead bytes begin two-byte characters; every other byte stands
        // alone.
        if ((lead >= 0x81 && lead < 0xA0) || (lead >= 0xE0 && lead < 0xFD)) count = 2;
    }
    // Clamped to the bytes left, so a character cut off at the end never reads past the buffer.
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(count), left));
}

} // namespace platform
