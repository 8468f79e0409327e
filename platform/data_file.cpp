// Placeholder until the archive-aware file layer lands: plain files on disk,
// relative paths against the working directory.
#include "platform/data_file.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace {
std::mutex filesMutex;
std::map<int, std::FILE*> openFiles;
int nextHandle = 1;

std::string NormalisePath(std::string_view path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}
} // namespace

int OpenDataFile(std::string_view path, int)
{
    std::FILE* f = std::fopen(NormalisePath(path).c_str(), "rb");
    if (!f) return 0;
    std::lock_guard lock(filesMutex);
    int handle = nextHandle++;
    openFiles[handle] = f;
    return handle;
}

int64_t GetDataFileSize(std::string_view path)
{
    std::FILE* f = std::fopen(NormalisePath(path).c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

int64_t ReadDataFile(void* buffer, int64_t size, int handle)
{
    std::lock_guard lock(filesMutex);
    auto it = openFiles.find(handle);
    if (it == openFiles.end() || size < 0) return -1;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(size), it->second));
}

int CloseDataFile(int handle)
{
    std::lock_guard lock(filesMutex);
    auto it = openFiles.find(handle);
    if (it == openFiles.end()) return -1;
    std::fclose(it->second);
    openFiles.erase(it);
    return 0;
}

std::optional<std::vector<uint8_t>> ReadWholeDataFile(std::string_view path)
{
    int handle = OpenDataFile(path);
    if (handle == 0) return std::nullopt;
    int64_t size = GetDataFileSize(path);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    int64_t got = bytes.empty() ? 0 : ReadDataFile(bytes.data(), size, handle);
    CloseDataFile(handle);
    if (got != static_cast<int64_t>(bytes.size())) return std::nullopt;
    return bytes;
}

} // namespace platform
