#include "tests/support/exit_trap.h"

#include "files/data_file_scramble.h"
#include "platform/log.h"

namespace testsupport {

ExitTrap::ExitTrap()
{
    SetDataFileExitHook([](int code) { throw ProgramExit{code}; });
}

ExitTrap::~ExitTrap() { SetDataFileExitHook({}); }

bool LogContains(std::string_view text)
{
    for (const auto& line : platform::LogLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

} // namespace testsupport
