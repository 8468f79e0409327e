#pragma once
// Positions in a database's vectors come as int32 numbers from scripts and
// files: every use checks them against the vector first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace database_index {

inline size_t Index(int32_t value) { return static_cast<size_t>(value); }

template <class T>
bool Has(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && Index(index) < list.size();
}

} // namespace database_index
