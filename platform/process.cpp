#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

std::optional<std::string> GetEnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void ExitProcess(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

} // namespace platform
