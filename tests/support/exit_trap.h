#pragma once
// Turns a program end requested by the data-file check into an exception a
// test can catch, and checks the platform log for a report.
#include <string>
#include <string_view>

namespace testsupport {

struct ProgramExit {
    int code;
};

// While alive, a failed data-file check throws ProgramExit instead of
// ending the test process.
class ExitTrap {
public:
    ExitTrap();
    ~ExitTrap();
    ExitTrap(const ExitTrap&) = delete;
    ExitTrap& operator=(const ExitTrap&) = delete;
};

// True when some line of the platform log contains `text`.
bool LogContains(std::string_view text);

} // namespace testsupport
