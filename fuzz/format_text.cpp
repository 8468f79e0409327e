// Feeds arbitrary bytes to the catalogue formatter as a format text, and to
// both lookups as a key: neither may fault, whatever the text holds.
#include "messages/system_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks which argument kinds sit where, so wrong, missing
    // and surplus arguments all get exercised.
    unsigned mix = size > 0 ? data[0] : 0;
    const FormatArg pool[] = {FormatArg(-2147483647 - 1), FormatArg(9223372036854775807LL),
                              FormatArg("text"), FormatArg(-1e308), FormatArg(0)};
    FormatArg args[6] = {pool[mix % 5], pool[(mix / 5) % 5], pool[(mix / 25) % 5],
                         pool[2], pool[3], pool[1]};
    size_t count = (mix >> 5) % 7;
    (void)FormatTextArgs(text, std::span<const FormatArg>(args, count));
    (void)GetSystemMessage(text);
    (void)GetSystemMessageW(text);
    return 0;
}
