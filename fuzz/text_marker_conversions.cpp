// Runs the marker conversions over arbitrary bytes, damaged and cut-off
// markers included: none may fault, and the two one-pass conversions never
// make a text longer than its escape texts allow.
#include "text/text_codes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string upgraded = UpgradeTextMarkers(text);
    // Each old head of two bytes grows by one byte at most.
    if (upgraded.size() > text.size() * 3 / 2 + 1) std::abort();
    // "\imgS[" (6 bytes) is the longest escape text of a 3-byte marker.
    if (MarkersToEscapeText(text).size() > text.size() * 2) std::abort();
    if (RestoreBackslashes(text).size() > text.size()) std::abort();
    (void)MarkersToEscapeText(upgraded);
    return 0;
}
