/*
 * Reads whole files into byte vectors and lists a folder's regular files, recursively, as paths
 * relative to that folder.
 */
#include "tests/support/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace testsupport {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) names.push_back(std::filesystem::relative(item.path(), folder).string());
    // Sorted because directory iteration order is unspecified, so a listing compares the same on
    // every run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
