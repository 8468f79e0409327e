#pragma once
// A download that never ends by itself, for the tests of what stops one:
// while the object lives, transfers go to a fake client that sends nothing
// and waits until the service aborts it.
#include <atomic>

#include "tests/support/test_env.h"

namespace testsupport {

class StalledDownload {
public:
    StalledDownload();
    // Stops a request still running and puts libcurl back.
    ~StalledDownload();
    StalledDownload(const StalledDownload&) = delete;
    StalledDownload& operator=(const StalledDownload&) = delete;

    // Starts a file request through the service, its temporary file in a
    // folder of this object's own; true when it runs.
    bool Start();
    // Transfers the service has stopped so far (the worker is joined by
    // then, so the count is final when the stopping call returns).
    int Aborted() const { return aborted_.load(); }

private:
    TempFolder folder_{"stalled"};
    std::atomic<int> aborted_{0};
};

} // namespace testsupport
