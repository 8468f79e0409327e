#pragma once
#include <optional>
#include <string>

namespace platform {

// Process-level services for code above the seam, which may not call
// getenv or exit directly.
std::optional<std::string> GetEnvironmentVariable(const char* name);
[[noreturn]] void ExitProcess(int status);

} // namespace platform
