#pragma once
// Runs a piece of a test in a child process of its own, so that what it
// costs (peak resident memory) is measured apart from the test runner and
// a run that exhausts memory takes only the child down.
#include <functional>

namespace testsupport {

struct ChildRun {
    int status = -1;     // the body's result, or -1 when the child did not exit normally
    long peakRssKb = -1; // getrusage's maxrss of the child, in KiB
};

// The body's result goes out as the exit code (0-255).
ChildRun RunInChild(const std::function<int()>& body);

} // namespace testsupport
