/*
 * Finds what game names mean on a case-sensitive disk. FindEntryCaseBlind looks up one name in one
 * folder, and ResolveCaseBlind walks a relative path through it component by component.
 * IsInsideFolder compares the canonical forms of a path and a folder element by element.
 */
#include "files/case_blind_path.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::optional<std::string> FindEntryCaseBlind(const fs::path& folder, std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    std::error_code error;
    // symlink_status does not follow links, so an exact name that is a dangling link still counts
    // as present and skips the scan.
    if (fs::exists(fs::symlink_status(folder / std::string(name), error))) return std::string(name);
    std::optional<std::string> best;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string entry = it->path().filename().string();
        // Keeping the smallest match in byte order makes the choice independent of the order in
        // which the listing arrives.
        if (EqualIgnoringAsciiCase(entry, name) && (!best || entry < *best)) best = std::move(entry);
    }
    return best;
}

fs::path ResolveCaseBlind(const fs::path& folder, std::string_view relative)
{
    fs::path result = folder;
    bool stillOnDisk = true;
    ForEachPathComponent(relative, [&](std::string_view component) {
        if (component == ".") return true;
        if (stillOnDisk) {
            if (auto found = FindEntryCaseBlind(result, component)) {
                result /= *found;
                return true;
            }
            // Nothing below a missing component can exist, so the remaining components are
            // appended without further lookups.
            stillOnDisk = false;
        }
        result /= std::string(component);
        return true;
    });
    return result;
}

bool IsInsideFolder(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    fs::path resolvedPath = fs::weakly_canonical(path, error);
    if (error) return false;
    fs::path resolvedFolder = fs::weakly_canonical(folder, error);
    if (error) return false;
    auto folderIt = resolvedFolder.begin();
    auto pathIt = resolvedPath.begin();
    for (; folderIt != resolvedFolder.end(); ++folderIt, ++pathIt) {
        // A trailing separator shows up as an empty last element.
        if (folderIt->empty() && std::next(folderIt) == resolvedFolder.end()) break;
        // A path with fewer elements than the folder, such as the folder's parent, runs out here
        // and counts as outside.
        if (pathIt == resolvedPath.end() || *pathIt != *folderIt) return false;
    }
    return true;
}
