/*
 * Moves a staged download tree into the data folder. MergeNetDownloadFolder finds the staging
 * folder case-blind, MoveFolderTree spells the target as the disk does and passes both to the
 * recursive MoveTree, and MoveTree moves each regular file with MoveFile. MoveFile tries a rename
 * and, only when that fails with EXDEV, falls back to CopyFileReplacing: a temporary file beside
 * the target is synced and renamed into place before the source is unlinked. Every stop is logged
 * through LogStop and ends the whole walk with 0; files moved before the stop stay moved.
 */
#include "files/net_download_merge.h"

#include "files/case_blind_path.h"
#include "platform/file_seam.h"
#include "platform/file_replace.h"
#include "platform/log.h"
#include "platform/plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* STAGING_FOLDER = "_NetDownloadData";

void LogStop(const std::string& what, const fs::path& path)
{
    platform::LogLine("Download merge stopped: " + what + ": " + path.string());
}

// A trailing separator would give fs::path an empty filename, so separators are stripped; a lone
// "/" is kept ("data//" becomes "data", "/" stays "/").
fs::path WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return fs::path(path);
}

} // namespace

bool CopyFileReplacing(const std::string& from, const std::string& to)
{
    platform::FileSeam& seam = platform::ActiveFileSeam();
    int in = platform::OpenRegularFile(from, O_RDONLY, platform::LinkRule::Refuse);
    if (in < 0) return false;
    std::string temporary;
    int out = platform::CreateTemporaryBeside(to, 0644, temporary);
    if (out < 0) {
        seam.Close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = seam.Read(in, buffer, sizeof(buffer));
        // An interrupted read is retried; any other read error stops the loop with ok false, and a
        // read of 0 is the end of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (!platform::WriteAll(out, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    // The sync runs only when every read and write succeeded.
    ok = ok && seam.Sync(out) == 0;
    // Close comes first in the expression, so `out` is closed even after a failure.
    ok = seam.Close(out) == 0 && ok;
    seam.Close(in);
    if (ok && seam.Rename(temporary.c_str(), to.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool MoveFile(const std::string& from, const std::string& to)
{
    if (platform::ActiveFileSeam().Rename(from.c_str(), to.c_str()) == 0) return true;
    // Only EXDEV (the paths lie on different file systems) leads to the copy; any other rename
    // error returns false at once. The source is unlinked only after the copy is in place.
    if (errno != EXDEV || !CopyFileReplacing(from, to)) return false;
    ::unlink(from.c_str());
    return true;
}

namespace {

// Sorting by byte value makes the move order independent of the directory's own order. `listed`
// turns false when opening or advancing the iterator fails.
std::vector<std::string> ListInByteOrder(const fs::path& folder, bool& listed)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    listed = !error;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) listed = false;
    std::sort(names.begin(), names.end());
    return names;
}

// Returns 1 or 0. `root` is the top target; every folder below it must stay inside it. The checks
// run in this order: a file at the target, a target inside the source, creating a missing target,
// then the root test.
int MoveTree(const fs::path& source, const fs::path& target, const fs::path& root)
{
    std::error_code error;
    fs::file_status targetStatus = fs::status(target, error);
    // fs::status follows links, so a link to a folder passes here and is left to the root test
    // below.
    if (fs::exists(targetStatus) && !fs::is_directory(targetStatus)) {
        LogStop("a file stands where a folder goes", target);
        return 0;
    }
    // A target at or below its source would be moved into itself without
    // end. A source below its target is the normal case: the staging
    // folder lies inside the data folder it is merged into.
    if (IsInsideFolder(target, source)) {
        LogStop("target lies inside the source", target);
        return 0;
    }
    if (!fs::exists(targetStatus) && ::mkdir(target.c_str(), 0777) != 0) {
        LogStop(std::string("cannot create folder (") + std::strerror(errno) + ")", target);
        return 0;
    }
    if (!IsInsideFolder(target, root)) {
        LogStop("folder leads outside the game folder", target);
        return 0;
    }

    bool listed = false;
    std::vector<std::string> names = ListInByteOrder(source, listed);
    if (!listed) {
        LogStop("cannot list", source);
        return 0;
    }
    for (const std::string& name : names) {
        // Dot names stay in the source, so a source holding one is not empty afterwards and the
        // rmdir that follows fails, leaving it in place.
        if (name.empty() || name.front() == '.') continue;
        fs::path from = source / name;
        // An existing target entry that differs only in case is reused, so "Map.png" replaces
        // "map.png" instead of standing beside it.
        fs::path to = target / FindEntryCaseBlind(target, name).value_or(name);
        // Links and special files are neither followed nor moved.
        fs::file_status status = fs::symlink_status(from, error);
        if (fs::is_directory(status)) {
            // A subfolder is merged first; its emptied source is then removed, and rmdir simply
            // fails if anything was left in it.
            if (MoveTree(from, to, root) == 0) return 0;
            ::rmdir(from.c_str());
        } else if (fs::is_regular_file(status)) {
            // A folder where the file would go stops the walk instead of being replaced.
            if (fs::is_directory(fs::symlink_status(to, error))) {
                LogStop("a folder stands where a file goes", to);
                return 0;
            }
            if (!MoveFile(from, to)) {
                LogStop(std::string("cannot move file (") + std::strerror(errno) + ")", from);
                return 0;
            }
        }
    }
    return 1;
}

} // namespace

int MoveFolderTree(const char* source, const char* target)
{
    // A null path gives 0. The source must be a real folder, not a link to one.
    if (!source || !target) return 0;
    fs::path from = WithoutTrailingSlashes(source);
    fs::path to = WithoutTrailingSlashes(target);
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(from, error))) return 0;
    // The target as the disk spells it, so "data" and "Data" are one folder.
    fs::path resolvedTarget = ResolveCaseBlind(to.root_path(), to.relative_path().string());
    // The resolved target is also the root, so no folder below it may lead out of it.
    return MoveTree(from, resolvedTarget, resolvedTarget);
}

void MergeNetDownloadFolder(std::string_view dataFolderPath)
{
    fs::path dataFolder = WithoutTrailingSlashes(std::string(dataFolderPath));
    // A missing staging folder, or one that is a link, returns without doing anything.
    std::optional<std::string> staging = FindEntryCaseBlind(dataFolder, STAGING_FOLDER);
    if (!staging) return;
    fs::path source = dataFolder / *staging;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(source, error))) return;
    // The final rmdir removes the staging folder only when the merge left it empty.
    MoveFolderTree(source.c_str(), dataFolder.c_str());
    ::rmdir(source.c_str());
}
