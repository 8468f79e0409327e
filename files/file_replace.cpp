/*
 * Writes the bytes to path + ".tmp" through the active file seam, syncs and closes it, then
 * renames it over the path; on any failure the temporary is unlinked.
 */
#include "files/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include "files/file_seam.h"

namespace files {

bool ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    FileSeam& seam = ActiveFileSeam();
    const std::string temporary = path + ".tmp";
    int fd = seam.Open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = WriteAll(fd, bytes.data(), bytes.size()) && seam.Sync(fd) == 0;
    // Close runs even after a failed write, so the descriptor is always released.
    bool closed = seam.Close(fd) == 0;
    if (written && closed && seam.Rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace files
