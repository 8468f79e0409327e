#include "tests/support/reports.h"

#include "platform/log.h"

namespace testsupport {

std::vector<std::string> TakeReports()
{
    std::vector<std::string> reports;
    for (const std::string& line : platform::LogLines()) {
        if (line.rfind("ERROR: ", 0) != 0) continue;
        std::string r = line.substr(7);
        // Erased around the bar rather than replaced: gcc 12 -O3 warns
        // falsely of an overlap inside std::string::replace.
        for (size_t at; (at = r.find(" | ")) != std::string::npos;) r.erase(at + 2, 1).erase(at, 1);
        reports.push_back(r);
    }
    platform::ClearLog();
    return reports;
}

} // namespace testsupport
