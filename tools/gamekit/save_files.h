#pragma once
// Save files from the format tables: 20-byte header (seeds at 0, 3, 9,
// checksum at 2, 'U' at 6, 0 at 8, filler elsewhere), then the body
// scrambled with the seeds. Written apart from the runtime's writer and
// readers so a fault in one shows against the other.
#include <cstdint>
#include <string>
#include <utility>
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

// One record of the picture-list block, by the saved items in file order,
// with the values of a fresh record.
struct SavePicture {
    int32_t id = -1;
    uint8_t fadingOut = 0, erased = 0;
    int16_t anchor = 0;
    uint8_t isStringPicture = 0, isSizedPicture = 0;
    // The string picture's text, else the file name.
    std::string text;
    int32_t x = 0, y = 0, cellsX = 1, cellsY = 1;
    int32_t pattern = 1, opacity = 0, blendMode = 0, moveFramesLeft = 0, moveDuration = 0;
    int32_t zoomX = 100, zoomY = 100, angle = 0;
    int32_t colorR = 0, colorG = 0, colorB = 0, colorFromR = 0, colorFromG = 0, colorFromB = 0;
    // From version 105.
    int32_t tintColor = 0x646464, tintColorFrom = 0x646464, tintFramesLeft = 0, tintDuration = 0;
    int32_t shiftX = 0, shiftY = 0, shiftXFrom = 0, shiftYFrom = 0, shiftFramesLeft = 0, shiftDuration = 0;
    int32_t scaleCentreX = 0, scaleCentreXFrom = 0, scaleCentreY = 0, scaleCentreYFrom = 0, scaleFramesLeft = 0,
            scaleDuration = 0, scalePercent = 100, scalePercentFrom = 100;
    uint8_t mapLinked = 0;                        // 107
    uint8_t windowTiled = 0, fourCornerMode = 0;  // 114, with the corners
    int32_t cornerX[4] = {0, 0, 0, 0}, cornerY[4] = {0, 0, 0, 0};
    int32_t blinkColor = 0, blinkPeriod = 0, blinkTimer = 0, blinkMode = 0;                          // 115
    int32_t zoomPulseX = 0, zoomPulseY = 0, zoomPulseTimer = 0, zoomPulseHalfPeriod = 0, zoomPulsePause = 0; // 116
    int32_t animFirst = 0, animLast = 0, animTimer = 0, animStepFrames = 0, animMode = 0, animCurrent = 0;  // 117
    // Map event, common event, line of the show, then of the move (117).
    int32_t shownBy[3] = {-1, -1, -1}, movedBy[3] = {-1, -1, -1};
    int32_t shapeKind = -1, shapeParam = -1, shapeFilled = 1;  // 118
    // From version 129.
    int32_t pivotX = 0, pivotXFrom = 0, pivotY = 0, pivotYFrom = 0, pivotDuration = 0, pivotFramesLeft = 0;
    int32_t zoomFactorX = 100, zoomFactorXFrom = 100, zoomFactorY = 100, zoomFactorYFrom = 100,
            zoomFactorDuration = 0, zoomFactorFramesLeft = 0;
    int32_t angleOffset = 0, angleOffsetFrom = 0, angleOffsetDuration = 0, angleOffsetFramesLeft = 0;
    int32_t nearestSampling = 0;
    int32_t opacityOffset = 0, opacityOffsetFrom = 0, opacityOffsetDuration = 0, opacityOffsetFramesLeft = 0;
    // From version 135.
    int32_t moviePositionMs = -1, movieState = -1, movieLoops = 0, movieVolume = 100, movieSpeed = 100;
    // From version 137: each filter's values as stored (kind first).
    std::vector<std::vector<int32_t>> filters;
    int32_t maskMode = 0, screenshotSource = 0;
    int32_t cutEnabled = 0, cutX = 0, cutWidth = 0, cutY = 0, cutHeight = 0;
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
    // The replay block behind the database: the flag byte, and only when
    // it is 1 the entry count (4 bytes) and each entry as its code byte
    // and its value (4 bytes for codes 250 and above, else 1 byte).
    uint8_t replayFlag = 0;
    std::vector<std::pair<uint8_t, int32_t>> replayEntries;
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
// One picture record of a save of `version` (below 105 up to 138): each
// version holds the groups up to the last one it introduced.
std::vector<uint8_t> SavePictureRecord(const SavePicture& picture, int16_t version, bool utf8, int codePage);
// The whole picture-list block: the int16 count, then the records.
std::vector<uint8_t> SavePictureList(const std::vector<SavePicture>& pictures, int16_t version, bool utf8,
                                     int codePage);
// The variables block alone.
std::vector<uint8_t> SaveVariablesBlock(const SaveVariables& variables, int16_t version, bool utf8, int codePage);
// One database type block (the same in every version).
std::vector<uint8_t> SaveDatabaseTypeBlock(const SaveDatabaseType& type, bool utf8, int codePage);

} // namespace gamekit
