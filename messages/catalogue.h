#pragma once
// The constant tables behind the system message lookups, generated at build
// time from messages/catalogue.jsonl (see gen_catalogue.py). Nothing here is
// read from disk and nothing changes at run time, so every thread may read
// them freely.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct CatalogueEntry {
    std::string_view key;          // the Japanese text callers look up, UTF-8
    std::u16string_view keyW;
    std::string_view japanese;     // the Japanese set's text: the key, in portable form
    std::u16string_view japaneseW;
    std::string_view english;
    std::u16string_view englishW;
    // One letter per conversion of the key, in order: d int, l 64-bit int,
    // s string, f double. Empty for texts that are not formats.
    std::string_view kinds;
    bool isFormat;                 // false when a '%' starts no conversion ("[%]")
    bool written;                  // English written by us rather than given
};

// Every entry, in catalogue order.
std::span<const CatalogueEntry> CatalogueEntries();

// The entry whose key matches exactly, or null.
const CatalogueEntry* FindCatalogueEntry(std::string_view key);
const CatalogueEntry* FindCatalogueEntry(std::u16string_view key);

namespace catalogue_tables {
extern const std::size_t ENTRY_COUNT;
extern const CatalogueEntry ENTRIES[];
extern const uint16_t INDEX[];    // entry numbers sorted by UTF-8 key bytes
extern const uint16_t INDEX_W[];  // entry numbers sorted by UTF-16 key units
} // namespace catalogue_tables
