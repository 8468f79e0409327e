#pragma once
// One numbered on-screen picture: its source, the targets and start values
// of the running show, move or fade, every effect's state, the delayed
// commands, and copies of the platform handles of its image. A record with
// id -1 is not in use. The record releases nothing when it dies: the image
// cache owns the images it shows, and the private copy is released by the
// operations that drop it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/text_box.h"

struct Game_ScreenPicture {
    Game_ScreenPicture();
    // Handles are copied as numbers; no image is duplicated.
    Game_ScreenPicture(const Game_ScreenPicture&) = default;
    Game_ScreenPicture& operator=(const Game_ScreenPicture&) = default;
    Game_ScreenPicture(Game_ScreenPicture&&) = default;
    Game_ScreenPicture& operator=(Game_ScreenPicture&&) = default;
    ~Game_ScreenPicture() = default;

    // Every value member back to its default and no delayed command; the
    // text box, the other lists and the two strings stay.
    void Reset();
    // Draws the picture; nothing is drawn yet.
    void Draw();
    // Replays one image filter on the private copy; filters come later.
    void ApplyFilter(const std::vector<int32_t>& filter);
    // Fits a cut-out's rectangle and the picture's size to the loaded cell.
    void FitCutToCell();
    // One value scripts read of the picture (position, size, opacity, ...);
    // -1 for a type outside 0-22.
    int32_t GetValue(int32_t type) const;

    int32_t imageHandle = 0;
    int32_t previousImageHandle = 0;
    TextBox textBox;
    std::vector<int32_t> cellHandles;
    std::string loadedName;
    std::string fileName;
    double x = 0.0;
    double xFrom = 0.0;
    double y = 0.0;
    double yFrom = 0.0;
    int32_t pattern = 1;
    int32_t patternFrom = 1;
    int32_t opacity = 0;
    int32_t opacityFrom = 0;
    int32_t blendMode = 0;
    int32_t blendModeFrom = 0;
    int32_t moveFramesLeft = 0;
    int32_t moveDuration = 0;
    int32_t angle = 0;
    int32_t angleFrom = 0;
    int32_t width = 0;
    int32_t widthFrom = 0;
    int32_t height = 0;
    int32_t heightFrom = 0;
    double zoomX = 100.0;
    double zoomXFrom = 100.0;
    double zoomY = 100.0;
    double zoomYFrom = 100.0;
    int32_t colorR = 0;
    int32_t colorG = 0;
    int32_t colorB = 0;
    int32_t colorFromR = 0;
    int32_t colorFromG = 0;
    int32_t colorFromB = 0;
    int32_t wrapOffsetX = 0;
    int32_t wrapOffsetY = 0;
    std::array<double, 4> cornerX{};
    std::array<double, 4> cornerXFrom{};
    std::array<double, 4> cornerY{};
    std::array<double, 4> cornerYFrom{};
    bool fourCornerMode = false;
    std::vector<std::string> queuedCommandTexts;
    std::vector<std::vector<int32_t>> queuedCommands;
    bool isStringPicture = false;
    bool isSizedPicture = false;
    bool mapLinked = false;
    bool windowTiled = false;
    int16_t anchor = 0;
    int16_t anchorFrom = 0;
    int32_t id = -1;
    int32_t cellsX = 1;
    int32_t cellsY = 1;
    bool fadingOut = false;
    bool erased = false;
    bool notShown = true;
    double boundsLeft = -100.0;
    double boundsRight = -100.0;
    double boundsTop = -100.0;
    double boundsBottom = -100.0;
    std::array<double, 4> drawnCornerX{};
    std::array<double, 4> drawnCornerY{};
    int32_t flashColor = 0;
    int32_t flashDuration = 0;
    int32_t flashFramesLeft = 0;
    int32_t pulseColor = 0;
    int32_t pulsePeriod = 0;
    int32_t pulseFramesLeft = 0;
    int32_t tintColor = 0x646464;
    int32_t tintColorFrom = 0x646464;
    int32_t tintDuration = 0;
    int32_t tintFramesLeft = 0;
    int32_t shiftX = 0;
    int32_t shiftXFrom = 0;
    int32_t shiftY = 0;
    int32_t shiftYFrom = 0;
    int32_t shiftDuration = 0;
    int32_t shiftFramesLeft = 0;
    int32_t shakeAmplitudeX = 0;
    int32_t shakeAmplitudeY = 0;
    int32_t shakeCount = 0;
    int32_t shakeHalfPeriod = 0;
    int32_t shakeTimer = 0;
    int32_t scaleCentreX = 0;
    int32_t scaleCentreXFrom = 0;
    int32_t scaleCentreY = 0;
    int32_t scaleCentreYFrom = 0;
    int32_t scalePercent = 100;
    int32_t scalePercentFrom = 100;
    int32_t scaleDuration = 0;
    int32_t scaleFramesLeft = 0;
    int32_t blinkColor = 0;
    int32_t blinkPeriod = 0;
    int32_t blinkTimer = 0;
    int32_t blinkMode = 0;
    int32_t zoomPulseX = 0;
    int32_t zoomPulseY = 0;
    int32_t zoomPulseTimer = 0;
    int32_t zoomPulseHalfPeriod = 0;
    int32_t zoomPulsePause = 0;
    int32_t animFirst = 0;
    int32_t animLast = 0;
    int32_t animTimer = 0;
    int32_t animStepFrames = 0;
    int32_t animMode = 0;
    int32_t animCurrent = 0;
    int32_t pivotX = 0;
    int32_t pivotXFrom = 0;
    int32_t pivotY = 0;
    int32_t pivotYFrom = 0;
    int32_t pivotDuration = 0;
    int32_t pivotFramesLeft = 0;
    int32_t zoomFactorX = 100;
    int32_t zoomFactorXFrom = 100;
    int32_t zoomFactorY = 100;
    int32_t zoomFactorYFrom = 100;
    int32_t zoomFactorDuration = 0;
    int32_t zoomFactorFramesLeft = 0;
    int32_t angleOffset = 0;
    int32_t angleOffsetFrom = 0;
    int32_t angleOffsetDuration = 0;
    int32_t angleOffsetFramesLeft = 0;
    int32_t opacityOffset = 0;
    int32_t opacityOffsetFrom = 0;
    int32_t opacityOffsetDuration = 0;
    int32_t opacityOffsetFramesLeft = 0;
    std::array<int32_t, 4> shownBy{-1, -1, -1, -1};
    std::array<int32_t, 4> movedBy{-1, -1, -1, -1};
    int32_t shapeKind = -1;
    int32_t shapeParam = -1;
    int32_t shapeFilled = 1;
    int32_t nearestSampling = 0;
    int32_t moviePositionMs = -1;
    int32_t movieState = -1;
    int32_t movieLoops = 0;
    int32_t movieVolume = 100;
    int32_t movieSpeed = 100;
    int32_t movieRestorePending = 0;
    bool zoomFactorActive = false;
    bool offsetEffectsActive = false;
    bool pivotActive = false;
    std::vector<std::vector<int32_t>> appliedFilters;
    int32_t privateImageHandle = -1;
    int32_t cachedImageHandle = -1;
    std::vector<int32_t> cachedCellHandles;
    int32_t maskMode = 0;
    int32_t screenshotSource = 0;
    int32_t cutEnabled = 0;
    int32_t cutX = 0;
    int32_t cutWidth = 0;
    int32_t cutY = 0;
    int32_t cutHeight = 0;
    int32_t isMovie = 0;
    // Not saved: the grid the current image was cut into (3 x 3 for a
    // nine-slice window), so a private copy is cut alike.
    int32_t cellGridX = 1;
    int32_t cellGridY = 1;

private:
    // The members' own defaults, without Reset.
    struct DefaultsOnly {};
    explicit Game_ScreenPicture(DefaultsOnly) {}
};
