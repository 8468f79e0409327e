#pragma once
// The bundled demo game and the small games that the runtime's tests play:
// a game folder with Data/BasicData/Game.dat and CommonEvent.dat.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    // The three databases (the system one from DemoSystemDatabase).
    bool writeDatabases = true;
    // The looping tune Data/BGM/demo_theme.ogg, BGM entry 0 of the system
    // database.
    bool writeMusic = true;
    // MIDI mode on, with the song Data/BGM/demo_song.mid as BGM entry 1.
    bool writeMidi = true;
    // Written as Game.ini next to Data/ when set (the bytes as given).
    std::optional<std::string> gameIni;
};

// The demo music's path below the data folder.
inline constexpr const char* DEMO_BGM_NAME = "BGM/demo_theme.ogg";
// The demo's icon 1 in BasicData, which its messages show with \i[1].
inline constexpr const char* DEMO_ICON_FILE = "icon001.png";
std::vector<uint8_t> DemoIconPng();
// The demo's MIDI song below the data folder, and its bytes.
inline constexpr const char* DEMO_MIDI_NAME = "BGM/demo_song.mid";
std::vector<uint8_t> DemoSongMidi();

// The demo's map images below the data folder: the tileset (the fixture
// tileset's chips), a three-frame water autotile, and the hero's sheet
// (6 x 4 cells of DEMO_HERO_CELL pixels).
inline constexpr const char* DEMO_TILESET_FILE = "MapChip/fixture.png";
inline constexpr const char* DEMO_WATER_FILE = "MapChip/water.png";
inline constexpr const char* DEMO_HERO_FILE = "CharaChip/hero.png";
inline constexpr int DEMO_HERO_CELL = 32;

void WriteDemoGame(const std::filesystem::path& folder, const DemoGameOptions& options = {});

} // namespace gamekit
