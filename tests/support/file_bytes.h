#pragma once
// Reading back what a test's code under test wrote.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The regular files below a folder, as sorted relative paths.
std::vector<std::string> FilesUnder(const std::filesystem::path& folder);

} // namespace testsupport
