#include "files/archive_aware_file.h"

#include "files/archive/archive_name.h"
#include "files/case_blind_path.h"
#include "files/folder_listing_cache.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "platform/handle_table.h"
#include "platform/log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t PATH_WORK_BYTES = 3072;
constexpr size_t INNER_PATH_BYTES = 1536;
constexpr std::string_view DEFAULT_EXTENSION = "DXA";

// One running search: a disk folder's matches taken at once, or a search
// inside an archive that keeps the archive's reference until it closes.
struct FileSearch {
    std::vector<FileFindInfo> diskMatches;
    size_t next = 0;
    int archiveIndex = -1;
    ArchiveSearch archiveSearch;
};

// An archive that failed to open, and the file as it was then: it is not
// decoded (nor reported) again until the file changes.
struct FailedArchive {
    int64_t size = 0;
    struct timespec modified {};
};

struct RememberedArchive {
    std::vector<std::string> foldedPrefix; // components below the game folder
    std::string path;
    int index = -1;
};

struct Layer {
    std::recursive_mutex mutex;
    bool useArchive = false;
    const FileStreamFunctions* installed = nullptr;
    std::string extension; // empty: "DXA"
    std::optional<std::string> keyString;
    int priority = 0;
    std::optional<std::string> workingDirectory;
    // Archives before the files and searches that point into them, so
    // those go first when the layer ends.
    std::vector<ArchiveCacheSlot> slots = std::vector<ArchiveCacheSlot>(ARCHIVE_CACHE_SLOTS);
    int usedSlots = 0;
    platform::HandleTable<ArchiveAwareFile> files;
    int openCount = 0;
    platform::HandleTable<FileSearch> searches;
    std::optional<RememberedArchive> remembered;
    std::map<std::string, FailedArchive> failed;
};

Layer& TheLayer()
{
    static Layer layer;
    return layer;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), FoldAscii);
    return r;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string GameFolder()
{
    std::string folder = GetExeFolderUtf8();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The components of `full` below the game folder; nothing when it lies
// elsewhere.
std::optional<std::vector<std::string>> ComponentsInGameFolder(const std::string& full)
{
    const std::string game = GameFolder();
    std::string_view rest;
    if (full == game) {
        rest = {};
    } else if (game == "/") {
        rest = std::string_view(full).substr(1);
    } else if (full.size() > game.size() && full.starts_with(game) && full[game.size()] == '/') {
        rest = std::string_view(full).substr(game.size() + 1);
    } else {
        return std::nullopt;
    }
    std::vector<std::string> components;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) components.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

bool SameFile(const FailedArchive& a, const struct stat& info)
{
    return a.size == info.st_size && a.modified.tv_sec == info.st_mtim.tv_sec &&
           a.modified.tv_nsec == info.st_mtim.tv_nsec;
}

void CloseUnusedArchives(Layer& layer)
{
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(i)];
        if (slot.archive && slot.referenceCount <= 0) {
            slot.archive.reset();
            slot.path.clear();
            slot.referenceCount = 0;
            --layer.usedSlots;
            if (layer.remembered && layer.remembered->index == i) layer.remembered->index = -1;
        }
    }
}

void DropArchiveReference(Layer& layer, int index)
{
    if (index < 0 || index >= ARCHIVE_CACHE_SLOTS) return;
    ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(index)];
    if (slot.archive && slot.referenceCount > 0) --slot.referenceCount;
}

// Opens the disk file a full path names inside the game folder. Without
// archive use (tools, and before start-up chose the game) a path outside
// the game folder is opened as written.
int OpenDiskFile(const std::string& full, std::string& diskPath, bool confined)
{
    auto disk = ResolveGamePathOnDisk(full);
    if (!disk && !confined && !ComponentsInGameFolder(full)) disk = full;
    if (!disk) return -1;
    int fd = ::open(disk->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    diskPath = *disk;
    return fd;
}

bool TryArchive(Layer& layer, std::string_view path, bool asynchronous, ArchiveAwareFile& file)
{
    int index = -1;
    std::string inner;
    if (FindArchiveForPath(path, index, inner) != 0) return false;
    auto stream = std::make_unique<ArchiveStream>();
    if (stream->Open(*layer.slots[static_cast<size_t>(index)].archive, inner, asynchronous) != 0) {
        DropArchiveReference(layer, index);
        return false;
    }
    file.inArchive = true;
    file.archiveIndex = index;
    file.stream = std::move(stream);
    return true;
}

bool TryDisk(std::string_view path, ArchiveAwareFile& file, bool confined)
{
    auto full = ConvertToFullPath(path);
    if (!full) return false;
    file.diskFile = OpenDiskFile(*full, file.diskPath, confined);
    return file.diskFile >= 0;
}

int OpenFile(std::string_view path, bool asynchronous, bool archives)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    if (layer.openCount >= MAX_OPEN_DATA_FILES) {
        platform::LogLine("同時に開けるファイルの数が限界を超えました");
        return 0;
    }
    auto file = std::make_unique<ArchiveAwareFile>();
    bool opened;
    if (!archives) {
        opened = TryDisk(path, *file, false);
    } else if (layer.priority == 0) {
        opened = TryArchive(layer, path, asynchronous, *file) || TryDisk(path, *file, true);
    } else {
        opened = TryDisk(path, *file, true) || TryArchive(layer, path, asynchronous, *file);
    }
    if (!opened) return 0;
    const bool inArchive = file->inArchive;
    const int archiveIndex = file->archiveIndex;
    int handle = layer.files.Add(std::move(file));
    if (handle <= 0) {
        if (inArchive) DropArchiveReference(layer, archiveIndex);
        platform::LogLine("ファイルの情報を格納するメモリの確保に失敗しました");
        return 0;
    }
    ++layer.openCount;
    return handle;
}

ArchiveAwareFile* FileOf(int handle)
{
    if (handle <= 0) return nullptr;
    return TheLayer().files.Get(handle);
}

int PlainOpen(std::string_view path, int, bool asynchronous) { return OpenFile(path, asynchronous, false); }
int LayerOpen(std::string_view path, int, bool asynchronous) { return OpenFile(path, asynchronous, true); }

int GetDirectoryInto(char* buffer, size_t size)
{
    std::string directory = GetFileLayerDirectory();
    if (buffer == nullptr || size <= directory.size()) return -1;
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return 0;
}

int DiskFindFirst(std::string_view pattern, FileFindInfo& info, bool archives);
int PlainFindFirst(std::string_view pattern, FileFindInfo& info) { return DiskFindFirst(pattern, info, false); }
int LayerFindFirst(std::string_view pattern, FileFindInfo& info) { return DiskFindFirst(pattern, info, true); }

const FileStreamFunctions PLAIN_SET = {
    PlainOpen,
    CloseArchiveAwareFile,
    TellArchiveAwareFile,
    SeekArchiveAwareFile,
    ReadArchiveAwareFile,
    ArchiveAwareFileEnd,
    ArchiveAwareFileIdle,
    [](int handle) { return FileOf(handle) ? 0 : -1; },
    SetFileLayerDirectory,
    GetFileLayerDirectory,
    GetDirectoryInto,
    PlainFindFirst,
    FindNextArchiveAwareFile,
    FindCloseArchiveAwareFile,
};

const FileStreamFunctions ARCHIVE_SET = {
    LayerOpen,
    CloseArchiveAwareFile,
    TellArchiveAwareFile,
    SeekArchiveAwareFile,
    ReadArchiveAwareFile,
    ArchiveAwareFileEnd,
    ArchiveAwareFileIdle,
    IsArchiveAwareFileInArchive,
    SetFileLayerDirectory,
    GetFileLayerDirectory,
    GetDirectoryInto,
    LayerFindFirst,
    FindNextArchiveAwareFile,
    FindCloseArchiveAwareFile,
};

// "*" and "?" over whole names, letters folded as the rest of the layer
// folds them.
bool MatchPattern(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool NextFromSearch(Layer& layer, FileSearch& search, FileFindInfo& info)
{
    if (search.archiveIndex >= 0) {
        ArchiveFindInfo found;
        DataArchive& archive = *layer.slots[static_cast<size_t>(search.archiveIndex)].archive;
        if (archive.FindNext(search.archiveSearch, found) != 0) return false;
        info = {found.name, found.folder, found.size};
        return true;
    }
    if (search.next >= search.diskMatches.size()) return false;
    info = search.diskMatches[search.next++];
    return true;
}

int DiskFindFirst(std::string_view pattern, FileFindInfo& info, bool archives)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto full = ConvertToFullPath(pattern);
    if (!full) return -1;
    size_t slash = full->rfind('/');
    std::string folder = slash == 0 ? "/" : full->substr(0, slash);
    std::string namePattern = full->substr(slash + 1);
    auto search = std::make_unique<FileSearch>();
    int index = -1;
    std::string inner;
    if (archives && FindArchiveForPath(*full, index, inner) == 0) {
        ArchiveFindInfo found;
        auto started = layer.slots[static_cast<size_t>(index)].archive->FindFirst(inner, found);
        if (!started) {
            DropArchiveReference(layer, index);
            return -1;
        }
        search->archiveIndex = index;
        search->archiveSearch = *started;
        search->next = 1;
        info = {found.name, found.folder, found.size};
    } else {
        auto disk = ResolveGamePathOnDisk(folder);
        if (!disk) return -1;
        std::string_view extension = namePattern;
        std::vector<std::string> names =
            namePattern.starts_with("*") ? ListCachedFilesWithExtension(*disk, extension.substr(1))
                                         : ListCachedFilesWithExtension(*disk, "");
        for (const std::string& name : names) {
            if (!MatchPattern(namePattern, name)) continue;
            struct stat st {};
            if (::stat((*disk + "/" + name).c_str(), &st) != 0) continue;
            search->diskMatches.push_back({name, false, static_cast<uint64_t>(st.st_size)});
        }
        if (search->diskMatches.empty()) return -1;
        info = search->diskMatches[0];
        search->next = 1;
    }
    int handle = layer.searches.Add(std::move(search));
    if (handle <= 0) {
        if (index >= 0) DropArchiveReference(layer, index);
        return -1;
    }
    return handle;
}

} // namespace

ArchiveAwareFile::~ArchiveAwareFile()
{
    if (diskFile >= 0) ::close(diskFile);
}

// ---- Settings ----

void SetUseArchive(int flag)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    bool on = flag != 0;
    if (on == layer.useArchive) return;
    layer.useArchive = on;
    if (IsDefaultStreamFunctions()) layer.installed = nullptr;
}

void SelectFileStreamFunctions(const FileStreamFunctions* table)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    layer.installed = table;
}

bool IsDefaultStreamFunctions()
{
    const FileStreamFunctions* installed = TheLayer().installed;
    return installed == nullptr || installed == &PLAIN_SET || installed == &ARCHIVE_SET;
}

const FileStreamFunctions& ActiveFileStreamFunctions()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    if (layer.installed) return *layer.installed;
    return layer.useArchive ? ARCHIVE_SET : PLAIN_SET;
}

const FileStreamFunctions& PlainFileStreamFunctions() { return PLAIN_SET; }
const FileStreamFunctions& ArchiveAwareFileStreamFunctions() { return ARCHIVE_SET; }

std::string StoreArchiveExtension(std::string_view extension)
{
    if (extension.empty() || extension.size() > MAX_ARCHIVE_SETTING_LENGTH) return {};
    return std::string(extension);
}

void SetArchiveExtension(std::string_view extension)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    layer.extension = StoreArchiveExtension(extension);
    layer.remembered.reset();
}

std::string CurrentArchiveExtension()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.extension.empty() ? std::string(DEFAULT_EXTENSION) : layer.extension;
}

void SetArchiveKeyString(std::optional<std::string_view> keyString)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    if (!keyString) {
        layer.keyString.reset();
    } else {
        layer.keyString = std::string(keyString->substr(0, MAX_ARCHIVE_SETTING_LENGTH));
    }
    // Archives that failed with the old key may open with the new one.
    layer.failed.clear();
}

std::optional<std::string> CurrentArchiveKeyString()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.keyString;
}

void SetArchivePriority(int priority)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    layer.priority = priority == 1 ? 1 : 0;
}

// ---- Paths ----

std::optional<std::string> ConvertToFullPath(std::string_view path, std::string_view base)
{
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return std::nullopt;
    size_t letters = 0;
    while (letters < path.size() && std::isalnum(static_cast<unsigned char>(path[letters]))) ++letters;
    if (letters > 0 && letters < path.size() && path[letters] == ':') return std::nullopt;
    if (path.size() > PATH_WORK_BYTES) return std::nullopt;

    std::vector<std::string_view> components;
    std::string baseText;
    if (path.empty() || !IsSeparator(path[0])) {
        baseText = base.empty() ? GetFileLayerDirectory() : std::string(base);
        if (baseText.empty() || baseText[0] != '/') return std::nullopt;
        if (baseText.size() > PATH_WORK_BYTES) return std::nullopt;
    }
    auto addComponents = [&components](std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = start;
            while (end < text.size() && !IsSeparator(text[end])) ++end;
            std::string_view component = text.substr(start, end - start);
            start = end + 1;
            if (component.empty() || component == ".") continue;
            if (component == "..") {
                if (!components.empty()) components.pop_back();
                continue;
            }
            components.push_back(component);
        }
    };
    addComponents(baseText);
    addComponents(path);
    std::string result;
    for (std::string_view component : components) {
        result += '/';
        result += component;
    }
    if (result.empty()) result.push_back('/');  // not `= "/"`: gcc 12 -O3 warns falsely (-Wrestrict)
    if (result.size() > PATH_WORK_BYTES) return std::nullopt;
    return result;
}

int SetFileLayerDirectory(std::string_view path)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto full = ConvertToFullPath(path);
    if (!full) return -1;
    layer.workingDirectory = *full;
    return 0;
}

std::string GetFileLayerDirectory()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    if (layer.workingDirectory) return *layer.workingDirectory;
    return GameFolder();
}

// ---- Archives ----

int OpenArchiveCached(const std::string& archivePath, int indexHint, bool toMemory, bool deferred)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto fits = [&](const ArchiveCacheSlot& slot) {
        return slot.archive && (!toMemory || slot.archive->IsMemory());
    };
    if (indexHint >= 0 && indexHint < ARCHIVE_CACHE_SLOTS) {
        ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(indexHint)];
        if (fits(slot) && slot.path == archivePath) {
            ++slot.referenceCount;
            return indexHint;
        }
    }
    // A copy in memory is preferred to one read from the file.
    int found = -1;
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        const ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(i)];
        if (!fits(slot) || !EqualIgnoringAsciiCase(slot.path, archivePath)) continue;
        if (found < 0 || slot.archive->IsMemory()) found = i;
        if (slot.archive->IsMemory()) break;
    }
    if (found >= 0) {
        ++layer.slots[static_cast<size_t>(found)].referenceCount;
        return found;
    }
    if (layer.usedSlots >= ARCHIVE_CACHE_SLOTS) CloseUnusedArchives(layer);
    if (layer.usedSlots >= ARCHIVE_CACHE_SLOTS) return -1;

    struct stat info {};
    if (::stat(archivePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    auto failed = layer.failed.find(archivePath);
    if (failed != layer.failed.end() && SameFile(failed->second, info)) return -1;

    auto archive = std::make_unique<DataArchive>();
    int status = toMemory ? archive->OpenFromFileToMemory(archivePath, layer.keyString, deferred)
                          : archive->OpenFromFile(archivePath, layer.keyString);
    if (status != 0) {
        // The reason names the fault, never the key.
        platform::LogLine("archive cannot be opened: " + archivePath + " (" + archive->LastReason() + ")");
        layer.failed[archivePath] = {static_cast<int64_t>(info.st_size), info.st_mtim};
        return -1;
    }
    layer.failed.erase(archivePath);
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(i)];
        if (slot.archive) continue;
        slot.archive = std::move(archive);
        slot.referenceCount = 1;
        slot.path = archivePath;
        ++layer.usedSlots;
        return i;
    }
    return -1;
}

int FindArchiveForPath(std::string_view path, int& archiveIndex, std::string& innerPath)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto full = ConvertToFullPath(path);
    if (!full) return -1;
    auto components = ComponentsInGameFolder(*full);
    if (!components || components->empty()) return -1;
    std::vector<std::string> folded;
    for (const std::string& c : *components) folded.push_back(Upper(c));

    auto finish = [&](int index, size_t prefixCount) {
        std::string inner;
        for (size_t i = prefixCount; i < components->size(); ++i) inner += (inner.empty() ? "" : "/") + (*components)[i];
        const DataArchive& archive = *layer.slots[static_cast<size_t>(index)].archive;
        innerPath = Utf8ToArchiveName(inner, archive.CodePage());
        if (innerPath.size() > INNER_PATH_BYTES) {
            DropArchiveReference(layer, index);
            return -1;
        }
        archiveIndex = index;
        return 0;
    };

    if (layer.remembered) {
        const auto& prefix = layer.remembered->foldedPrefix;
        if (prefix.size() < folded.size() && std::equal(prefix.begin(), prefix.end(), folded.begin())) {
            int index = OpenArchiveCached(layer.remembered->path, layer.remembered->index, false, false);
            if (index >= 0) {
                layer.remembered->index = index;
                return finish(index, prefix.size());
            }
        }
    }

    // Candidates lie inside the game folder only: an archive named like
    // the game folder itself, or like any folder above it, is never read.
    // Appended, not `"." + ...`: gcc 12 -O3 warns falsely of an overlap (-Wrestrict).
    std::string extension(1, '.');
    extension += layer.extension.empty() ? std::string_view(DEFAULT_EXTENSION) : std::string_view(layer.extension);
    std::string folder = GameFolder();
    for (size_t i = 0; i + 1 < components->size(); ++i) {
        const std::string& component = (*components)[i];
        if (auto name = FindCachedEntryCaseBlind(folder, component + extension)) {
            std::string candidate = folder + (folder == "/" ? "" : "/") + *name;
            if (IsInsideFolder(candidate, GameFolder())) {
                int index = OpenArchiveCached(candidate, -1, false, false);
                if (index >= 0) {
                    layer.remembered = RememberedArchive{
                        std::vector<std::string>(folded.begin(), folded.begin() + static_cast<ptrdiff_t>(i + 1)),
                        candidate, index};
                    return finish(index, i + 1);
                }
            }
        }
        auto next = FindCachedEntryCaseBlind(folder, component);
        if (!next) return -1;
        folder += (folder == "/" ? "" : "/") + *next;
    }
    return -1;
}

std::optional<std::string> DiskFileBehindDataPath(std::string_view path)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    int handle = ActiveFileStreamFunctions().open(path, 0, false);
    if (handle == 0) return std::nullopt;
    std::optional<std::string> disk;
    if (ArchiveAwareFile* file = FileOf(handle); file && !file->inArchive) disk = file->diskPath;
    CloseArchiveAwareFile(handle);
    return disk;
}

// ---- Open files ----

int OpenPathFile(std::string_view path, int, bool asynchronous) { return OpenFile(path, asynchronous, true); }

int CloseArchiveAwareFile(int handle)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) {
        file->stream->Close();
        DropArchiveReference(layer, file->archiveIndex);
    }
    layer.files.Release(handle);
    --layer.openCount;
    return 0;
}

int64_t ReadArchiveAwareFile(void* buffer, int64_t elementSize, int64_t count, int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file || elementSize <= 0 || count < 0 || (count > 0 && buffer == nullptr)) return -1;
    const int64_t wanted = elementSize * count;
    int64_t done = 0;
    if (file->inArchive) {
        done = static_cast<int64_t>(file->stream->Read(buffer, static_cast<size_t>(wanted)));
    } else {
        auto* out = static_cast<uint8_t*>(buffer);
        while (done < wanted) {
            ssize_t got = ::read(file->diskFile, out + done, static_cast<size_t>(wanted - done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += got;
        }
    }
    return done / elementSize;
}

int SeekArchiveAwareFile(int handle, int64_t offset, int origin)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) return file->stream->Seek(offset, origin);
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return ::lseek(file->diskFile, offset, whence) < 0 ? -1 : 0;
}

int64_t TellArchiveAwareFile(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) return static_cast<int64_t>(file->stream->Tell());
    return ::lseek(file->diskFile, 0, SEEK_CUR);
}

int ArchiveAwareFileEnd(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) return file->stream->IsEnd();
    struct stat info {};
    if (::fstat(file->diskFile, &info) != 0) return -1;
    return ::lseek(file->diskFile, 0, SEEK_CUR) >= info.st_size ? -1 : 0;
}

int ArchiveAwareFileIdle(int handle) { return FileOf(handle) ? 1 : -1; }

int IsArchiveAwareFileInArchive(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    return file->inArchive ? 1 : 0;
}

int64_t ArchiveAwareFileSize(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) return static_cast<int64_t>(file->stream->Size());
    struct stat info {};
    if (::fstat(file->diskFile, &info) != 0) return -1;
    return info.st_size;
}

int FindFirstArchiveAwareFile(std::string_view pattern, FileFindInfo& info)
{
    return ActiveFileStreamFunctions().findFirst(pattern, info);
}

int FindNextArchiveAwareFile(int search, FileFindInfo& info)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    FileSearch* record = search > 0 ? layer.searches.Get(search) : nullptr;
    if (!record) return -1;
    return NextFromSearch(layer, *record, info) ? 0 : -1;
}

int FindCloseArchiveAwareFile(int search)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    FileSearch* record = search > 0 ? layer.searches.Get(search) : nullptr;
    if (!record) return -1;
    if (record->archiveIndex >= 0) DropArchiveReference(layer, record->archiveIndex);
    layer.searches.Release(search);
    return 0;
}

// ---- Preload ----

namespace {
std::optional<std::string> PreloadDiskPath(std::string_view path)
{
    auto full = ConvertToFullPath(path);
    if (!full) return std::nullopt;
    return ResolveGamePathOnDisk(*full);
}

int FindMemorySlot(Layer& layer, const std::string& disk)
{
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        const ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(i)];
        if (slot.archive && slot.archive->IsMemory() && slot.path == disk) return i;
    }
    return -1;
}
} // namespace

int PreloadArchive(std::string_view path, int deferred)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto disk = PreloadDiskPath(path);
    if (!disk) return -1;
    int index = OpenArchiveCached(*disk, -1, true, deferred != 0);
    if (index < 0) return -1;
    // Later opens walk to this copy rather than to one read from the file.
    if (layer.remembered && layer.remembered->path == *disk) layer.remembered->index = index;
    return 0;
}

int IsArchivePreloadIdle(std::string_view path)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    auto disk = PreloadDiskPath(path);
    if (!disk) return 0;
    int index = FindMemorySlot(layer, *disk);
    return index >= 0 && layer.slots[static_cast<size_t>(index)].archive->IsIdle() ? 1 : 0;
}

int ReleaseArchive(std::string_view path)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    // The file may be gone by now: the memory copy is found by its path.
    auto full = ConvertToFullPath(path);
    int index = -1;
    if (auto disk = PreloadDiskPath(path)) index = FindMemorySlot(layer, *disk);
    if (index < 0 && full) {
        for (int i = 0; i < ARCHIVE_CACHE_SLOTS && index < 0; ++i) {
            const ArchiveCacheSlot& slot = layer.slots[static_cast<size_t>(i)];
            if (slot.archive && slot.archive->IsMemory() && EqualIgnoringAsciiCase(slot.path, *full)) index = i;
        }
    }
    DropArchiveReference(layer, index);
    CloseUnusedArchives(layer);
    return 0;
}

int OpenDataFileCount()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.openCount;
}

int CachedArchiveCount()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.usedSlots;
}

void ResetFileLayer()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    layer.files.ReleaseAll();
    layer.openCount = 0;
    layer.searches.ReleaseAll();
    for (ArchiveCacheSlot& slot : layer.slots) slot = ArchiveCacheSlot{};
    layer.usedSlots = 0;
    layer.remembered.reset();
    layer.failed.clear();
    layer.useArchive = false;
    layer.installed = nullptr;
    layer.extension.clear();
    layer.keyString.reset();
    layer.priority = 0;
    layer.workingDirectory.reset();
    ClearFolderListingCache();
}
