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

    T load() const { return value_.load(); }
    void store(T value) { value_.store(value); }
    operator T() const { return load(); }

private:
    std::atomic<T> value_{};
};
