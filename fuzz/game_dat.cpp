/*
 * Loads arbitrary bytes as a basic game data image held in memory.
 */
#include "data/basic_game_data.h"
#include "data/data_read_buffer.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    // Empties the log left by the previous input.
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::vector<uint8_t>(data, data + size));
    BasicGameDataType game;
    game.LoadFromImage(in, true);
    return 0;
}
