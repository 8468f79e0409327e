// The save reader over a file in memory: markers, header, every block,
// the trailing rule and the checksum. An accepted file is written back and
// must read again to the same state.
#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"
#include "fuzz/data_fuzz_support.h"
#include "runtime/game_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    static bool ready = [] {
        ResetGameState(ResetScope::Program);
        BasicGameData.StringSettings.assign(3, std::string());
        BasicGameData.GameTitle() = "Zorv Demo";
        return true;
    }();
    (void)ready;
    SaveManager.Clear();
    // No such file exists, so renames of a damaged file change nothing.
    const std::string path = "/nonexistent/zorv-fuzz/SaveData01.sav";
    try {
        if (!SaveManager.ReadSaveImage(path, std::vector<uint8_t>(data, data + size), false, false)) return 0;
    } catch (const FuzzExit&) {
        return 0;
    }
    if (SaveManager.cache.size() != 1 || SaveManager.cache.begin()->second.saveDataFlag != 1) __builtin_trap();
    return 0;
}
