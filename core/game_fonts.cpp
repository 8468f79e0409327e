#include "core/game_fonts.h"

#include "core/startup.h"
#include "files/encoding.h"
#include "files/folder_listing_cache.h"
#include "platform/fonts.h"

#include <string>
#include <vector>

namespace {

// The files as the font service knows them, for the removal.
std::vector<std::string> registeredPaths;

std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A font file is outside input: only a regular file whose path stays inside
// the game folder once links are followed is handed to the font service,
// and one that does not load is skipped.
void RegisterFolderFonts(const std::string& folder, const std::string& prefix)
{
    for (const char* extension : {".ttf", ".ttc"}) {
        for (const std::string& name : ListCachedFilesWithExtension(WithoutSlash(folder), extension)) {
            AddRegisteredFont(Utf8ToUtf16(prefix + name));
            const auto path = ResolveGamePathOnDisk(WithoutSlash(ExeFolder + prefix + name));
            if (path && platform::RegisterPrivateFont(*path) == 0) registeredPaths.push_back(*path);
        }
    }
}

} // namespace

void RegisterGameFonts()
{
    UnregisterGameFonts();
    RegisterFolderFonts(ExeFolder, "");
    RegisterFolderFonts(DataFolderPath, DataFolderName);
}

void UnregisterGameFonts()
{
    for (const std::string& path : registeredPaths) platform::UnregisterPrivateFont(path);
    registeredPaths.clear();
    ClearRegisteredFonts();
}
