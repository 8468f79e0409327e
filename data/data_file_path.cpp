/*
 * Accepts a name only if non-empty, NUL-free, not rooted, and without a drive colon or ".."
 * component.
 */
#include "data/data_file_path.h"

#include "files/path_utilities.h"

bool IsSafeDataFileName(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    return !HasDotDotComponent(name);
}
