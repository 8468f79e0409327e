#pragma once
// Conversion between a numbered code page and UTF-16 through the C
// library's iconv tables. The text layer (files/encoding.h) builds the
// game's conversions on these; nothing else should call them directly.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes bytes of `codePage` into UTF-16. A byte or pair the code page
// rejects, or a lead byte cut off by the end, becomes `replacement` and
// consumes only that one byte, so the byte after it is decoded afresh.
// Returns false (and leaves `out` empty) when the code page cannot be
// opened; that is logged once per code page and thread.
bool DecodeCodePageToUtf16(std::string_view bytes, int codePage, char16_t replacement,
                           std::u16string& out);

// Encodes UTF-16 into `codePage`. A character the code page lacks (an
// unpaired surrogate included) becomes `replacement`.
bool EncodeUtf16ToCodePage(std::u16string_view wide, int codePage, char replacement,
                           std::string& out);

// The byte length of the character that starts at `bytes`: by the UTF-8
// lead byte for 65001, by the Shift-JIS lead byte for 932, else 1. Never
// below 1 and never more than `left` (when `left` is 0, 1).
int GetCharByteCount(const char* bytes, size_t left, int codePage);

} // namespace platform
