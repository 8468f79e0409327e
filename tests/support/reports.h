#pragma once
// The error reports the log caught since the last call, each as
// "line1|line2|line3"; the log is emptied.
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> TakeReports();

} // namespace testsupport
