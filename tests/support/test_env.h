#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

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
