/*
 * Keeps the table of open data files behind integer handles. OpenFile picks an archive entry or a
 * disk file according to the stream set and the priority setting, stores the result in a handle
 * table and counts it. Reads, sizes and closes look the handle up and branch on inArchive, going
 * either to the archive stream or to the plain descriptor. A file read from an archive holds one
 * reference on its archive cache slot from open until close, so every path that throws such a file
 * away must drop that reference.
 */
#include "files/archive_aware_file.h"

#include "files/archive_cache.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"
#include "platform/plain_file.h"
#include "platform/handle_table.h"
#include "platform/log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// State shared by every handle: the archive-use flag that ActiveFileStreams reads, the table that
// owns each open file, and a count checked against MAX_OPEN_DATA_FILES.
struct OpenFiles {
    bool useArchive = false;
    platform::HandleTable<ArchiveAwareFile> files;
    int openCount = 0;
};

OpenFiles& TheOpenFiles()
{
    static OpenFiles open;
    return open;
}

// Handles are positive, so 0, the value a failed open returns, never finds a file.
ArchiveAwareFile* FileOf(int handle)
{
    if (handle <= 0) return nullptr;
    return TheOpenFiles().files.Get(handle);
}

// Opens the disk file a full path names inside the game folder. Without
// archive use a path outside the game folder is opened as written.
int OpenDiskFile(const std::string& full, std::string& diskPath, bool confined, uint64_t maxBytes)
{
    // When confined (archive-aware opens), only a path that resolves inside the game folder opens.
    // Otherwise the path as written is used too, but only when it lies wholly outside the game
    // folder.
    auto disk = ResolveGamePathOnDisk(full);
    if (!disk && !confined && !ComponentsInGameFolder(full)) disk = full;
    if (!disk) return -1;
    // Links inside the game folder are followed: the path was confined above.
    int fd = platform::OpenRegularFile(*disk, O_RDONLY, platform::LinkRule::Follow, maxBytes);
    if (fd < 0) return -1;
    diskPath = *disk;
    return fd;
}

// On success the stream holds the entry and the file keeps the cache reference FindArchiveForPath
// took; if the stream cannot open, that reference is dropped so the slot can be closed later.
bool TryArchive(std::string_view path, const FileOpenRequest& request, ArchiveAwareFile& file)
{
    int index = -1;
    std::string inner;
    if (FindArchiveForPath(path, index, inner) != 0) return false;
    auto stream = std::make_unique<ArchiveStream>();
    if (stream->Open(CachedArchive(index), inner, request.maxBytes, request.decode) != 0) {
        DropArchiveReference(index);
        return false;
    }
    file.inArchive = true;
    file.archiveIndex = index;
    file.stream = std::move(stream);
    return true;
}

bool TryDisk(std::string_view path, const FileOpenRequest& request, ArchiveAwareFile& file, bool confined)
{
    auto full = ConvertToFullPath(path);
    if (!full) return false;
    file.diskFile = OpenDiskFile(*full, file.diskPath, confined, request.maxBytes);
    return file.diskFile >= 0;
}

// Keeps the first source that opens. With priority 0 the archive is tried first, with priority 1
// the disk is tried first, and with archives off only an unconfined disk open is tried. Returns 0
// at the open-file limit or when no source opens.
int OpenFile(std::string_view path, const FileOpenRequest& request, bool archives)
{
    std::lock_guard lock(FileLayerMutex());
    OpenFiles& open = TheOpenFiles();
    if (open.openCount >= MAX_OPEN_DATA_FILES) {
        platform::LogLine("同時に開けるファイルの数が限界を超えました");
        return 0;
    }
    auto file = std::make_unique<ArchiveAwareFile>();
    bool opened;
    if (!archives) {
        opened = TryDisk(path, request, *file, false);
    } else if (ArchivePriority() == 0) {
        opened = TryArchive(path, request, *file) || TryDisk(path, request, *file, true);
    } else {
        opened = TryDisk(path, request, *file, true) || TryArchive(path, request, *file);
    }
    if (!opened) return 0;
    // Copied before the move so the archive reference can still be dropped if the table cannot
    // store the file.
    const bool inArchive = file->inArchive;
    const int archiveIndex = file->archiveIndex;
    int handle = open.files.Add(std::move(file));
    if (handle <= 0) {
        if (inArchive) DropArchiveReference(archiveIndex);
        platform::LogLine("ファイルの情報を格納するメモリの確保に失敗しました");
        return 0;
    }
    ++open.openCount;
    return handle;
}

// This set and ArchiveAwareSet differ only in the archives flag they pass to OpenFile.
class PlainSet final : public FileStreamSet {
public:
    int Open(std::string_view path, const FileOpenRequest& request) const override
    {
        return OpenFile(path, request, false);
    }
};

class ArchiveAwareSet final : public FileStreamSet {
public:
    int Open(std::string_view path, const FileOpenRequest& request) const override
    {
        return OpenFile(path, request, true);
    }
};

const PlainSet PLAIN_SET;
const ArchiveAwareSet ARCHIVE_AWARE_SET;

} // namespace

// Only the descriptor is closed here; the archive reference is dropped by CloseArchiveAwareFile,
// not by destruction.
ArchiveAwareFile::~ArchiveAwareFile()
{
    if (diskFile >= 0) ::close(diskFile);
}

const FileStreamSet& PlainFileStreams() { return PLAIN_SET; }
const FileStreamSet& ArchiveAwareFileStreams() { return ARCHIVE_AWARE_SET; }

const FileStreamSet& ActiveFileStreams()
{
    std::lock_guard lock(FileLayerMutex());
    // The cast gives both branches of the conditional the common type FileStreamSet.
    return TheOpenFiles().useArchive ? static_cast<const FileStreamSet&>(ARCHIVE_AWARE_SET) : PLAIN_SET;
}

void SetUseArchive(int flag)
{
    std::lock_guard lock(FileLayerMutex());
    TheOpenFiles().useArchive = flag != 0;
}

// Closes the stream and returns the archive reference before the table releases the file, whose
// destructor then closes any disk descriptor.
int CloseArchiveAwareFile(int handle)
{
    std::lock_guard lock(FileLayerMutex());
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) {
        file->stream->Close();
        DropArchiveReference(file->archiveIndex);
    }
    TheOpenFiles().files.Release(handle);
    --TheOpenFiles().openCount;
    return 0;
}

int64_t ReadArchiveAwareFile(void* buffer, int64_t size, int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file || size < 0 || (size > 0 && buffer == nullptr)) return -1;
    // Disk reads loop until size bytes arrive, read returns 0 at end of file, or an error other
    // than EINTR; the bytes gathered so far are returned, e.g. asking for 100 with 40 left gives
    // 40.
    if (file->inArchive) return static_cast<int64_t>(file->stream->Read(buffer, static_cast<size_t>(size)));
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < size) {
        ssize_t got = ::read(file->diskFile, out + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int64_t ArchiveAwareFileSize(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    if (!file) return -1;
    if (file->inArchive) return static_cast<int64_t>(file->stream->Size());
    struct stat info {};
    // Taken from the open descriptor, so the size is the file's size now, not at open time.
    if (::fstat(file->diskFile, &info) != 0) return -1;
    return info.st_size;
}

std::optional<std::vector<uint8_t>> TakeArchiveAwareFileContents(int handle)
{
    ArchiveAwareFile* file = FileOf(handle);
    // A disk file never hands over contents.
    if (!file || !file->inArchive) return std::nullopt;
    return file->stream->TakeContents();
}

// Opens through the active set with a default request, keeps the disk path only when the bytes
// came from disk, then closes again; the recursive mutex lets the nested Open and Close lock once
// more.
std::optional<std::string> DiskFileBehindDataPath(std::string_view path)
{
    std::lock_guard lock(FileLayerMutex());
    int handle = ActiveFileStreams().Open(path, FileOpenRequest{});
    if (handle == 0) return std::nullopt;
    std::optional<std::string> disk;
    if (ArchiveAwareFile* file = FileOf(handle); file && !file->inArchive) disk = file->diskPath;
    CloseArchiveAwareFile(handle);
    return disk;
}

int OpenDataFileCount()
{
    std::lock_guard lock(FileLayerMutex());
    return TheOpenFiles().openCount;
}

void ResetFileLayer()
{
    std::lock_guard lock(FileLayerMutex());
    OpenFiles& open = TheOpenFiles();
    // Files before the archives they read from.
    open.files.ReleaseAll();
    open.openCount = 0;
    open.useArchive = false;
    // Releasing the files above drops no archive references; clearing the cache resets every slot
    // and its count instead.
    ResetArchiveCache();
    ClearFolderListingCache();
}
