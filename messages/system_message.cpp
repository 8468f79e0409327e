/*
 * Resolves catalogue keys to text in the language MessageLanguage selects, and formats catalogue
 * texts printf-style. Narrow lookups copy the found text into a per-thread ring of 30 strings,
 * wide lookups point into the constant tables, and SystemMessage returns an owned copy.
 * FormatTextArgs walks the format once, parsing each conversion and handing the next argument to
 * AppendInteger, AppendString or AppendDouble, which all finish through Pad.
 */
#include "messages/system_message.h"

#include "messages/catalogue.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr const char* ERROR_STRING = "<ERROR STRING>";
constexpr const char16_t* ERROR_STRING_W = u"<ERROR STRING>";

// Each thread has its own ring, so the download worker's lookups never
// overwrite a text the main thread still holds, and no lock is needed: the
// tables themselves are constant.
constexpr size_t RING_SIZE = 30;
struct MessageRing {
    std::array<std::string, RING_SIZE> slots;
    size_t index = 0;  // the slot written last; the first found lookup writes slot 1
};
thread_local MessageRing Ring;

// The text of entry in language, or null when the language selects nothing.
const CatalogueEntry* ForLanguage(const CatalogueEntry* entry, int& language)
{
    // A null entry from a failed lookup passes through, so callers test one pointer for both a
    // miss and an unknown language.
    language = MessageLanguage.load(std::memory_order_relaxed);
    if (language != 0 && language != 1) return nullptr;
    return entry;
}

const char* Deliver(const CatalogueEntry* found)
{
    int language = 0;
    const CatalogueEntry* entry = ForLanguage(found, language);
    if (!entry) return ERROR_STRING;
    MessageRing& ring = Ring;
    // The index moves before the write, and only for a found text, so a miss leaves the ring
    // alone. From index 0 the first found text lands in slot 1 and the 30th in slot 0, after which
    // slot 1 is overwritten.
    ring.index = (ring.index + 1) % RING_SIZE;
    std::string& slot = ring.slots[ring.index];
    slot.assign(language == 0 ? entry->japanese : entry->english);
    return slot.c_str();
}

const char16_t* DeliverW(const CatalogueEntry* found)
{
    int language = 0;
    const CatalogueEntry* entry = ForLanguage(found, language);
    if (!entry) return ERROR_STRING_W;
    // The wide texts are whole literals, so each view ends at a NUL.
    return language == 0 ? entry->japaneseW.data() : entry->englishW.data();
}

} // namespace

const char* GetSystemMessage(std::string_view key) { return Deliver(FindCatalogueEntry(key)); }

const char* GetSystemMessage(std::u16string_view key) { return Deliver(FindCatalogueEntry(key)); }

const char16_t* GetSystemMessageW(std::string_view key) { return DeliverW(FindCatalogueEntry(key)); }

const char16_t* GetSystemMessageW(std::u16string_view key)
{
    return DeliverW(FindCatalogueEntry(key));
}

std::string SystemMessage(std::string_view key)
{
    int language = 0;
    const CatalogueEntry* entry = ForLanguage(FindCatalogueEntry(key), language);
    if (!entry) return ERROR_STRING;
    return std::string(language == 0 ? entry->japanese : entry->english);
}

namespace {

// Widths and precisions beyond this are clamped: no catalogue text comes
// near it, and a stray "%999999999d" must not allocate gigabytes.
constexpr int MAX_FIELD = 1024;

struct ConversionSpec {
    bool left = false, plus = false, space = false, zero = false;
    int width = 0;
    int precision = -1;
    bool wide = false;  // ll or I64
    char conversion = 0;
};

int ReadNumber(std::string_view fmt, size_t& pos)
{
    int value = 0;
    while (pos < fmt.size() && fmt[pos] >= '0' && fmt[pos] <= '9') {
        // Clamping at each step keeps the value at most 1024, so value * 10 never overflows:
        // "999999" reaches 999, then 1024, and stays there.
        value = std::min(value * 10 + (fmt[pos] - '0'), MAX_FIELD);
        ++pos;
    }
    return value;
}

// Parses the conversion that starts at fmt[start] == '%'. The grammar is the
// one the catalogue generator checks texts against.
bool ParseConversion(std::string_view fmt, size_t start, ConversionSpec& spec, size_t& end)
{
    size_t pos = start + 1;
    for (; pos < fmt.size(); ++pos) {
        char c = fmt[pos];
        if (c == '-') spec.left = true;
        else if (c == '+') spec.plus = true;
        else if (c == ' ') spec.space = true;
        else if (c == '0') spec.zero = true;
        else if (c == '#') {}
        else break;
    }
    spec.width = ReadNumber(fmt, pos);
    if (pos < fmt.size() && fmt[pos] == '.') {
        ++pos;
        spec.precision = ReadNumber(fmt, pos);
    }
    std::string_view rest = fmt.substr(pos);
    if (rest.starts_with("ll")) {
        spec.wide = true;
        pos += 2;
    } else if (rest.starts_with("I64")) {
        spec.wide = true;
        pos += 3;
    }
    // A '%' at the very end of the text, or one followed only by flags, width or a length before
    // the end, is no conversion.
    if (pos >= fmt.size()) return false;
    char c = fmt[pos];
    // 'i' is folded into 'd'. s and f with a 64-bit length are rejected, so the caller copies the
    // '%' literally.
    if (c == 'd' || c == 'i') spec.conversion = 'd';
    else if ((c == 's' || c == 'f') && !spec.wide) spec.conversion = c;
    else return false;
    end = pos + 1;
    return true;
}

void Pad(std::string& out, std::string_view sign, std::string_view body, const ConversionSpec& spec,
         bool zeroPad)
{
    size_t length = sign.size() + body.size();
    // Example: width 5, sign "-", body "42" gives fill 2, so "  -42", "-0042" when zero-padded, or
    // "-42  " when left-aligned.
    size_t fill = static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (spec.left) {
        out.append(sign).append(body).append(fill, ' ');
    } else if (zeroPad) {
        out.append(sign).append(fill, '0').append(body);
    } else {
        out.append(fill, ' ').append(sign).append(body);
    }
}

void AppendInteger(std::string& out, int64_t value, const ConversionSpec& spec)
{
    // Negating in unsigned arithmetic gives the magnitude even for the most negative 64-bit value,
    // whose negation does not fit in int64_t.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[24];
    auto [ptr, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    std::string body(digits, ptr);
    // As in printf, an explicit precision of 0 prints no digits for the value 0, leaving only sign
    // and padding.
    if (spec.precision == 0 && magnitude == 0) body.clear();
    if (spec.precision > 0 && body.size() < static_cast<size_t>(spec.precision))
        body.insert(0, spec.precision - body.size(), '0');
    std::string_view sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    // Zero padding is dropped when the value is left-aligned or when a precision is given.
    Pad(out, sign, body, spec, spec.zero && !spec.left && spec.precision < 0);
}

void AppendDouble(std::string& out, double value, const ConversionSpec& spec)
{
    // Precision is capped at 100 to leave room in the buffer. A value whose fixed text is still
    // too long makes to_chars fail and prints a single '?'.
    int precision = spec.precision < 0 ? 6 : std::min(spec.precision, 100);
    char text[512];
    auto [ptr, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    if (ec != std::errc()) {
        out += '?';
        return;
    }
    std::string_view body(text, ptr - text);
    std::string_view sign;
    if (body.starts_with('-')) {
        sign = "-";
        body.remove_prefix(1);
    } else if (spec.plus) {
        sign = "+";
    } else if (spec.space) {
        sign = " ";
    }
    // Infinity and NaN are padded with spaces, never zeros.
    bool finite = std::isfinite(value);
    Pad(out, sign, body, spec, finite && spec.zero && !spec.left);
}

void AppendString(std::string& out, std::string_view text, const ConversionSpec& spec)
{
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
        size_t cut = spec.precision;
        // Never split a UTF-8 sequence: back off to the start of the character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    Pad(out, "", text, spec, false);
}

} // namespace

std::string FormatTextArgs(std::string_view fmt, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    size_t pos = 0;
    while (pos < fmt.size()) {
        size_t percent = fmt.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(fmt.substr(pos));
            break;
        }
        out.append(fmt.substr(pos, percent - pos));
        if (fmt.substr(percent).starts_with("%%")) {
            out += '%';
            pos = percent + 2;
            continue;
        }
        ConversionSpec spec;
        size_t end = 0;
        // A '%' that starts no valid conversion is copied, and scanning resumes right after it, so
        // the text that follows is copied as it stands.
        if (!ParseConversion(fmt, percent, spec, end)) {
            out += '%';
            pos = percent + 1;
            continue;
        }
        pos = end;
        // The argument is taken even when it will not be used, so one mismatch prints '?' without
        // shifting later arguments onto the wrong conversions.
        const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
        ++next;
        using Kind = FormatArg::Kind;
        if (spec.conversion == 'd' && arg &&
            (arg->kind == Kind::Int || (spec.wide && arg->kind == Kind::Int64))) {
            // A plain %d accepts only Int arguments and prints them as 32-bit values. An Int64
            // argument needs %lld or %I64d, otherwise the last branch prints '?'.
            AppendInteger(out, spec.wide ? arg->i : static_cast<int32_t>(arg->i), spec);
        } else if (spec.conversion == 's' && arg && arg->kind == Kind::String) {
            AppendString(out, arg->s, spec);
        } else if (spec.conversion == 'f' && arg && arg->kind == Kind::Double) {
            AppendDouble(out, arg->d, spec);
        } else {
            out += '?';
        }
    }
    return out;
}
