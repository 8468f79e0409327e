#pragma once
// One numbered on-screen picture: its source, the targets and start values
// of the running show, move or fade, every effect's state, the delayed
// commands, and copies of the platform handles of its image. A record with
// id -1 is not in use. The record releases nothing when it dies: the image
// cache owns the images it shows, and the private copy is released by the
// operations that drop it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/text_box.h"

class SaveBuffer;

// Operand values that leave a target as it is: pattern, opacity, zoom and
// angle; the blend kind; bit 24 of a packed percent colour.
constexpr int32_t KEEP_VALUE = -1000000;
constexpr int32_t KEEP_BLEND = 15;
constexpr int32_t KEEP_COLOR_BIT = 0x1000000;
// Show modes, which are also the types of the queued shows.
constexpr int32_t SHOW_MODE_IMAGE = 0;
constexpr int32_t SHOW_MODE_SIZED = 4;
constexpr int32_t SHOW_MODE_FOUR_CORNER = 5;
// Cells of one picture, and platform images in use, that a show accepts.
constexpr int32_t PICTURE_CELL_LIMIT = 10000;
constexpr int32_t IMAGE_HANDLE_LIMIT = 32000;
// The polygon mouse test: the angles seen from inside sum to 2 pi.
constexpr double MOUSE_OVER_ANGLE_SUM = 6.233185307;

// Types of a delayed command (element 1 of a `queuedCommands` entry).
enum PictureQueueType : int32_t {
    PICTURE_QUEUE_SHOW = SHOW_MODE_IMAGE,
    PICTURE_QUEUE_SHOW_STRING = 1,
    PICTURE_QUEUE_MOVE = 2,
    PICTURE_QUEUE_ERASE = 3,
    PICTURE_QUEUE_SHOW_SIZED = SHOW_MODE_SIZED,
    PICTURE_QUEUE_SHOW_FOUR_CORNER = SHOW_MODE_FOUR_CORNER,
    PICTURE_QUEUE_MOVE_FOUR_CORNER = 6,
};

// What `Game_ScreenPicture::GetValue` answers.
enum PictureValueType : int32_t {
    PV_X = 0,
    PV_Y = 1,
    PV_WIDTH = 2,
    PV_HEIGHT = 3,
    PV_PATTERN = 4,
    PV_OPACITY = 5,
    PV_ANGLE = 6,
    PV_ZOOM = 7,
    PV_MOUSE_OVER = 8,
    PV_SHOWN = 9,
    PV_TEXT_FINISHED = 10,
    PV_ZOOM_X = 11,
    PV_ZOOM_Y = 12,
    PV_CORNER1_X = 13,
    PV_CORNER1_Y = 14,
    PV_CORNER2_X = 15,
    PV_CORNER2_Y = 16,
    PV_CORNER3_X = 17,
    PV_CORNER3_Y = 18,
    PV_CORNER4_X = 19,
    PV_CORNER4_Y = 20,
    PV_MOVIE_POSITION = 21,
    PV_MOVIE_LENGTH = 22,
};

// Types of `Game_ScreenPicture::ApplyImageEffect`; 15 and 16 (copies) and
// the mask kinds are the range command's own.
enum PictureEffectType : int32_t {
    EFFECT_FLASH = 0,
    EFFECT_TINT = 1,
    EFFECT_SHIFT = 2,
    EFFECT_SHAKE = 3,
    EFFECT_SCALE = 4,
    EFFECT_BLINK = 5,
    EFFECT_BLINK_SAW = 6,
    EFFECT_ZOOM_PULSE = 7,
    EFFECT_ANIM_ONCE = 8,
    EFFECT_ANIM_LOOP = 9,
    EFFECT_ANIM_ROUND_TRIP = 10,
    EFFECT_PIVOT = 11,
    EFFECT_ZOOM_FACTOR = 12,
    EFFECT_ANGLE_OFFSET = 13,
    EFFECT_OPACITY_OFFSET = 14,
    EFFECT_COPY_PICTURE = 15,
    EFFECT_MOVE_PICTURE = 16,
    EFFECT_PULSE = 17,
    EFFECT_MOVIE_SPEED = 18,
    EFFECT_MOVIE_SEEK = 19,
    EFFECT_MOVIE_VOLUME = 20,
    EFFECT_FILTER_HUE_SHIFT = 21,
    EFFECT_FILTER_HUE_SET = 22,
    EFFECT_FILTER_BLUR = 23,
    EFFECT_FILTER_INVERT = 24,
    EFFECT_CLEAR = 25,
    EFFECT_FILTER_LEVELS = 26,
    EFFECT_REMOVE_FILTERS = 27,
    EFFECT_MASK_ON = 1001,
    EFFECT_MASK_OFF = 1002,
};

// A point in screen pixels, for the mouse test.
struct PicturePoint {
    int32_t x = 0;
    int32_t y = 0;
};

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
    // Draws the picture for this frame (nothing when erased or not shown)
    // and stores the screen rectangle the mouse test reads.
    void Draw();
    // Sets an effect's members, or applies an image filter and records it
    // (types in PictureEffectType); e4 is the time in 60-Hz frames.
    void ApplyImageEffect(int32_t type, int32_t e1, int32_t e2, int32_t e3, int32_t e4);
    // Gives the picture a copy of its image of its own, which filters may
    // change; true when it has one.
    bool MakePrivateImage();
    // Applies one filter record (kind, four values) to the private copy,
    // making it first. False when nothing was applied: a shape, a string,
    // a picture without an image, or a copy that could not be made.
    bool ApplyFilter(const std::vector<int32_t>& filter);
    // Fits a cut-out's rectangle and the picture's size to the loaded cell.
    void FitCutToCell();
    // One value scripts read of the picture (position, size, opacity, ...)
    // as it stands in this frame; -1 for a type outside 0-22. The mouse
    // test uses `mouse` when given, else the mouse of `Input`.
    int32_t GetValue(int32_t type, std::optional<PicturePoint> mouse = std::nullopt) const;

    // ---- Commands (a delay of 1 or more only queues the command) ----
    // mode SHOW_MODE_IMAGE or SHOW_MODE_SIZED; colour is a packed percent
    // colour; blend flags: kind in bits 0-3, 0x100 map link, 0x200 tiled
    // window edges.
    void Show(int32_t cellsAcross, int32_t cellsDown, int32_t x, int32_t y, int32_t pattern, int32_t opacity,
              int32_t blendFlags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor,
              int32_t colour, int32_t delay, bool relative, int32_t mode, std::string source);
    // Corners 1-4: top left, top right, bottom left, bottom right.
    void ShowFourCorner(int32_t cellsAcross, int32_t cellsDown, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x3, int32_t y3, int32_t x4, int32_t y4, int32_t pattern, int32_t opacity,
                        int32_t blendFlags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle,
                        int32_t anchor, int32_t colour, int32_t delay, bool relative, int32_t type,
                        std::string source);
    // `text` is already expanded into text markers.
    void ShowString(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendFlags, int32_t duration,
                    int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour, int32_t delay,
                    bool relative, std::string text);
    void Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendKind, int32_t duration,
              int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay, bool relative);
    void MoveFourCorner(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                        int32_t y4, int32_t pattern, int32_t opacity, int32_t blendKind, int32_t duration,
                        int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay, bool relative);
    // Fades out over `fadeFrames` (at once when 0 or less), tinting toward
    // `colour` unless it carries KEEP_COLOR_BIT. Ignored while fading out.
    void EraseWithFade(int32_t fadeFrames, int32_t delay, int32_t colour);
    // Erases at once and offers the file's image for release.
    void Erase();
    // One frame: due delayed commands, the typewriter, effect counters and
    // the move counter.
    void Update();
    // Drops the private copy and puts the cached image back.
    void ReleaseGraphics();

    // ---- Save record ----
    // Appends the picture's record (measure pass: only advances).
    bool WriteSave(SaveBuffer& buffer) const;
    // Reads one record with the stream's version rules; false, Overrun set,
    // when the stream ran out or a length is damaged. With `rebuild` the
    // picture gets its image and its filters now; without (a slot being
    // inspected) no image, copy or release bookkeeping is touched.
    bool ReadSave(SaveBuffer& buffer, bool rebuild);

    // ---- Sources ----
    // An image file, a capture, either behind a cut-out prefix; the name
    // becomes the rest behind the prefix. False after a failure.
    bool SetImageSource(int32_t cellsAcross, int32_t cellsDown, std::string& name);
    // A nine-slice window image or a shape keyword.
    bool SetSizedSource(const std::string& name);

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
