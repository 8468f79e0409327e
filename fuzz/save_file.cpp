// The save reader over a file in memory: markers, header, every block,
// the trailing rule and the checksum. An accepted file is written back into
// a game folder of its own, read again from there, and must give the same
// state: both serialise to the same bytes.
#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"
#include "files/path_utilities.h"
#include "fuzz/data_fuzz_support.h"
#include "runtime/game_state.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder per fuzzing process, removed at exit.
struct FuzzGameFolder {
    std::filesystem::path path;
    FuzzGameFolder()
    {
        path = std::filesystem::temp_directory_path() / ("zorv-fuzz-save-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~FuzzGameFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::vector<uint8_t> Serialised(const SaveSlot& slot)
{
    const std::optional<std::vector<uint8_t>> image = BuildSaveImage(slot, {});
    if (!image) __builtin_trap();
    return *image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    static FuzzGameFolder folder;
    static bool ready = [] {
        ResetGameState(ResetScope::Program);
        BasicGameData.StringSettings.assign(3, std::string());
        BasicGameData.GameTitle() = "Zorv Demo";
        const std::string exe = folder.path.string() + "/";
        SetExeFolder(exe);
        ExeFolder = exe;
        return true;
    }();
    (void)ready;
    SaveManager.Clear();
    // The file is made only by the write-back below and removed after it,
    // so the renames of a damaged input find nothing to rename.
    const std::string name = "SaveData01.sav";
    // Filed under the name the writer resolves, as a script's read would.
    static const std::string path = ResolveInGameFolder(name).value_or((folder.path / name).string());
    try {
        if (!SaveManager.ReadSaveImage(path, std::vector<uint8_t>(data, data + size), false, false)) return 0;
    } catch (const FuzzExit&) {
        return 0;
    }
    if (SaveManager.cache.size() != 1 || SaveManager.cache.begin()->second.saveDataFlag != 1) __builtin_trap();
    const std::vector<uint8_t> first = Serialised(SaveManager.cache.begin()->second);
    if (!WriteSaveFile(0, false, name)) __builtin_trap();
    SaveManager.Clear();
    bool again = false;
    try {
        again = SaveManager.ReadSaveFile(0, false, false, name);
    } catch (const FuzzExit&) {
        again = false;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!again || SaveManager.cache.size() != 1) __builtin_trap();
    if (Serialised(SaveManager.cache.begin()->second) != first) __builtin_trap();
    return 0;
}
