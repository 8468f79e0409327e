/*
 * Inspects the game's data. ProbeDataArchive sorts a path by the archive header in its first
 * bytes, and falls back to a folder of the same name when the file is missing. GetArchiveKeyString
 * finds a key file with FindKeyFile and passes its bytes to ParseKeyFile, which undoes the
 * scramble and picks out the key. Paths go through ConvertToFullPath and ResolveGamePathOnDisk
 * before any disk access, and nothing is found when either step fails.
 */
#include "files/data_archive_probe.h"

#include "files/archive/archive_format.h"
#include "files/data_file_scramble.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "platform/plain_file.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

std::optional<std::string> DiskPathOf(std::string_view path)
{
    auto full = ConvertToFullPath(path);
    if (!full) return std::nullopt;
    return ResolveGamePathOnDisk(*full);
}

bool IsFolderOnDisk(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int ProbeDataArchive(std::string_view path)
{
    auto disk = DiskPathOf(path);
    std::optional<std::vector<uint8_t>> header;
    if (disk) header = platform::ReadPlainFile(*disk, ARCHIVE_HEADER_SIZE, platform::LinkRule::Follow);
    if (!header) {
        // A data folder must be a folder: a file named like it is no data.
        size_t dot = path.rfind('.');
        size_t slash = path.find_last_of("/\\");
        // Only a dot after the last separator starts an extension. "Data.zorv" probes the folder
        // "Data", while "a.b/Data" has no extension and gives nothing.
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return PROBE_NOTHING;
        auto folder = DiskPathOf(path.substr(0, dot));
        return folder && IsFolderOnDisk(*folder) ? PROBE_DATA_FOLDER : PROBE_NOTHING;
    }
    if (header->size() < ARCHIVE_HEADER_SIZE) return PROBE_NOT_ARCHIVE;
    ArchiveHeader parsed = ParseArchiveHeader(std::span<const uint8_t, ARCHIVE_HEADER_SIZE>(header->data(), ARCHIVE_HEADER_SIZE));
    // Magic, version and kind are checked in that order, so a file with the right magic but
    // another version never reaches the kind test.
    if (parsed.magic != ARCHIVE_MAGIC) return PROBE_NOT_ARCHIVE;
    if (parsed.version != ARCHIVE_VERSION) return PROBE_OTHER_VERSION;
    if (parsed.Kind() == 0) return PROBE_KIND_0;
    if (parsed.Kind() == 300) return PROBE_KIND_300;
    return PROBE_UNKNOWN_KIND;
}

std::optional<KeyFileContents> ParseKeyFile(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 3) return std::nullopt;
    const int extensionIndex = bytes[0];
    const uint8_t seed = bytes[1];
    const size_t length = bytes[2];
    if (extensionIndex >= static_cast<int>(KEY_FILE_EXTENSIONS.size())) return std::nullopt;
    if (length < 1 || length > MAX_KEY_FILE_KEY_LENGTH) return std::nullopt;
    const size_t regionSize = 4 * length;
    // The file holds three header bytes, then the 4n-byte region, then the marker. A length of 2
    // needs at least 12 bytes, with the marker at index 11.
    if (bytes.size() < 3 + regionSize + 1) return std::nullopt;
    if (bytes[3 + regionSize] != KEY_FILE_MARKER) return std::nullopt;
    std::vector<uint8_t> region(bytes.begin() + 3, bytes.begin() + 3 + static_cast<ptrdiff_t>(regionSize));
    CRuntimeRandom random(seed);
    // Next() is at most 0x7FFF, so the shift leaves 0 to 7 and only the low three bits of each
    // byte change.
    for (uint8_t& b : region) b ^= static_cast<uint8_t>(random.Next() >> 12);
    KeyFileContents contents;
    contents.extensionIndex = extensionIndex;
    for (size_t i = 0; i < length; ++i) contents.key.push_back(static_cast<char>(region[4 * i + 1]));
    return contents;
}

std::optional<std::string> FindKeyFile(const std::string& folder)
{
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Names form the outer loop, so "Game" with any extension is found before "List" with the
    // first extension. A match that does not resolve to a regular file is passed over, and the
    // search goes on.
    for (std::string_view name : KEY_FILE_NAMES)
        for (std::string_view extension : KEY_FILE_EXTENSIONS) {
            auto found = FindCachedEntryCaseBlind(base, std::string(name) + std::string(extension));
            if (!found) continue;
            // Read as any file the game folder names: never through a link
            // that leads out of it.
            const std::optional<std::string> path = ResolveGamePathOnDisk(base + "/" + *found);
            struct stat info {};
            if (path && ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
        }
    return std::nullopt;
}

std::string GetArchiveKeyString(int where, const std::string& dataFolderName, std::string& extension,
                                std::string* keyFilePath)
{
    std::string folder = GetExeFolderUtf8();
    // Only 0 looks in the data folder; any other value reads the key file of the executable's
    // folder.
    if (where == 0) {
        auto data = DiskPathOf(folder + dataFolderName);
        if (!data) return {};
        folder = *data + "/";
    }
    auto path = FindKeyFile(folder);
    if (!path) return {};
    // This is set as soon as a file is found, so it names the file even when the file's contents
    // then prove invalid.
    if (keyFilePath) *keyFilePath = *path;
    // The region holds at most 127 keys of four bytes each.
    auto bytes = platform::ReadPlainFile(*path, 3 + 4 * MAX_KEY_FILE_KEY_LENGTH + 1, platform::LinkRule::Follow);
    if (!bytes) return {};
    auto contents = ParseKeyFile(*bytes);
    if (!contents) return {};
    extension = std::string(KEY_FILE_EXTENSIONS[static_cast<size_t>(contents->extensionIndex)]);
    return contents->key;
}
