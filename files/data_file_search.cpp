#include "files/data_file_search.h"

#include "files/archive/archive_name.h"
#include "files/archive_aware_file.h"
#include "files/archive_cache.h"
#include "files/case_blind_path.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"
#include "platform/handle_table.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// The UTF-8 names are matched as an archive's are: one character is one
// UTF-8 sequence.
constexpr int NAME_CODE_PAGE = 65001;

struct Search {
    std::vector<DataFileInfo> matches;
    size_t next = 0;
};

platform::HandleTable<Search>& Searches()
{
    static platform::HandleTable<Search> searches;
    return searches;
}

// Whether a name is one the search looks for.
using Wanted = std::function<bool(std::string_view name)>;

// One folder of the game as both sides hold it: whether it exists, and
// its entries that are wanted.
struct MergedFolder {
    bool exists = false;
    std::vector<DataFileInfo> entries;
};

std::string JoinUnder(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path != "/") path += '/';
    path += name;
    return path;
}

// Whether the archive file at `path` opens, so that it stands for the
// folder named like it.
bool OpensAsArchive(const std::string& path)
{
    const int index = OpenArchiveCached(path, -1, false, false);
    if (index < 0) return false;
    DropArchiveReference(index);
    return true;
}

// The folder's plain files and folders on disk. Unless an archive already
// stands for the folder, an archive file inside it shows as the folder it
// stands for, as the file layer's walk would find it. Only the wanted
// names are looked at, so a question about one file in a large folder
// costs one look at the disk.
void AddDiskEntries(const std::vector<std::string>& components, bool archives, bool coveredByArchive,
                    const Wanted& wanted, MergedFolder& merged)
{
    const std::string game = LayerGameFolder();
    std::string full = game;
    for (const std::string& component : components) full = JoinUnder(full, component);
    const std::optional<std::string> folder = ResolveGamePathOnDisk(full);
    if (!folder) return;
    const std::string extension = "." + FoldedAscii(CurrentArchiveExtension());
    const bool archivesInside = archives && !coveredByArchive;
    const auto archiveName = [&](std::string_view name) {
        return name.size() > extension.size() && FoldedAscii(name.substr(name.size() - extension.size())) == extension;
    };
    const auto stem = [&](std::string_view name) { return name.substr(0, name.size() - extension.size()); };
    const std::optional<std::vector<std::string>> names = ListCachedFolder(*folder, [&](std::string_view name) {
        return wanted(name) || (archivesInside && archiveName(name) && wanted(stem(name)));
    });
    if (!names) return;
    merged.exists = true;
    for (const std::string& name : *names) {
        const std::string path = JoinUnder(*folder, name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode) && (!IsInsideFolder(path, game) || ::stat(path.c_str(), &info) != 0)) continue;
        DataFileInfo entry{name, S_ISDIR(info.st_mode), 0};
        if (!entry.folder && !S_ISREG(info.st_mode)) continue;
        if (!entry.folder) entry.size = static_cast<uint64_t>(info.st_size);
        if (archivesInside && !entry.folder && archiveName(name) && OpensAsArchive(path))
            entry = DataFileInfo{std::string(stem(name)), true, 0};
        if (wanted(entry.name)) merged.entries.push_back(std::move(entry));
    }
}

// The entries of the archive that stands for the folder, or false when no
// archive does.
bool AddArchiveEntries(const std::vector<std::string>& components, const Wanted& wanted, MergedFolder& merged)
{
    std::string listing = LayerGameFolder();
    for (const std::string& component : components) listing = JoinUnder(listing, component);
    listing = JoinUnder(listing, "*");
    int index = -1;
    std::string inner;
    if (FindArchiveForPath(listing, index, inner) != 0) return false;
    DataArchive& archive = CachedArchive(index);
    ArchiveFindInfo info;
    if (std::optional<ArchiveSearch> search = archive.FindFirst(inner, info)) {
        merged.exists = true;
        do {
            if (info.name != "." && info.name != ".." && wanted(info.name))
                merged.entries.push_back({info.name, info.folder, info.size});
        } while (archive.FindNext(*search, info) == 0);
    }
    DropArchiveReference(index);
    return true;
}

MergedFolder ReadFolder(const std::vector<std::string>& components, const Wanted& wanted)
{
    const bool archives = &ActiveFileStreams() == &ArchiveAwareFileStreams();
    MergedFolder archived;
    const bool covered = archives && AddArchiveEntries(components, wanted, archived);
    MergedFolder disk;
    AddDiskEntries(components, archives, covered, wanted, disk);
    MergedFolder merged;
    merged.exists = archived.exists || disk.exists;
    // The side an open reads first gives the spelling of a name in both.
    const bool archiveFirst = ArchivePriority() == 0;
    std::map<std::string, DataFileInfo> byName;
    for (const MergedFolder* side : archiveFirst ? std::vector{&archived, &disk} : std::vector{&disk, &archived})
        for (const DataFileInfo& entry : side->entries) byName.try_emplace(FoldedAscii(entry.name), entry);
    for (auto& [folded, entry] : byName) merged.entries.push_back(std::move(entry));
    return merged;
}

std::string UpperAscii(std::string_view text) { return UpperCaseArchiveName(text, NAME_CODE_PAGE); }

std::vector<DataFileInfo> Matches(std::string_view pattern)
{
    std::vector<DataFileInfo> matches;
    const std::optional<std::string> full = ConvertToFullPath(pattern);
    if (!full) return matches;
    std::optional<std::vector<std::string>> components = ComponentsInGameFolder(*full);
    if (!components || components->empty()) return matches;
    const std::string wanted = UpperAscii(components->back());
    components->pop_back();
    const Wanted matching = [&wanted](std::string_view name) {
        return MatchArchivePattern(wanted, UpperAscii(name), NAME_CODE_PAGE);
    };
    std::lock_guard lock(FileLayerMutex());
    MergedFolder folder = ReadFolder(*components, matching);
    if (!folder.exists) return matches;
    matches = std::move(folder.entries);
    for (const char* pseudo : {".", ".."})
        if (matching(pseudo)) matches.push_back({pseudo, true, 0});
    return matches;
}

} // namespace

int FindFirstDataFile(std::string_view pattern, DataFileInfo& info)
{
    auto search = std::make_unique<Search>();
    search->matches = Matches(pattern);
    if (search->matches.empty()) return -1;
    info = search->matches[0];
    search->next = 1;
    std::lock_guard lock(FileLayerMutex());
    const int handle = Searches().Add(std::move(search));
    return handle > 0 ? handle : -1;
}

int FindNextDataFile(int search, DataFileInfo& info)
{
    std::lock_guard lock(FileLayerMutex());
    Search* running = search > 0 ? Searches().Get(search) : nullptr;
    if (!running || running->next >= running->matches.size()) return -1;
    info = running->matches[running->next++];
    return 0;
}

int FindCloseDataFile(int search)
{
    std::lock_guard lock(FileLayerMutex());
    return search > 0 && Searches().Release(search) ? 0 : -1;
}

std::optional<DataFileInfo> FindDataFile(std::string_view pattern)
{
    DataFileInfo info;
    const int search = FindFirstDataFile(pattern, info);
    if (search < 0) return std::nullopt;
    FindCloseDataFile(search);
    return info;
}

std::optional<std::vector<DataFileInfo>> ListDataFolder(std::string_view path)
{
    std::string pattern(path);
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
    pattern += '*';
    std::vector<DataFileInfo> matches = Matches(pattern);
    // "*" matches the "." that every existing folder has.
    if (matches.empty()) return std::nullopt;
    std::erase_if(matches, [](const DataFileInfo& entry) { return entry.name == "." || entry.name == ".."; });
    return matches;
}

int OpenDataFileSearchCount()
{
    std::lock_guard lock(FileLayerMutex());
    return static_cast<int>(Searches().Count());
}
