#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

#ifdef ZORV_SANITIZED
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
// Bounds on time and peak memory are the release build's; a sanitizer build
// runs several times slower and keeps freed memory in quarantine, so tests
// that check such bounds scale them by these.
inline constexpr double SANITIZER_TIME_FACTOR = SANITIZED ? 4.0 : 1.0;
inline constexpr long SANITIZER_MEMORY_FACTOR = SANITIZED ? 2 : 1;

// A fresh, empty folder under the build tree, removed when the object dies.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "t");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

} // namespace testsupport
