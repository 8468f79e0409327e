#pragma once
// A platform handle held by a record that may own it. Records of the
// running game are copied into save slots and back; only the record that
// made a handle may release it, or destroying a slot would free an image
// the running game still draws. So:
// - assigning a handle value (from the platform call that made it) adopts
//   it, releasing what was owned before;
// - a copy is a non-owning alias of the same value, and copy-assigning
//   releases what this one owned unless the source names the same handle
//   (then ownership stays here);
// - a move hands ownership over;
// - the destructor releases only an owned handle.
// Kind names the table the handle lives in: images and pixel buffers have
// separate tables, and releasing a value through the wrong one frees
// another object.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics.h"

namespace platform {

// Records that own handles can be static (the running game's objects are);
// their destructors then run at exit, after the graphics driver's own
// statics are gone, and must not call into it. The first adoption of a
// handle registers this flag's setter, so it runs before those
// destructors (exit handlers run in reverse order of registration).
inline bool& ProcessExiting()
{
    static bool exiting = false;
    return exiting;
}

inline void WatchForProcessExit()
{
    [[maybe_unused]] static const bool registered = [] {
        std::atexit([] { ProcessExiting() = true; });
        return true;
    }();
}

struct ImageHandleKind {
    static void Release(int handle) { ReleaseHandle(handle, 0); }
};

struct PixelBufferHandleKind {
    static void Release(int handle) { DeletePixelBuffer(handle); }
};

template <class Kind>
class OwnedHandle {
public:
    OwnedHandle() = default;
    // Adopts a handle this record made (0 or -1: none).
    explicit OwnedHandle(int32_t handle) { *this = handle; }
    OwnedHandle(const OwnedHandle& other) : handle_(other.handle_) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_), owned_(other.owned_) { other.owned_ = false; }
    ~OwnedHandle() { ReleaseOwned(); }

    OwnedHandle& operator=(const OwnedHandle& other)
    {
        if (other.handle_ == handle_) return *this;
        ReleaseOwned();
        handle_ = other.handle_;
        owned_ = false;
        return *this;
    }

    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        if (this == &other) return *this;
        if (other.handle_ != handle_) {
            ReleaseOwned();
            handle_ = other.handle_;
            owned_ = false;
        }
        owned_ = owned_ || other.owned_;
        other.owned_ = false;
        return *this;
    }

    // Adopts a handle this record made (-1: none).
    OwnedHandle& operator=(int32_t handle)
    {
        if (handle != handle_) ReleaseOwned();
        handle_ = handle;
        owned_ = IsLive(handle);
        if (owned_) WatchForProcessExit();
        return *this;
    }

    operator int32_t() const { return handle_; }
    int32_t Get() const { return handle_; }
    bool Owns() const { return owned_; }

    // Forgets the handle without releasing it (its platform object is
    // already gone, or another owner took it).
    void Forget()
    {
        handle_ = -1;
        owned_ = false;
    }

private:
    static bool IsLive(int32_t handle) { return handle > 0; }
    void ReleaseOwned()
    {
        if (owned_ && IsLive(handle_) && !ProcessExiting()) Kind::Release(handle_);
        owned_ = false;
    }

    int32_t handle_ = -1;
    bool owned_ = false;
};

using OwnedImage = OwnedHandle<ImageHandleKind>;
using OwnedPixelBuffer = OwnedHandle<PixelBufferHandleKind>;

} // namespace platform
