/*
 * Installs an exit interceptor that throws ProgramExit for as long as the trap lives, and clears
 * it on destruction; LogContains scans the platform's log lines for a substring.
 */
#include "tests/support/exit_trap.h"

#include "platform/log.h"
#include "platform/process.h"

namespace testsupport {

ExitTrap::ExitTrap()
{
    platform::SetExitInterceptor([](int code) { throw ProgramExit{code}; });
}

ExitTrap::~ExitTrap() { platform::SetExitInterceptor({}); }

bool LogContains(std::string_view text)
{
    for (const auto& line : platform::LogLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

} // namespace testsupport
