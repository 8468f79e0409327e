// A whole archive image: open it, walk and search every folder, read every
// file through a stream and copy it out in runs. Damage must end in a
// refusal, never a crash.
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataArchive archive;
    if (archive.OpenFromMemory(std::vector<uint8_t>(data, data + size), std::nullopt) != 0) return 0;
    std::vector<uint8_t> buffer(4096);
    for (const ArchiveListing& item : archive.ListAll()) {
        if (item.entry.IsFolder()) {
            std::string pattern = item.path + ArchiveAsciiChar('\\', archive.CodePage()) + ArchiveAsciiChar('*', archive.CodePage());
            ArchiveFindInfo info;
            std::optional<ArchiveSearch> search = archive.FindFirst(pattern, info);
            for (int steps = 0; search && steps < 100000 && archive.FindNext(*search, info) == 0; ++steps) {}
            archive.ChangeDirectory(item.path, true);
            archive.ChangeDirectory("..", false);
            continue;
        }
        ArchiveStream stream;
        if (stream.Open(archive, item.path) != 0) continue;
        uint64_t total = 0;
        while (size_t n = stream.Read(buffer.data(), buffer.size())) total += n;
        if (total > stream.Size()) __builtin_trap();
        stream.Seek(-3, 2);
        stream.Read(buffer.data(), buffer.size());

        // Copied out in runs, as extraction does: all of it or a refusal.
        ArchiveStream copy;
        if (copy.Open(archive, item.path, UINT64_MAX, false) != 0) continue;
        uint64_t copied = 0;
        if (copy.CopyTo([&](std::span<const uint8_t> run) { copied += run.size(); return true; }) == 0 &&
            copied != copy.Size())
            __builtin_trap();
    }
    return 0;
}
