#pragma once
// The map's and the hero's blocks of a save, written from the format's
// tables for a given save version (the fields each version holds), apart
// from the runtime's writers so a fault in one shows against the other.
#include <cstdint>
#include <string>
#include <vector>

#include "data/move_route.h"

namespace gamekit {

// One character record's fields, named as the runtime's members.
struct SaveCharacter {
    int32_t id = -2;
    int32_t cellX = 0, cellY = 0, heightOffset = 0;
    uint8_t erased = 0;
    int32_t chipIndex = -1;
    std::string graphicName;
    int16_t opacity = 255, blendMode = 0, direction = 2, pattern = 1;
    uint8_t forcedRouteActive = 0, passThrough = 0;
    MoveRoute route, savedRoute;
    int16_t moveType = 0, speed = 3, frequency = 6, animationSpeed = 2, routeIndex = 0, savedRouteIndex = 0;
    uint8_t directionFix = 0, aboveOthers = 0, turnedForEvent = 0;
    std::vector<int32_t> extraList;
    uint8_t walkAnimation = 1, stepAnimation = 0;
    int32_t blinkColour = 0, blinkPeriod = 0, blinkCounter = 0, blinkMode = 0;
    int32_t stepSize = 1;
    int32_t opacityChangeEnd = 0, opacityChangeTotal = 0, opacityChangeRemaining = 0;
    std::vector<std::string> overlayNames;
    int32_t fixedCell = 0;
    uint8_t masked = 0;
    int32_t pixelOffsetX = 0, pixelOffsetY = 0;
};

struct SaveHero {
    SaveCharacter hero;
    std::vector<SaveCharacter> followers;
    uint8_t inStepFlag = 0, trailChanged = 0;
    std::vector<int32_t> trail;
    // (x, y) per entry.
    std::vector<std::pair<int32_t, int32_t>> pixelTrail;
};

struct SaveMap {
    int32_t mapId = 1;
    int32_t displayX = 0, displayY = 0;
    int32_t width = 1, height = 1;
    // layers[l][x * height + y]; empty: the single -1 (re-read the file).
    std::vector<std::vector<int32_t>> layers;
    std::string tilesetImageName;
    // As many names as the version stores (31, 15 or 7); missing ones
    // are written empty.
    std::vector<std::string> autotileImageNames;
    std::vector<int32_t> tileFlags;
    std::vector<SaveCharacter> events;
    // Target centre x, start centre x, target centre y, start centre y,
    // target zoom, start zoom, duration, remaining, centre x, centre y,
    // zoom.
    std::vector<int32_t> zoom = {0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 100};
    std::vector<int32_t> spareList;
};

// Names in the code page unless utf8.
std::vector<uint8_t> SaveCharacterRecord(const SaveCharacter& c, int16_t version, bool utf8, int codePage);
std::vector<uint8_t> SaveHeroBlock(const SaveHero& hero, int16_t version, bool utf8, int codePage);
std::vector<uint8_t> SaveMapBlock(const SaveMap& map, int16_t version, bool utf8, int codePage);
// A move route in its save form.
std::vector<uint8_t> SaveMoveRoute(const MoveRoute& route);

} // namespace gamekit
