#pragma once
// Everything that stands on a map: the hero, its followers and the map
// events. Positions come in two forms: the cell (half tiles) the character
// stands on and the real position (quarter pixels) that slides toward it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/move_route.h"

class CharacterSprite;
class SaveBuffer;

// Animation ticks per pattern step by animation speed; five-pattern games
// step faster so a whole cycle takes about as long as with three.
inline constexpr std::array<int32_t, 7> THREE_PATTERN_THRESHOLDS{0, 6, 10, 16, 24, 60, 84};
inline constexpr std::array<int32_t, 7> FIVE_PATTERN_THRESHOLDS{0, 3, 5, 8, 12, 40, 63};

// Ticks of animation counter per pattern step, by animation speed 0-6: the
// table of the game's pattern count, chosen as characters update.
extern std::array<int32_t, 7>& AnimationThresholds;

class Game_Character {
public:
    Game_Character();
    virtual ~Game_Character() = default;
    Game_Character(const Game_Character&) = default;
    Game_Character& operator=(const Game_Character&) = default;

    // Step size, tall collision and the pattern base follow Game.dat.
    void ApplySystemSettings();
    bool IsMoving();
    void SetGraphic(const std::string& name);
    // Overlay sheet n (1-5, clamped) drawn over the base; empty names at
    // the end of the list are dropped.
    void SetOverlayGraphic(const std::string& name, int32_t n);
    // halfTileUnits 0: x, y are tiles; 1: cells. A place past the map is
    // reported and clamped into it.
    void MoveTo(int32_t x, int32_t y, int32_t halfTileUnits);
    int32_t GetScreenX(bool wrap) const;
    int32_t GetScreenY(bool wrap) const;
    int32_t GetScreenBaseY() const;
    void Update();
    void UpdateMove();
    virtual void Refresh() {}

    // ---- Steps, turns and collision ----
    bool CanStep(int32_t x, int32_t y, int32_t direction);
    void MoveDown(bool turnIfBlocked);
    void MoveLeft(bool turnIfBlocked);
    void MoveRight(bool turnIfBlocked);
    void MoveUp(bool turnIfBlocked);
    void MoveLowerLeft(bool turnIfBlocked);
    void MoveLowerRight(bool turnIfBlocked);
    void MoveUpperLeft(bool turnIfBlocked);
    void MoveUpperRight(bool turnIfBlocked);
    void MoveRandom();
    void MoveTowardPlayer();
    void MoveTowardTarget(bool byCharacter, int32_t idOrX, int32_t y);
    void MoveAwayFromPlayer();
    void MoveBackward();
    void Jump(int32_t dx, int32_t dy);
    void TurnRight();
    void TurnLeft();
    void TurnTowardPlayer();
    void TurnAwayFromPlayer();
    void TurnByAngle(int32_t dx, int32_t dy);
    void MoveByPixels(int32_t dx, int32_t dy);
    // One step in the facing direction, not turning when blocked; a facing
    // that is no step direction does nothing.
    void MoveForward();
    // Turning obeys direction fix and restarts the stop counter.
    void TurnTo(int32_t d);
    // The hero records its steps; others ignore it.
    virtual void RecordTrailStep(int32_t) {}
    // A graphic name or a chip to draw.
    bool ShowsGraphic() const { return !graphicName.empty() || chipIndex != -1; }
    // Others may stand in it: no graphic or passing through, on a cell
    // the map lets one stand on.
    bool IsOverlappable();
    // On a looping map, a character that has arrived past an edge comes
    // in on the other side.
    void WrapArrivedOnLoopingMap();

    // ---- Move routes ----
    // Gives the character a forced route; the route it interrupts is put
    // aside (once: a forced route given over another replaces it) and
    // comes back when the forced one ends.
    void SetMoveRoute(const MoveRoute& given);
    // One frame of the current route: the forced route, or the hero's own.
    void RunMoveRoute();

    // ---- Save record ----
    // Appends the character's saved fields in the newest layout.
    bool WriteSave(SaveBuffer& out) const;
    // Reads one record of the stream's version into this character. False
    // (with Overrun set) when the record runs past the data or a count
    // cannot be met; the fields read before stay set.
    bool ReadSave(SaveBuffer& in);

    // The real position the character rests at.
    int32_t RestX() const;
    int32_t RestY() const;

    std::string graphicName;
    int32_t id = -2;
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t realX = 0;
    int32_t realY = 0;
    int32_t chipIndex = -1;
    int16_t opacity = 255;
    int16_t blendMode = 0;
    int16_t direction = 2;
    int16_t pattern = 1;
    int16_t pagePattern = 1;
    int16_t pageDirection = 2;
    int16_t chipKind = 0;
    uint8_t forcedRouteActive = 0;
    uint8_t passThrough = 0;
    uint8_t isHero = 0;
    uint8_t eightDirectionFacing = 0;
    int16_t moveType = 0;
    int16_t speed = 3;
    int16_t animationSpeed = 2;
    int16_t frequency = 6;
    int16_t animationStep = 0;
    int16_t cycleBasePattern = 1;
    int32_t stopCounter = 0;
    int32_t jumpCounter = 0;
    int32_t jumpPeak = 0;
    int32_t waitCounter = 0;
    int32_t savedDirection = 0;
    MoveRoute route;
    MoveRoute savedRoute;
    int16_t routeIndex = 0;
    int16_t savedRouteIndex = 0;
    uint8_t walkAnimation = 1;
    uint8_t stepAnimation = 0;
    uint8_t directionFix = 0;
    uint8_t aboveOthers = 0;
    uint8_t turnedForEvent = 0;
    int32_t stepSize = 1;
    uint8_t tallCollision = 0;
    uint8_t slideAllowed = 0;
    uint8_t slideNow = 0;
    int16_t loadedShadowNumber = -1;
    uint8_t erased = 0;
    uint8_t isFollower = 0;
    uint8_t trailChanged = 0;
    uint8_t moving = 0;
    uint8_t movingOneFrameAgo = 0;
    int32_t heightOffset = 0;
    std::vector<int32_t> extraList;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t flashColour = 0;
    int32_t flashTotal = 1;
    int32_t flashRemaining = 0;
    int32_t shakeAmplitudeX = 0;
    int32_t shakeAmplitudeY = 0;
    int32_t shakeCount = 0;
    int32_t shakeHalfPeriod = 1;
    int32_t shakePhase = 0;
    int32_t shakeOffsetX = 0;
    int32_t shakeOffsetY = 0;
    int32_t blinkColour = 0;
    int32_t blinkPeriod = 0;
    int32_t blinkCounter = 0;
    int32_t blinkMode = 0;
    int32_t lastStepDirection = 0;
    uint8_t movingTwoFramesAgo = 0;
    // Byte 0 the shadow graphic number (255 none), 1 and 2 the collision
    // extents.
    std::vector<uint8_t> shadowOptionBytes = std::vector<uint8_t>(1, 0);
    std::vector<int32_t> trail;
    int32_t opacityChangeEnd = 0;
    int32_t opacityChangeStart = 0;
    int32_t opacityChangeRemaining = 0;
    int32_t opacityChangeTotal = 0;
    std::vector<std::string> overlayNames;
    int32_t fixedCell = 0;
    int32_t overlaysChanged = 0;
    uint8_t masked = 0;
    // Borrowed: set by the sprite drawing this character each frame.
    CharacterSprite* sprite = nullptr;
    int32_t pixelOffsetX = 0;
    int32_t pixelOffsetY = 0;
    int32_t movedByPixels = 0;
    int32_t crossedCell = 0;
    int32_t pixelMoveSumX = 0;
    int32_t pixelMoveSumY = 0;
    int32_t pixelsMovedX = 0;
    int32_t pixelsMovedY = 0;
    std::array<int32_t, 4> pixelsMovedHistory{};
    std::vector<int32_t> heroPixelTrailX;
    std::vector<int32_t> heroPixelTrailY;
    uint8_t pixelTrailChanged = 0;
    double animationCounter = 0.0;

protected:
    // How a movement of a route or of an autonomous move makes its single
    // steps: map events' own routes step through their touch-checking
    // family, everything else through the plain steps.
    using Stepper = void (*)(Game_Character&, int32_t direction, bool turnIfBlocked);
    static void PlainStep(Game_Character& c, int32_t direction, bool turnIfBlocked);
    void MoveRandomWith(Stepper step);
    void StepTowardWith(int32_t goalX, int32_t goalY, Stepper step);
    void MoveForwardWith(Stepper step);
    // The runner of both route kinds; `pageRoute` picks the event page's
    // start condition, step family and self-variable rule.
    void RunRoute(bool pageRoute, Stepper step);

private:
    // One orthogonal step in d with the pixel-offset rules of its side.
    void StepOrthogonal(int32_t d, bool turnIfBlocked);
    void StepDiagonal(int32_t d, bool turnIfBlocked);
    int32_t DiagonalFacing(int32_t d) const;
    void AfterStepDown();
    void AfterStepRight();
    bool CanStepOnce(int32_t x, int32_t y, int32_t direction, int32_t s);
};

// Nearest difference a - b on an axis of `size` cells that wraps when
// `loops`; on a straight axis a - b.
int32_t WrappedDifference(int32_t a, int32_t b, int32_t size, bool loops);
