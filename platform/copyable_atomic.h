#pragma once
// An atomic value that copies by value, so that a record holding one keeps
// its defaulted copy. A copy reads the source once and stores it; it is not
// one atomic step over both objects, which is all a state reset needs.
#include <atomic>

template <typename T>
class CopyableAtomic {
public:
    CopyableAtomic() = default;
    CopyableAtomic(T value) : value_(value) {}
    CopyableAtomic(const CopyableAtomic& other) : value_(other.load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& other)
    {
        store(other.load());
        return *this;
    }
    CopyableAtomic& operator=(T value)
    {
        store(value);
        return *this;
    }
    ~CopyableAtomic() = default;

    T load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
    void store(T value, std::memory_order order = std::memory_order_seq_cst) { value_.store(value, order); }
    operator T() const { return load(); }

private:
    std::atomic<T> value_{};
};
