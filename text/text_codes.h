#pragma once
// Placeholders of escape-code expansion and of the marker conversion: the
// text comes back unchanged. The text issue replaces this file in place
// (keep the signatures).
#include <cstdint>
#include <string>

std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId,
                            bool valuesOnly = false, bool addPrefixSuffix = false, const std::string& prefix = {},
                            const std::string& suffix = {}, bool readValueLine = false);

// The text with its markers turned back into escape codes and its value
// markers dropped.
std::string MarkersToEscapeText(std::string text);
