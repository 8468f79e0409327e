#pragma once
// Games were written on a file system that ignores letter case, so their
// scripts and data name files in any case. These lookups find the entry a
// name means on a case-sensitive disk. Only ASCII letters fold.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline std::string FoldedAscii(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), FoldAscii);
    return r;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Calls visit(component) for each non-empty component of the '/'-separated
// `path`, in order, while visit returns true; false when it stopped early.
template <class Visit>
bool ForEachPathComponent(std::string_view path, Visit visit)
{
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (!component.empty() && !visit(component)) return false;
    }
    return true;
}

// The spelling on disk of the entry of `folder` that `name` means: the exact
// name when it exists, otherwise the first case-blind match in byte order.
// Nothing when no entry matches or the folder cannot be listed.
std::optional<std::string> FindEntryCaseBlind(const std::filesystem::path& folder, std::string_view name);

// `relative` ('/'-separated) resolved below `folder` one component at a
// time: each component that exists is replaced by its spelling on disk;
// from the first missing one on, the rest stays as written (so the result
// can name a file about to be created). Empty and "." components are
// dropped. The result is `folder` joined with the resolved components.
std::filesystem::path ResolveCaseBlind(const std::filesystem::path& folder, std::string_view relative);

// Whether `path` is `folder` or lies below it, both taken as they resolve
// on disk now (symbolic links followed; a missing tail kept lexically).
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);
