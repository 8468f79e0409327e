/*
 * Keeps, for each folder path, its sorted names and modification time, all under one mutex.
 * Listing reads a folder again when that time differs and forgets folders that are gone.
 * FindCachedEntryCaseBlind asks the disk for the exact name first and only then scans the listing
 * for an ASCII-case-folded match. ResolveGamePathOnDisk applies that lookup component by component
 * from the game folder, then checks the result is still inside it. ListCachedFilesWithExtension
 * stats its matches after releasing the lock.
 */
#include "files/folder_listing_cache.h"

#include "files/case_blind_path.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace {

struct FolderListing {
    struct timespec modified {};
    std::vector<std::string> names; // byte order
};

// Guards listings; each function that touches the map holds it.
std::mutex cacheMutex;
std::map<std::string, FolderListing> listings;

// The folder's names, listed again when its modification time moved.
// Caller holds cacheMutex.
const FolderListing* Listing(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // A missing path, or one that is no folder, drops its entry.
        listings.erase(folder);
        return nullptr;
    }
    auto it = listings.find(folder);
    // Both seconds and nanoseconds must match; any change lists the folder again.
    if (it != listings.end() && it->second.modified.tv_sec == info.st_mtim.tv_sec &&
        it->second.modified.tv_nsec == info.st_mtim.tv_nsec)
        return &it->second;
    FolderListing listing;
    listing.modified = info.st_mtim;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return nullptr;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") listing.names.push_back(std::move(name));
    }
    ::closedir(dir);
    // Byte order lets the first case-blind match found be the smallest.
    std::sort(listing.names.begin(), listing.names.end());
    // Inserts or overwrites. The pointer is into a map node and is used only while cacheMutex is
    // still held.
    return &(listings[folder] = std::move(listing));
}

std::string GameFolderWithoutSlash()
{
    std::string folder = GetExeFolderUtf8();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

} // namespace

std::optional<std::string> FindCachedEntryCaseBlind(const std::string& folder, std::string_view name)
{
    // Only a single real component can be looked up.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
    // The exact name is asked of the disk itself, so a file made a moment
    // ago is found even within one tick of the folder's clock.
    struct stat info {};
    // lstat also counts a symbolic link with exactly this name, even when the link is broken.
    if (::lstat((folder + "/" + std::string(name)).c_str(), &info) == 0) return std::string(name);
    std::lock_guard lock(cacheMutex);
    const FolderListing* listing = Listing(folder);
    if (!listing) return std::nullopt;
    for (const std::string& entry : listing->names)
        if (EqualIgnoringAsciiCase(entry, name)) return entry; // sorted: the first is the smallest
    return std::nullopt;
}

std::optional<std::vector<std::string>> ListCachedFolder(const std::string& folder,
                                                         const std::function<bool(std::string_view)>& keep)
{
    std::lock_guard lock(cacheMutex);
    const FolderListing* listing = Listing(folder);
    if (!listing) return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& name : listing->names)
        if (keep(name)) names.push_back(name);
    return names;
}

std::vector<std::string> ListCachedFilesWithExtension(const std::string& folder, std::string_view extension)
{
    std::vector<std::string> names;
    {
        std::lock_guard lock(cacheMutex);
        const FolderListing* listing = Listing(folder);
        if (!listing) return names;
        const std::string wanted = FoldedAscii(extension);
        for (const std::string& name : listing->names) {
            // Suffix compared with case folded: "A.PNG" matches ".png"; names shorter than the
            // extension are skipped.
            if (name.size() < wanted.size() || FoldedAscii(name.substr(name.size() - wanted.size())) != wanted) continue;
            names.push_back(name);
        }
    }
    // stat follows links, so folders and links to missing files are dropped; this runs outside the
    // lock.
    std::erase_if(names, [&](const std::string& name) {
        struct stat info {};
        return ::stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode);
    });
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string fa = FoldedAscii(a), fb = FoldedAscii(b);
        // Folded name first, then bytes for ties: "B", "a", "A" sort as "A", "a", "B".
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

std::optional<std::string> ResolveGamePathOnDisk(const std::string& fullPath)
{
    const std::string game = GameFolderWithoutSlash();
    // Accepts the game folder itself or paths below it; when the game folder is "/", any longer
    // path qualifies.
    if (fullPath != game && !(fullPath.size() > game.size() && fullPath.starts_with(game) &&
                              (game == "/" || fullPath[game.size()] == '/')))
        return std::nullopt;
    std::string result = game;
    const bool found = ForEachPathComponent(std::string_view(fullPath).substr(game.size()), [&](std::string_view name) {
        auto entry = FindCachedEntryCaseBlind(result, name);
        // At the root no second '/' is added.
        if (entry) result += (result == "/" ? "" : "/") + *entry;
        return entry.has_value();
    });
    if (!found) return std::nullopt;
    // A link anywhere on the way may point out of the game folder.
    if (!IsInsideFolder(result, game)) return std::nullopt;
    return result;
}

void ClearFolderListingCache()
{
    std::lock_guard lock(cacheMutex);
    listings.clear();
}
