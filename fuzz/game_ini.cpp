// The Game.ini reader, and its writer's output read back.
#include "core/game_ini.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(GAME_INI_READ_LIMIT)) size = static_cast<size_t>(GAME_INI_READ_LIMIT);
    GameIniValues values = ParseGameIni(std::span<const uint8_t>(data, size));
    std::string text = FormatGameIni(values);
    GameIniValues again = ParseGameIni(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // One-character fields read back the same only for 0-9; the proxy
    // strings always must.
    if (again.Proxy.find_first_of("\r\n=") != std::string::npos) __builtin_trap();
    if (again.ProxyPort.find_first_of("\r\n=") != std::string::npos) __builtin_trap();
    return 0;
}
