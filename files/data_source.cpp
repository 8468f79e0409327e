/*
 * Runs start-up's data-source steps. LocateGameData probes the archive named after the data
 * folder, or each archive inside a loose data folder through ScanDataFolder. On a missing,
 * unknown, mixed or too-old kind it shows a message box and refuses the start; otherwise it
 * installs the extension, key string and priority in the file layer. PreloadGameArchives sizes the
 * candidate archives on disk, lets PlanArchivePreload choose them within PreloadBudget and keeps
 * only the preloaded ones that are idle. ReleasePreloadedArchives frees that list at shutdown.
 */
#include "files/data_source.h"

#include "files/archive/archive_key_settings.h"
#include "files/archive_aware_file.h"
#include "files/archive_cache.h"
#include "files/archive_preload.h"
#include "files/data_archive_probe.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "files/net_download_merge.h"
#include "messages/system_message.h"
#include "platform/dialog.h"
#include "platform/log.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

// When set, AvailablePhysicalMemory returns this figure instead of reading /proc/meminfo, so tests
// get a fixed budget.
std::optional<uint64_t> memoryOverride;

// Only shows the box; each caller returns false or nothing itself to stop the start.
void StopWith(const std::string& text) { platform::ShowMessageBox(text, "Error!"); }

std::optional<std::string> DiskPathOf(const std::string& path)
{
    auto full = ConvertToFullPath(path);
    if (!full) return std::nullopt;
    return ResolveGamePathOnDisk(*full);
}

// Only a regular file has a size here. A folder, a missing path or a failed stat gives nothing, so
// such a path never becomes a preload candidate.
std::optional<uint64_t> SizeOnDisk(const std::string& path)
{
    auto disk = DiskPathOf(path);
    struct stat info {};
    if (!disk || ::stat(disk->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

// The data folder's own archives, all of one kind. Gives the data code of
// the last file probed, or nothing when the start must stop.
std::optional<int> ScanDataFolder(const std::string& folder, const std::string& keyFile, const std::string& extension)
{
    // Starts as PROBE_DATA_FOLDER, so a folder with no archives of the extension hands that code
    // back and LocateGameData keeps its first key.
    int code = PROBE_DATA_FOLDER;
    int kind = 0;
    std::string kindName;
    // Name order, not listing order, so the outcome does not depend on the
    // file system; the key file named like an archive is no archive.
    for (const std::string& name : ListCachedFilesWithExtension(folder, extension)) {
        if (!keyFile.empty() && folder + "/" + name == keyFile) continue;
        code = ProbeDataArchive(folder + "/" + name);
        // Codes 10-1999 are archive kinds. The first one found sets `kind`, and any later file of
        // another kind stops the start, naming both files.
        if (code >= 10 && code <= 1999) {
            if (kind != 0 && kind != code) {
                StopWith(FormatSystemMessage("以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一され"
                                             "ていなければデータを読み込むことはできません。\r\n起動を中断します。\r\n\r\n "
                                             "%s\r\n\r\n %s",
                                             kindName, name));
                return std::nullopt;
            }
            kind = code;
            kindName = name;
        } else if (code == PROBE_UNKNOWN_KIND) {
            StopWith(FormatSystemMessage("以下の暗号化データは、現在の Tovu.exe では\r\n動作させられない未知のバージョンの"
                                         "ため読み込めません。\r\n起動を中断します。\r\n\r\n %s",
                                         name));
            return std::nullopt;
        } else if (code == PROBE_OTHER_VERSION) {
            StopWith(FormatSystemMessage("以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした"
                                         "。\r\n起動を中断します。\r\n\r\n %s",
                                         name));
            return std::nullopt;
        }
    }
    return code;
}

} // namespace

bool LocateGameData(const GameDataFolders& folders, std::string& archiveExtension)
{
    const std::string dataPath = folders.DataPath();
    // The archive layer is switched on and downloaded files are merged into the data folder before
    // anything is probed.
    SetUseArchive(1);
    MergeNetDownloadFolder(dataPath);

    std::string key = GetArchiveKeyString(-1, folders.dataName, archiveExtension);
    const std::string& name = folders.dataName;
    // The trailing '/' of the data name gives way to the extension: game "/g/", name "Data/" and
    // ".zorv" give "/g/Data.zorv".
    const std::string archivePath = folders.game + name.substr(0, name.empty() ? 0 : name.size() - 1) + archiveExtension;
    int code = ProbeDataArchive(archivePath);
    if (code == PROBE_NOTHING) {
        StopWith(FormatSystemMessage(
            "以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s", folders.game + name));
        return false;
    }
    if (code == PROBE_UNKNOWN_KIND) {
        StopWith(FormatSystemMessage("以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s", archivePath));
        return false;
    }
    // A loose data folder: this second key call is made only to learn the key file's path, so the
    // scan can skip that file. Its key string is not kept. When the folder does not resolve on
    // disk, nothing is scanned and the code stays PROBE_DATA_FOLDER.
    if (code == PROBE_DATA_FOLDER) {
        std::string keyFile;
        GetArchiveKeyString(0, folders.dataName, archiveExtension, &keyFile);
        auto folder = DiskPathOf(dataPath);
        auto scanned =
            folder ? ScanDataFolder(*folder, keyFile, archiveExtension) : std::optional<int>(PROBE_DATA_FOLDER);
        if (!scanned) return false;
        code = *scanned;
    }
    // Kinds 0 and 300 take the key from the settings; every other code keeps the key from the
    // first GetArchiveKeyString call.
    if (code == PROBE_KIND_0) key = ArchiveKeySettings::KeyStringForKind(0);
    if (code == PROBE_KIND_300) key = ArchiveKeySettings::KeyStringForKind(300);
    if (code == PROBE_NOT_ARCHIVE || code == PROBE_OTHER_VERSION) {
        StopWith(FormatSystemMessage("以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できま"
                                     "せんでした。起動を中止します。\r\n\r\n %s",
                                     archivePath));
        return false;
    }
    // The file layer takes the extension without its dot: ".zorv" is installed as "zorv".
    SetArchiveExtension(archiveExtension.starts_with('.') ? std::string_view(archiveExtension).substr(1)
                                                          : std::string_view(archiveExtension));
    SetArchiveKeyString(std::string_view(key.c_str()));
    SetArchivePriority(0);
    return true;
}

uint64_t AvailablePhysicalMemory()
{
    // The meminfo file is read as label, number and unit triples, and MemAvailable is in KiB. A
    // missing file or line gives 0, which makes the budget 0, and then nothing is preloaded.
    if (memoryOverride) return *memoryOverride;
    std::ifstream meminfo("/proc/meminfo");
    std::string label;
    uint64_t kib = 0;
    std::string unit;
    while (meminfo >> label >> kib >> unit)
        if (label == "MemAvailable:") return kib * 1024;
    return 0;
}

void SetAvailableMemoryForTesting(std::optional<uint64_t> bytes) { memoryOverride = bytes; }

uint64_t PreloadBudget()
{
    // Dividing before multiplying keeps the product from overflowing. For example, 8589934592
    // bytes / 10 = 858993459, times 6 = 5153960754, which is capped to 3145728000.
    uint64_t budget = AvailablePhysicalMemory() / 10 * 6;
    return std::min(budget, MAX_PRELOAD_BUDGET_BYTES);
}

std::vector<std::string> PlanArchivePreload(const std::optional<PreloadCandidate>& single,
                                            const std::vector<PreloadCandidate>& perFolder, uint64_t budget)
{
    // Sizes must be non-zero and strictly below both limits. The single archive is tested against
    // the whole budget and, when it fits, it is chosen alone. Otherwise each candidate is tested
    // against what is left: with budget 200 MiB and sizes 100, 90 and 20 MiB, the first two fit,
    // which leaves 10 MiB, and the 20 MiB one is skipped. A later, smaller candidate may still
    // fit.
    auto fits = [](uint64_t size, uint64_t room) { return size != 0 && size < MAX_PRELOAD_ARCHIVE_BYTES && size < room; };
    if (single && fits(single->size, budget)) return {single->path};
    std::vector<std::string> chosen;
    for (const PreloadCandidate& candidate : perFolder) {
        if (!fits(candidate.size, budget)) continue;
        budget -= candidate.size;
        chosen.push_back(candidate.path);
    }
    return chosen;
}

void PreloadGameArchives(const GameDataFolders& folders, std::vector<std::string>& preloaded)
{
    const std::string dataPath = folders.DataPath();
    preloaded.clear();
    const uint64_t budget = PreloadBudget();
    // This preload always looks for ".zorv", whatever extension a key file chose.
    std::string folderName = folders.dataName;
    // Each '/' becomes ".zorv", so "Data/" becomes "Data.zorv". Stepping `at` by 5 moves past the
    // inserted text so it is not searched again.
    for (size_t at = 0; (at = folderName.find('/', at)) != std::string::npos; at += 5) folderName.replace(at, 1, ".zorv");
    const std::string single = folders.game + folderName;
    std::optional<PreloadCandidate> singleCandidate;
    if (auto size = SizeOnDisk(single)) singleCandidate = PreloadCandidate{single, *size};
    std::vector<PreloadCandidate> perFolder;
    // The data folder is listed only when there is no single archive on disk or it does not fit
    // alone. When it fits, perFolder stays empty and the plan below yields just the single
    // archive.
    if (!singleCandidate || PlanArchivePreload(singleCandidate, {}, budget).empty()) {
        if (auto folder = DiskPathOf(dataPath)) {
            for (const std::string& name : ListCachedFilesWithExtension(*folder, ".zorv")) {
                // Candidate paths are built from the game path, not the resolved disk path; only
                // their sizes come from the disk.
                std::string path = dataPath + name;
                if (auto size = SizeOnDisk(path)) perFolder.push_back({path, *size});
            }
        }
    }
    for (const std::string& path : PlanArchivePreload(singleCandidate, perFolder, budget)) {
        // Only an archive whose preload returns 0 is recorded.
        if (PreloadArchive(path, 0) == 0) preloaded.push_back(path);
    }
    // Any recorded archive that is not idle right after its preload is released and dropped, so
    // the list holds only idle ones.
    std::erase_if(preloaded, [](const std::string& path) {
        if (IsArchivePreloadIdle(path)) return false;
        ReleaseArchive(path);
        return true;
    });
}

void ReleasePreloadedArchives(std::vector<std::string>& preloaded)
{
    // Clearing after the release makes a second call do nothing.
    for (const std::string& path : preloaded) ReleaseArchive(path);
    preloaded.clear();
}
