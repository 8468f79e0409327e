#pragma once
// Placeholder of the HTTP download service: the one request record with
// the progress figures that the frame poll publishes for scripts, and a
// cancel that only counts its calls. The download issue replaces this file
// in place.
#include <array>
#include <cstdint>

struct HttpDownloadState {
    // Published for scripts once a frame: received, total (-1 unknown),
    // bytes per second, elapsed seconds, remaining seconds, state.
    std::array<int32_t, 6> published{};
};

extern HttpDownloadState& ActiveDownload;

// Stops a running request.
void CancelHttpDownload();
// Calls seen by tests.
extern int& CancelHttpDownloadCount;
