#pragma once
#include <cstddef>
#include <cstdint>

// Reads exactly length bytes at position, resuming after short reads, so
// a read cut short by the kernel is never mistaken for the end of the file.
bool PreadAll(int fd, uint64_t position, uint8_t* buffer, size_t length);
