#pragma once
// Turns a program end (platform::ExitProcess) into an exception a test can
// catch, and checks the platform log for a report.
#include <string>
#include <string_view>

namespace testsupport {

struct ProgramExit {
    int code;
};

// While alive, ending the program (a failed data-file check, a database
// that cannot be opened) throws ProgramExit instead of ending the test
// process.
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
