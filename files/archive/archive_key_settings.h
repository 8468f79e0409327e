#pragma once
// The one home of the archive key strings. They are constants of the
// format that every runtime and every archive writer must share: they
// guard nothing and are never logged or printed.
#include <array>
#include <string>
#include <string_view>

struct ArchiveKeySettings {
    // Used when no key string is set at all; it then also prefixes every
    // per-file key text.
    static constexpr std::string_view DEFAULT_KEY_STRING = "QMWTRVKN";
    static constexpr int MAX_KEY_STRING_LENGTH = 63;

    // The key string start-up picks for an archive of the given header kind
    // (0 or 300); any other kind has none and gets an empty string.
    static std::string KeyStringForKind(int kind);
};
