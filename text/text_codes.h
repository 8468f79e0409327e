#pragma once
// Escape codes in the texts that scripts show or handle: the scanner, the
// expansion that replaces value codes by values and format codes by text
// markers (text/markers.h), and the conversions of marked-up text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextCodes {
    std::vector<int32_t> positions; // increasing byte offsets
    std::vector<int32_t> ids;       // the code id found at each
};

// Finds the codes of `text`. With `valuesOnly` only the value codes
// (ids 10 to 52) are reported.
TextCodes ScanTextCodes(std::string_view text, bool valuesOnly);

// The text as the game uses it: value codes replaced by the running game's
// values, format codes turned into markers, carriage returns removed. At
// most two passes; every problem is reported and the expansion goes on.
std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId,
                            bool valuesOnly = false, bool addPrefixSuffix = false, const std::string& prefix = {},
                            const std::string& suffix = {}, bool readValueLine = false);

// Texts stored by older saves: their markers carry no length byte.
std::string UpgradeTextMarkers(std::string text);

// The simple markers of a text turned back into escape text and the markers
// of six bytes (sizes, margins, icons ...) dropped; others stay.
std::string MarkersToEscapeText(std::string text);

// Backslash markers turned into plain backslashes; nothing else changes.
std::string RestoreBackslashes(std::string text);
