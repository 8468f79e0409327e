/*
 * Reads a byte range with pread in a loop, failing on an error or on end of file before every byte
 * arrives.
 */
#include "files/archive/archive_io.h"

#include <unistd.h>

bool PreadAll(int fd, uint64_t position, uint8_t* buffer, size_t length)
{
    while (length > 0) {
        ssize_t n = ::pread(fd, buffer, length, static_cast<off_t>(position));
        if (n <= 0) return false;
        buffer += n;
        position += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}
