// Feeds arbitrary bytes, damaged markers included, to the escape-code
// scanner: it must stay inside the text and report increasing positions.
#include "text/text_codes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool valuesOnly : {false, true}) {
        const TextCodes codes = ScanTextCodes(text, valuesOnly);
        if (codes.positions.size() != codes.ids.size()) std::abort();
        for (size_t k = 0; k < codes.positions.size(); ++k) {
            if (codes.positions[k] < 0 || static_cast<size_t>(codes.positions[k]) >= size) std::abort();
            if (k > 0 && codes.positions[k] <= codes.positions[k - 1]) std::abort();
        }
    }
    return 0;
}
