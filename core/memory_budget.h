#pragma once
// A cap on the decoded bytes a cache holds (the pictures' images; a cache of
// decoded sounds fits it alike). The cache keeps its entries, when each was
// last used and which are in use; the budget keeps the running total and,
// when a new entry would pass the cap, has the cache drop entries nobody
// uses, least recently used first, until the new one fits or none is left.
#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryBudget {
public:
    // A stamp for an entry's last use: later uses get larger stamps.
    uint64_t NextUse() { return ++useClock_; }
    int64_t Used() const { return used_; }

    // True when `bytes` more fit under `limit`, after as many calls of
    // dropOldestUnused() as it took: it removes the least recently used
    // entry nobody uses (refunding its bytes) and returns false when there
    // is none. `unusedBytes`, what the entries nobody uses hold together,
    // tells beforehand whether dropping them all would be enough; when it
    // would not, nothing is dropped. The caller charges the bytes once it
    // keeps the new entry.
    template <class DropOldestUnused>
    bool MakeRoom(int64_t limit, int64_t bytes, int64_t unusedBytes, DropOldestUnused dropOldestUnused)
    {
        if (bytes > limit - (used_ - unusedBytes)) return false;
        while (bytes > limit - used_)
            if (!dropOldestUnused()) return false;
        return true;
    }

    void Charge(int64_t bytes) { used_ += bytes; }
    void Refund(int64_t bytes) { used_ -= bytes; }

private:
    int64_t used_ = 0;
    uint64_t useClock_ = 0;
};

// The index of the smallest stamp among the entries `droppable` accepts
// (by index), -1 when it accepts none.
template <class Droppable>
int OldestDroppable(const std::vector<uint64_t>& lastUse, Droppable droppable)
{
    int oldest = -1;
    for (size_t i = 0; i < lastUse.size(); ++i) {
        if (!droppable(i)) continue;
        if (oldest < 0 || lastUse[i] < lastUse[static_cast<size_t>(oldest)]) oldest = static_cast<int>(i);
    }
    return oldest;
}
