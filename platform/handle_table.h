#pragma once
// Handles for platform objects (images, sounds, fonts, masks, files...).
// A handle is a positive int32: the low 20 bits hold a slot index plus one,
// the next 11 bits a generation that changes each time the slot is reused.
// So 0 never names an object, -1 is the failure value callers test, and a
// stale or twice-released handle simply finds nothing.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

template <class T>
class HandleTable {
public:
    static constexpr int INDEX_BITS = 20;
    static constexpr int32_t INDEX_MASK = (1 << INDEX_BITS) - 1;
    static constexpr int32_t GENERATION_MASK = 0x7FF;

    // Takes ownership; returns the new handle, or -1 when the table is full.
    int32_t Add(std::unique_ptr<T> object)
    {
        if (!object) return -1;
        size_t index;
        if (!freeSlots_.empty()) {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            if (slots_.size() >= static_cast<size_t>(INDEX_MASK)) return -1;
            index = slots_.size();
            slots_.push_back({});
        }
        Slot& s = slots_[index];
        s.object = std::move(object);
        ++live_;
        return MakeHandle(index, s.generation);
    }

    T* Get(int32_t handle) const
    {
        const Slot* s = Find(handle);
        return s ? s->object.get() : nullptr;
    }

    // Releasing a handle that names nothing is harmless and returns false.
    bool Release(int32_t handle)
    {
        Slot* s = const_cast<Slot*>(Find(handle));
        if (!s) return false;
        s->object.reset();
        s->generation = (s->generation + 1) & GENERATION_MASK;
        freeSlots_.push_back(static_cast<size_t>((handle & INDEX_MASK) - 1));
        --live_;
        return true;
    }

    void ReleaseAll()
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].object) Release(MakeHandle(i, slots_[i].generation));
        }
    }

    size_t Count() const { return live_; }

    // Visits every live object with its handle.
    template <class F>
    void ForEach(F&& f) const
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].object) f(MakeHandle(i, slots_[i].generation), *slots_[i].object);
        }
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        int32_t generation = 0;
    };

    static int32_t MakeHandle(size_t index, int32_t generation)
    {
        return static_cast<int32_t>(((generation & GENERATION_MASK) << INDEX_BITS) | static_cast<int32_t>(index + 1));
    }

    const Slot* Find(int32_t handle) const
    {
        if (handle <= 0) return nullptr;
        int32_t index = (handle & INDEX_MASK) - 1;
        if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
        const Slot& s = slots_[static_cast<size_t>(index)];
        if (!s.object || s.generation != ((handle >> INDEX_BITS) & GENERATION_MASK)) return nullptr;
        return &s;
    }

    std::vector<Slot> slots_;
    std::vector<size_t> freeSlots_;
    size_t live_ = 0;
};

} // namespace platform
