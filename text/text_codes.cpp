// Placeholder: see the header.
#include "text/text_codes.h"

std::string ExpandTextCodes(std::string text, int32_t, int32_t, int32_t, bool, bool, const std::string&,
                            const std::string&, bool)
{
    return text;
}

std::string MarkersToEscapeText(std::string text) { return text; }
