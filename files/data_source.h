#pragma once
// Start-up's choice of where the game data come from, the preload of the
// data archives into memory, and their release at shutdown.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The folders start-up has settled on, as the data-source steps need them.
struct GameDataFolders {
    std::string game;      // the game folder, with a trailing "/"
    std::string dataName;  // "Data/" unless "-f NAME" gave "NAME/"
    std::string DataPath() const { return game + dataName; }
};

// Start-up's data-source step: finds the game data (archive or folder),
// installs the archive extension and key string in the file layer (and in
// `archiveExtension`, with its dot), shows its message box and returns
// false when the start must stop.
bool LocateGameData(const GameDataFolders& folders, std::string& archiveExtension);
// Start-up's archive preload into memory, within the memory budget; the
// archives loaded go to `preloaded`.
void PreloadGameArchives(const GameDataFolders& folders, std::vector<std::string>& preloaded);
// Shutdown's release of the preloaded archives.
void ReleasePreloadedArchives(std::vector<std::string>& preloaded);

inline constexpr uint64_t MAX_PRELOAD_ARCHIVE_BYTES = 128ull * 1024 * 1024;
inline constexpr uint64_t MAX_PRELOAD_BUDGET_BYTES = 3000ull * 1024 * 1024;

// 60 % of the available physical memory, at most 3000 MiB.
uint64_t PreloadBudget();
// The memory the system can hand out now (MemAvailable), or a figure set
// for tests.
uint64_t AvailablePhysicalMemory();
void SetAvailableMemoryForTesting(std::optional<uint64_t> bytes);

struct PreloadCandidate {
    std::string path;
    uint64_t size = 0;
};
// Which archives to load: the single archive when it fits on its own
// (it does not use up the budget), else each per-folder archive in turn
// that is not empty, below 128 MiB and within what is left of the budget.
std::vector<std::string> PlanArchivePreload(const std::optional<PreloadCandidate>& single,
                                            const std::vector<PreloadCandidate>& perFolder, uint64_t budget);
