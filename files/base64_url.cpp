/*
 * Encodes bytes as text. EncodeBase64 turns each three input bytes into four alphabet characters
 * and pads a short tail with '='. EncodeUrl copies the kept ASCII set, turns a space into '+' and
 * writes every other byte as '%' followed by two upper-case hex digits.
 */
#include "files/base64_url.h"

namespace {
constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

bool KeptInUrl(unsigned char c)
{
    // Plain ASCII ranges: a byte from 0x80 up is never a letter here,
    // whatever the locale says.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '.' ||
           c == '-' || c == '_' || c == '&' || c == '=';
}
} // namespace

std::string EncodeBase64(const void* bytes, int32_t count)
{
    if (!bytes || count <= 0) return {};
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    const size_t size = static_cast<size_t>(count);
    std::string out;
    // Four characters for each started group of three bytes, so 5 bytes reserve 8.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += BASE64_ALPHABET[(group >> 18) & 63];
        out += BASE64_ALPHABET[(group >> 12) & 63];
        out += BASE64_ALPHABET[(group >> 6) & 63];
        out += BASE64_ALPHABET[group & 63];
    }
    // One or two bytes remain. Their zero-filled group gives two or three characters, and '=' pads
    // the group to four: one byte ends in "==", two bytes end in one '='.
    size_t rest = size - i;
    if (rest > 0) {
        uint32_t group = in[i] << 16;
        if (rest == 2) group |= in[i + 1] << 8;
        out += BASE64_ALPHABET[(group >> 18) & 63];
        out += BASE64_ALPHABET[(group >> 12) & 63];
        out += rest == 2 ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string EncodeUrl(std::string text)
{
    std::string out;
    // Three output bytes per input byte is the most any byte needs, as for '/' written as "%2F".
    out.reserve(text.size() * 3);
    for (char byte : text) {
        unsigned char c = static_cast<unsigned char>(byte);
        if (KeptInUrl(c)) {
            out += byte;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX_DIGITS[c >> 4];
            out += HEX_DIGITS[c & 15];
        }
    }
    return out;
}
