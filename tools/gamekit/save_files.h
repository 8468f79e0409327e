#pragma once
// Save files from the format tables: 20-byte header (seeds at 0, 3, 9,
// checksum at 2, 'U' at 6, 0 at 8, filler elsewhere), then the body
// scrambled with the seeds. Written apart from the runtime's writer and
// readers so a fault in one shows against the other.
#include <cstdint>
#include <string>
#include <vector>

namespace gamekit {

struct SaveVariables {
    int32_t seed = 12345;
    // map -> event -> self variables
    std::vector<std::vector<std::vector<int32_t>>> mapSelf;
    std::vector<std::vector<int32_t>> numberSets;
    std::vector<std::string> strings;
    std::vector<std::vector<int32_t>> commonNumbers;
    std::vector<std::vector<std::string>> commonStrings;
};

struct SaveDatabaseType {
    int32_t dataNameMode = 0;
    std::vector<int32_t> itemCodes;
    // Per row: the number cells, then the text cells.
    std::vector<std::pair<std::vector<int32_t>, std::vector<std::string>>> rows;
};

// The saved members of the system-state block with the values of a fresh
// state (a 640x480 game, tile size 32, data version 230 or later).
struct SaveSystemState {
    uint8_t reservedByte1 = 0, reservedByte2 = 0;
    int32_t playTimeSeconds = 0, reservedInt1 = 0;
    int32_t currentBgmIndex = -1, currentBgsIndex = -1;
    float frameSkipRate = 1.0f;
    int32_t frameSkipMode = 0;
    int32_t reservedInt2 = 0, messageWindowX = -1, messageWindowY = -1, choiceWindowX = -1, choiceWindowY = -1;
    int32_t choiceDecideSe = -1, choiceCursorSe = -1, choiceCancelSe = -1, choiceInitialCursor = 0;
    int16_t toneR = 0, toneG = 0, toneB = 0, toneTargetR = 0, toneTargetG = 0, toneTargetB = 0;
    int16_t toneStartR = 0, toneStartG = 0, toneStartB = 0, toneFramesLeft = -1, toneDuration = -1;
    int16_t flashR = 0, flashG = 0, flashB = 0, flashFramesLeft = -1, flashDuration = -1;
    int32_t defaultFontSize = 22, panoramaNumber = -1, panoramaScrollX = 0, panoramaScrollY = 0;
    int32_t fogNumber = -1, fogScrollX = 0, fogScrollY = 0, fogBlend = 0, fogOpacity = 255;
    uint8_t moveStopFlag = 0;
    int16_t partyDisplayValue = 0;
    int32_t keyRepeatDelay = 16, keyRepeatInterval = 5;
    int16_t messageBaseX = 320, messageBaseY = 137, textInputX = 150, textInputY = 400;
    int32_t messageTextSpeed = 120, textSpeed = 1000000, messageWindowMode = 1;
    uint8_t choiceFlag = 1;
    // Only files of version 96 and below hold these four bytes.
    int32_t version96Extra = 0;
    int32_t scrollLocked = 0;
    int32_t textOption = 0, messageWindowOption = 0;
    int32_t transitionSettingNumber = -1, transitionSettingFrames = 20;
    uint8_t transitionSettingWait = 0;
    std::vector<std::string> partyStrings;
    std::vector<int32_t> followerIds = std::vector<int32_t>(5, -1);
    int32_t choiceWindowOption = 0, panoramaExtra = 0, fogExtra = 0, keyInputMask = 0, keyInputMode = 0;
    int32_t decideKey = 144, decidePadButton = 16, cancelKey = 145, cancelPadButton = 32, subKey = 146,
            subPadButton = 64;
    int16_t followerSpacing = 2;
    std::string messageTextSlot1, messageTextSlot2;
    int32_t frameCounter = 0;
    int32_t bgmMasterVolume = 100, bgsMasterVolume = 100, seMasterVolume = 100;
    std::string currentBgmName;
    int32_t currentBgmVolume = 0, currentBgmTempo = 0, currentBgmLoopMs = 0;
    std::string currentBgsName;
    int32_t currentBgsVolume = 0, currentBgsFrequency = 0, currentBgsLoopMs = 0;
    std::string panoramaName, fogName;
    uint8_t mouseCursorVisible = 1;
    uint8_t followersVisible = 1;
    std::string reservedText1, reservedText3, reservedText2;
    int32_t characterDrawOffset = 0, textInputMode = 1, moveRouteOption = 0, lineSpacing = 10, tileLayerMode = 0;
    int32_t pictureNearestSampling = 0, textDrawParameter = 5, mapSmoothing = 0, mapSaveOption = 0;
    int32_t moveSpeedX = 100, moveSpeedY = 100, cameraOffsetX = 0, cameraOffsetY = 0;
    uint8_t inputOption1 = 1, inputOption2 = 1;
    int32_t drawOrderOption = 0, screenFilterOn = 0, hueMode1 = 0, hueMode2 = 0;
    // Hue, saturation, brightness.
    int32_t hsb1Target[3] = {0, 0, 0};
    int32_t blur1Target = 0, hsb1FramesLeft = 0, blur1FramesLeft = 0;
    int32_t hsb2Target[3] = {0, 0, 0};
    int32_t blur2Target = 0, hsb2FramesLeft = 0, blur2FramesLeft = 0;
    int32_t hsb1From[3] = {0, 0, 0};
    int32_t blur1From = 0, hsb1Duration = 0, blur1Duration = 0;
    int32_t hsb2From[3] = {0, 0, 0};
    int32_t blur2From = 0, hsb2Duration = 0, blur2Duration = 0;
    int32_t mapMaskOn = 0, choiceOffsetX = 14, choiceOffsetY = 14, messageLanguageOverride = -1;
    std::string reservedText4;
    std::vector<std::string> fontFaces = std::vector<std::string>(5);
};

struct SaveFileSpec {
    uint8_t seeds[3] = {0, 0, 0};
    uint8_t filler = 0x11;
    // Header byte 6: 'U' marks UTF-8 texts; anything else the code page.
    uint8_t utf8Flag = 'U';
    int codePage = 932;
    int16_t version = 138;
    std::string title = "Zorv Demo";
    uint8_t openingMarker = 25;
    uint8_t closingMarker = 25;
    // Raw blocks the runtime reads through other subsystems (empty until
    // they exist): map, system state, hero.
    std::vector<uint8_t> mapBlock, systemStateBlock, heroBlock;
    int16_t pictureCount = 0;
    std::vector<uint8_t> pictureBlocks;
    SaveVariables variables;
    std::vector<SaveDatabaseType> database;
    // Replaces the whole variables block when not empty.
    std::vector<uint8_t> rawVariables;
    // Replaces the database part (marker, count, types) when not empty.
    std::vector<uint8_t> rawDatabase;
    std::vector<uint8_t> trailing;
};

// The plain body (from offset 20) of a save.
std::vector<uint8_t> SaveBody(const SaveFileSpec& spec);
// The whole file: header, checksum over the body up to the closing marker
// (the trailing bytes are left out), scrambled body.
std::vector<uint8_t> SaveFile(const SaveFileSpec& spec);
// The system-state block of a save of `version` (96-138): each version
// holds the items up to the last one it introduced. Texts are converted to
// the code page unless utf8.
std::vector<uint8_t> SaveSystemStateBlock(const SaveSystemState& state, int16_t version, bool utf8, int codePage);
// The variables block alone.
std::vector<uint8_t> SaveVariablesBlock(const SaveVariables& variables, int16_t version, bool utf8, int codePage);
// One database type block.
std::vector<uint8_t> SaveDatabaseTypeBlock(const SaveDatabaseType& type, int16_t version, bool utf8, int codePage);

} // namespace gamekit
