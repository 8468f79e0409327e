#pragma once
// The game-wide settings of Game.dat: four resizable arrays whose entries
// other subsystems reach by name. The arrays never shrink, so a file with
// fewer entries leaves the later ones as the previous read left them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DataReadBuffer;

// The runtime's own version, times 100, that a newer game's data is
// compared with.
constexpr int32_t RUNTIME_EDITOR_VERSION = 306;

class BasicGameDataType {
public:
    BasicGameDataType() { SetDefaults(); }

    std::vector<int8_t> ByteSettings;
    std::vector<std::string> StringSettings;
    std::vector<int16_t> Int16Settings;
    // -1 until a Game.dat has been read, then whether its texts are UTF-8.
    int32_t GameDataUtf8 = -1;

    void SetDefaults();
    // Reads Game.dat at `path`: 1 read, 0 failed. `showMessages` turns on
    // the missing-file and newer-editor boxes.
    int32_t Load(std::string_view path, bool showMessages);
    int32_t LoadFromImage(DataReadBuffer& in, bool showMessages);

    int8_t& TileSizeSetting() { return ByteSettings[0]; }
    int8_t& CharacterDirections() { return ByteSettings[1]; }
    int8_t& MoveDirections() { return ByteSettings[2]; }
    int8_t& MidiMode() { return ByteSettings[3]; }
    int8_t& FrameRate() { return ByteSettings[4]; }
    int8_t& CharacterExtraGraphic() { return ByteSettings[5]; }
    int8_t& MidiDevice() { return ByteSettings[6]; }
    int8_t& CharacterPatterns() { return ByteSettings[7]; }
    int8_t& MoveUnit() { return ByteSettings[8]; }
    int8_t& TallCollision() { return ByteSettings[9]; }
    int8_t& TextLetterSpacing() { return ByteSettings[10]; }
    int8_t& TextLineSpacing() { return ByteSettings[11]; }
    int8_t& TextLineSpacing2() { return ByteSettings[12]; }
    int8_t& FontRenderMode() { return ByteSettings[14]; }
    int8_t& LanguageSetting() { return ByteSettings[17]; }
    int8_t& FullscreenScaling() { return ByteSettings[18]; }
    int8_t& RunInBackground() { return ByteSettings[19]; }
    int8_t& MessageLanguageSetting() { return ByteSettings[20]; }
    int8_t& ScreenSizeMode() { return ByteSettings[21]; }
    // Switch i of ten (0-9): bytes 22-31.
    int8_t& EnableSwitch(int i) { return ByteSettings[22 + i]; }
    int8_t& WalkCycleMode() { return ByteSettings[34]; }

    // Speed k (0-6) of the hero and followers, and of everyone else.
    int16_t& HeroMoveSpeed(int k) { return Int16Settings[2 * k + 1]; }
    int16_t& CharacterMoveSpeed(int k) { return Int16Settings[2 * k + 2]; }
    int16_t& DataVersion() { return Int16Settings[15]; }
    int16_t& ScreenWidth() { return Int16Settings[16]; }
    int16_t& ScreenHeight() { return Int16Settings[17]; }
    int16_t& EditorVersion() { return Int16Settings[18]; }

    std::string& GameTitle() { return StringSettings[0]; }
    std::string& ScatteredText() { return StringSettings[2]; }
    // Font slot 0-3.
    std::string& FontFaceName(int slot) { return StringSettings[3 + slot]; }
    std::string& HeroGraphic() { return StringSettings[7]; }
    std::string& TitlePlus() { return StringSettings[8]; }

    // The old settings that Game.dat has no field for: both follow whether
    // the game is a UTF-8 one, so code-page games keep the old behaviour.
    bool CompatibilitySwitch() const { return GameDataUtf8 == 1; }
    bool TileNumberingSetting() const { return GameDataUtf8 == 1; }
};

extern BasicGameDataType& BasicGameData;

// The tile size start-up accepts for a TileSizeSetting: 16, 32, 40 or 48,
// anything else 32.
int32_t AcceptedTileSize(int32_t setting);
