#pragma once
// Placeholder of escape-code expansion: the text comes back unchanged. The
// text issue replaces this file in place (keep the signature).
#include <cstdint>
#include <string>

std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId,
                            bool valuesOnly = false, bool addPrefixSuffix = false, const std::string& prefix = {},
                            const std::string& suffix = {}, bool readValueLine = false);
