#pragma once
// The bundled demo game and the small games that the runtime's tests play:
// a game folder with Data/BasicData/Game.dat and CommonEvent.dat.
#include <filesystem>
#include <optional>
#include <string>

namespace gamekit {

struct DemoGameOptions {
    std::string title = "Zorv Demo";
    int width = 640;
    int height = 480;
    int tileSize = 32;
    int frameRate = 60;
    int dataVersion = 10000;
    int messageLanguage = 1;  // 0 Japanese, 1 English
    bool writeCommonEvents = true;
    // Written as Game.ini next to Data/ when set (the bytes as given).
    std::optional<std::string> gameIni;
};

void WriteDemoGame(const std::filesystem::path& folder, const DemoGameOptions& options = {});

} // namespace gamekit
