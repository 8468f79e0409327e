// The conversions of marked-up text declared in text/text_codes.h.
#include "files/escaped_text.h"
#include "text/markers.h"
#include "text/text_codes.h"



namespace {

unsigned ByteAt(std::string_view text, size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }

struct OldMarker {
    uint8_t oldCode;
    uint8_t length;
    uint8_t newCode;
};

// Old saves wrote markers as 0x01 and a code, with no length byte. Searched
// in this order; an old 0x1F was the backslash.
constexpr OldMarker UPGRADES[] = {
    {0x01, 2, 0x01}, {0x02, 6, 0x02}, {0x11, 4, 0x11}, {0x03, 5, 0x03}, {0x04, 5, 0x04}, {0x05, 2, 0x05},
    {0x06, 2, 0x06}, {0x07, 3, 0x07}, {0x09, 2, 0x09}, {0x20, 2, 0x20}, {0x0B, 2, 0x0B}, {0x0C, 6, 0x0C},
    {0x0E, 2, 0x0E}, {0x0F, 2, 0x0F}, {0x10, 2, 0x10}, {0x12, 4, 0x12}, {0x13, 2, 0x13}, {0x14, 2, 0x14},
    {0x15, 2, 0x15}, {0x16, 5, 0x16}, {0x17, 2, 0x17}, {0x18, 5, 0x18}, {0x19, 5, 0x19}, {0x1A, 2, 0x1A},
    {0x1B, 2, 0x1B}, {0x1D, 5, 0x1D}, {0x1E, 5, 0x1E}, {0x1F, 2, 0x01},
};

// The escape text of each simple marker (0x01 0x02 code). The right
// alignment comes back as "<R>^", which is how stored texts have it.
std::string_view EscapeTextOf(unsigned code)
{
    switch (code) {
    case 0x01: return "\\";
    case 0x05: return "\\E";
    case 0x06: return "\\N";
    case 0x09: return "\\r[";
    case 0x0B: return "\\<";
    case 0x0E: return "\\.";
    case 0x0F: return "\\!";
    case 0x10: return "\\^";
    case 0x13: return "<L>";
    case 0x14: return "<C>";
    case 0x15: return "<R>^";
    case 0x17: return "\\img[";
    case 0x1A: return "\\A+";
    case 0x1B: return "\\A-";
    case 0x20: return "\\>";
    case 0x22: return "\\imgS[";
    case 0x28: return "\\sh+";
    case 0x29: return "\\sh-";
    default: return {};
    }
}

constexpr unsigned SIMPLE_LENGTH = 2;
// Sizes, margins, icons, offsets: dropped whole.
constexpr unsigned SIX_BYTE_LENGTH = 5;

} // namespace

std::string UpgradeTextMarkers(std::string text)
{
    if (text.find(TEXT_MARKER) == std::string::npos) return text;
    // Byte by byte: an old marker carries no length to step over, and its
    // argument bytes follow the new head unchanged.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != TEXT_MARKER) {
            ++i;
            continue;
        }
        const unsigned old = ByteAt(text, i + 1);
        const OldMarker* row = nullptr;
        if (i + 1 < text.size()) {
            for (const OldMarker& r : UPGRADES) {
                if (r.oldCode == old) {
                    row = &r;
                    break;
                }
            }
        }
        if (!row) {
            ++i;
            continue;
        }
        const char head[] = {TEXT_MARKER, static_cast<char>(row->length), static_cast<char>(row->newCode)};
        text.replace(i, 2, head, sizeof head);
        i += row->length + 1u;
    }
    return text;
}

// One forward pass, stepping over every marker as a unit, so whole files
// convert in linear time: plain bytes are copied and each marker is handed
// to `rewrite`, which appends what stands in its place.
template <class Rewrite>
std::string RewriteMarkers(const std::string& text, Rewrite rewrite)
{
    if (text.find(TEXT_MARKER) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != TEXT_MARKER) {
            out += text[i++];
            continue;
        }
        const size_t end = MarkerStep(text, i);
        rewrite(std::string_view(text).substr(i, end - i), out);
        i = end;
    }
    return out;
}

std::string MarkersToEscapeText(std::string text)
{
    return RewriteMarkers(text, [](std::string_view marker, std::string& out) {
        const unsigned length = ByteAt(marker, 1);
        if (length == SIMPLE_LENGTH && marker.size() == 3) {
            const std::string_view escape = EscapeTextOf(ByteAt(marker, 2));
            if (!escape.empty()) {
                out += escape;
                return;
            }
        } else if (length == SIX_BYTE_LENGTH && marker.size() == 6) {
            return;
        }
        out += marker;
    });
}

std::string RestoreBackslashes(std::string text)
{
    return RewriteMarkers(text, [](std::string_view marker, std::string& out) {
        if (marker == BACKSLASH_MARKER) out += '\\';
        else out += marker;
    });
}
