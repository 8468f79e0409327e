#pragma once
// The current map at run time: the loaded map file and its tileset, the
// map's events, the parallel common events, the view with its scroll, the
// screen shake and the map zoom.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "data/map_data.h"
#include "interpreter/parallel_common_event_runner.h"
#include "data/tile_set.h"
#include "map/game_event.h"

class SaveBuffer;

// The map animation counter wraps here.
constexpr int32_t MAP_ANIMATION_PERIOD = 2400000;

class Game_Map {
public:
    Game_Map();

    void Clear();
    // Enters map `id`. A map that cannot be read ends the game
    // (EndGameOnMapFailure) and leaves this object as it was.
    void Setup(int32_t id);
    // Starts the map's music and background sound.
    void AutoplayAudio();
    void RefreshEvents();
    void Update();
    void UpdateShake();
    void StartScroll(int32_t dx, int32_t dy, int32_t speed);
    // Takes the chip layers, with their size, of map `id` from its file; a
    // file that cannot be read ends the game (EndGameOnMapFailure).
    void ReloadLayers(int32_t id);

    // ---- Save block ----
    // mapSaveOption 1 stores no layers: the load reads them from the file.
    bool WriteSave(SaveBuffer& out, int32_t mapSaveOption) const;
    // Reads the block of the stream's version. setUp: the map is entered
    // first and the block is put over it, with the warning about lost
    // events and the layer-reload flag; without it only this object
    // changes (a save slot's map, after Clear). False, with Overrun set,
    // when the block runs past the data or a count cannot be met.
    bool ReadSave(SaveBuffer& in, bool setUp);
    int32_t GetWidth() const { return data.Header.Width; }
    int32_t GetHeight() const { return data.Header.Height; }

    // ---- Tile queries (cells) ----
    int32_t GetTileId(int32_t x, int32_t y, int32_t layer) const;
    bool IsPassable(int32_t x, int32_t y, int32_t direction, int32_t stepSize) const;
    bool IsTilePassable(int32_t x, int32_t y) const;
    bool IsCounter(int32_t x, int32_t y) const;
    uint8_t GetTerrainTag(int32_t x, int32_t y) const;
    // False when a map event that others collide with (an active page, not
    // erased, not passing through) stands on cell (x, y). A first form
    // until the events' own collision rules are built.
    bool IsTileFreeOfEvents(int32_t x, int32_t y) const;

    // The event with this id, or null.
    Game_Event* FindEvent(int32_t id);
    // The map record of the event with this id, or null.
    MapEvent* FindEventRecord(int32_t id);

    TileSet tileset;
    MapData data;
    int32_t mapId = -1;
    // Quarter pixels.
    int32_t displayX = 0;
    int32_t displayY = 0;
    int32_t scrollDirectionX = 0;
    int32_t scrollDirectionY = 0;
    int32_t scrollRemainingX = 0;
    int32_t scrollRemainingY = 0;
    int32_t scrollSpeedX = 4;
    int32_t scrollSpeedY = 4;
    std::string tilesetImageName;
    std::array<std::string, 31> autotileImageNames;
    std::vector<uint8_t> tileTags = std::vector<uint8_t>(32, 0);
    std::vector<int32_t> tileFlags = std::vector<int32_t>(32, 0);
    // The tileset's flags as loaded: the tile-flag command restores from it.
    std::vector<int32_t> loadedTileFlags = std::vector<int32_t>(32, 0);
    // A deque: an event never moves while the list grows, so a running
    // interpreter's event stays where it is.
    std::deque<Game_Event> events;
    std::vector<ParallelCommonEventRunner> parallelCommonEvents;
    int32_t animationCounter = 0;
    uint8_t loopX = 0;
    uint8_t loopY = 0;
    // Pixels.
    int32_t shakeOffsetX = 0;
    int32_t shakeOffsetY = 0;
    // Screen shake: 0 vertical, 1 horizontal. The value counts 1/2048 tile.
    struct Shake {
        int32_t power = 0;
        int32_t speed = 0;
        int32_t duration = 0;
        int32_t value = 0;
        int32_t direction = 1;
    };
    std::array<Shake, 2> shakes{};
    std::vector<int32_t> spareList;
    int32_t zoomTargetCentreX = 0;
    int32_t zoomStartCentreX = 0;
    int32_t zoomTargetCentreY = 0;
    int32_t zoomStartCentreY = 0;
    int32_t zoomTarget = 100;
    int32_t zoomStart = 100;
    int32_t zoomDuration = 0;
    int32_t zoomRemaining = 0;
    int32_t zoomCentreX = 0;
    int32_t zoomCentreY = 0;
    int32_t zoom = 100;
    std::map<std::string, int32_t> eventNameIndex;
    uint8_t tilemapCacheRedraw = 0;

private:
    // Empties what this object holds; Clear also resets the shared flags.
    void ClearOwnState();
    // Counts the times this map's event list was built or emptied, so an
    // update loop notices a set-up made under it.
    uint64_t eventListGeneration_ = 0;
    // The id at the topmost non-empty layer at or below `layer`.
    int32_t TopmostTileId(int32_t x, int32_t y, int32_t& layer) const;
    void TakeTileset(int32_t number);
};

// Panorama and fog setting texts: leading decimal digits (0 when there are
// none), and line k (0-based) of a text.
int32_t LeadingNumber(const std::string& s);
std::string TextLine(const std::string& s, int k);

// Set by script activity; the map re-evaluates its event pages.
extern uint8_t& EventRefreshPending;

extern Game_Map& GameMap;

// Test play's reload: the common events, databases and tilesets from the
// files, then the current map entered afresh at the same view.
void ReloadGameData();

// A map the game cannot go on without failed to load: the scene ends and
// the program exits with status 1.
void EndGameOnMapFailure();
// Whether the game ended through EndGameOnMapFailure since the last call.
bool TakeMapFailureExit();
