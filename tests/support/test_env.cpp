/*
 * Creates fresh temporary folders under the build tree and gives the source and build roots fixed
 * at compile time.
 */
#include "tests/support/test_env.h"

#include <atomic>
#include <unistd.h>

namespace testsupport {

TempFolder::TempFolder(const std::string& tag)
{
    static std::atomic<int> counter{0};
    auto base = BinaryDir() / "test-tmp";
    // The pid and a process-wide counter keep names apart across parallel test processes and
    // within one; remove_all clears any leftover with the same name.
    path_ = base / (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code form keeps a failing removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path SourceDir() { return ZORV_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return ZORV_BINARY_DIR; }

} // namespace testsupport
