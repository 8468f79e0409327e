/*
 * Finds a catalogue entry by exact key through one of two index tables of entry numbers, one
 * sorted by UTF-8 keys and one by UTF-16 keys. KeyOf picks which key field to compare, so the
 * single Find template serves both FindCatalogueEntry overloads.
 */
#include "messages/catalogue.h"

#include <algorithm>

namespace {

template <class View>
View KeyOf(const CatalogueEntry& e);
template <>
std::string_view KeyOf(const CatalogueEntry& e) { return e.key; }
template <>
std::u16string_view KeyOf(const CatalogueEntry& e) { return e.keyW; }

// Both indexes are sorted by plain code-unit comparison, the order
// std::basic_string_view uses, so one binary search serves either.
template <class View>
const CatalogueEntry* Find(const uint16_t* index, View key)
{
    const uint16_t* end = index + catalogue_tables::ENTRY_COUNT;
    const uint16_t* it = std::lower_bound(index, end, key, [](uint16_t n, View k) {
        return KeyOf<View>(catalogue_tables::ENTRIES[n]) < k;
    });
    if (it == end) return nullptr;
    const CatalogueEntry& e = catalogue_tables::ENTRIES[*it];
    // lower_bound stops at the first key not less than the one sought, which may be a larger key,
    // so equality is checked before the entry is returned.
    return KeyOf<View>(e) == key ? &e : nullptr;
}

} // namespace

std::span<const CatalogueEntry> CatalogueEntries()
{
    return {catalogue_tables::ENTRIES, catalogue_tables::ENTRY_COUNT};
}

const CatalogueEntry* FindCatalogueEntry(std::string_view key)
{
    return Find(catalogue_tables::INDEX, key);
}

const CatalogueEntry* FindCatalogueEntry(std::u16string_view key)
{
    return Find(catalogue_tables::INDEX_W, key);
}
