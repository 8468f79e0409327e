/*
 * Holds the current map: Setup reads a map's file and settings, builds one Game_Event per record
 * and the parallel common event runners, and Update then advances the view's scroll, the screen
 * shake, the zoom and every event once per frame. The tile queries work in cells, two per tile on
 * each axis, and read the top of the three chip layers through the tileset's flags. A set-up made
 * while events update is noticed through eventListGeneration_, and a pending refresh flag set
 * elsewhere is handled at the start of the next Update.
 */
#include "map/game_map.h"

#include "interpreter/precompile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "sound/sound_manager.h"
#include "platform/log.h"

namespace {

// A chip at or above this is an autotile: id = chip / 100000 - 1, so 300000 gives 2; any other
// chip c gives id c + 32.
constexpr int32_t AUTOTILE_BASE = 100000;
// Tile flag bits: the low four close sides (SideBit), or quarters when FLAG_QUARTERS is set;
// FLAG_LOOK_BELOW and FLAG_ABOVE make a query go on to the layer below.
constexpr int32_t FLAG_SIDES = 0x0F;
constexpr int32_t FLAG_ABOVE = 0x10;
constexpr int32_t FLAG_QUARTERS = 0x20;
constexpr int32_t FLAG_COUNTER = 0x80;
constexpr int32_t FLAG_LOOK_BELOW = 0x200;
// A shake duration above this is never counted down, so the shake runs until replaced.
constexpr int32_t ENDLESS_SHAKE = 99999;
// Database type holding one row per map id; items used here are 0 file name, 3 loop, 4 panorama
// number, 7 panorama text, and the sound items of AutoplayAudio.
constexpr int32_t MAP_SETTINGS_TYPE = 0;

// The side a direction closes, by direction 0-10: never computed as a
// shift, so no direction can shift by a negative amount.
constexpr std::array<int32_t, 11> SIDE_BITS{0, 0, 0x01, 0x01, 0x02, 0x02, 0x04, 0x04, 0x08, 0x08, 0};

// Directions outside 0-10 close no side; for example 6 gives 0x04 and 4 gives 0x02.
int32_t SideBit(int32_t d) { return d >= 0 && d <= 10 ? SIDE_BITS[static_cast<size_t>(d)] : 0; }

// The quarter of its tile a cell is: 0x08 top-left, 0x04 top-right,
// 0x02 bottom-left, 0x01 bottom-right.
int32_t QuarterBit(int32_t x, int32_t y)
{
    // For example cell (3, 4) has an odd x and even y, so it is the top-right quarter, 0x04.
    const bool right = (x & 1) != 0, bottom = (y & 1) != 0;
    if (bottom) return right ? 0x01 : 0x02;
    return right ? 0x04 : 0x08;
}

// Mathematical modulo; 0 for an empty axis.
int32_t Wrap(int64_t v, int64_t size)
{
    // For example v = -1, size 10: the remainder -1 becomes 9.
    if (size <= 0) return 0;
    const int64_t r = v % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

// Saturates 64-bit intermediate results rather than letting them wrap when narrowed.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Set by EndGameOnMapFailure and cleared by the first TakeMapFailureExit after it.
bool mapFailureEndedGame = false;

} // namespace

// Leading decimal digits; 0 when there are none.
int32_t LeadingNumber(const std::string& s)
{
    // A sign stops the scan, so "-5" gives 0; "12a" gives 12, and long digit runs stay at
    // INT32_MAX.
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(v);
}

// Line k (0-based) of `s`, the rest of the text for the last one. A line
// whose starting break is missing reads as empty: a panorama text of only
// a file name then gives speeds 0 rather than the digits of that name.
std::string TextLine(const std::string& s, int k)
{
    size_t start = 0;
    for (int i = 0; i < k; ++i) {
        const size_t br = s.find('\n', start);
        if (br == std::string::npos) return {};
        start = br + 1;
    }
    // The last line has no break after it and runs to the end of the text.
    const size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void EndGameOnMapFailure()
{
    Display.SceneState = -1;
    mapFailureEndedGame = true;
}

bool TakeMapFailureExit()
{
    // Returns the flag and clears it, so a second call gives false until the next failure.
    return std::exchange(mapFailureEndedGame, false);
}

// A map built for a save slot must not touch the running game's flags.
Game_Map::Game_Map() { ClearOwnState(); }

// Unlike the constructor, also drops a pending event refresh shared with the running game.
void Game_Map::Clear()
{
    ClearOwnState();
    EventRefreshPending = 0;
}

void Game_Map::ClearOwnState()
{
    mapId = -1;
    displayX = displayY = 0;
    zoomTargetCentreX = zoomStartCentreX = zoomTargetCentreY = zoomStartCentreY = 0;
    zoomCentreX = zoomCentreY = 0;
    zoomTarget = zoomStart = zoom = 100;
    zoomDuration = zoomRemaining = 0;
    animationCounter = 0;
    shakes = {};
    shakeOffsetX = shakeOffsetY = 0;
    // Raised before the events go, so an Update loop running over them stops.
    ++eventListGeneration_;
    events.clear();
    parallelCommonEvents.clear();
    spareList.clear();
}

void Game_Map::TakeTileset(int32_t number)
{
    // An out-of-range number is logged and the default TileSet taken, so the copies below always
    // come from some tileset.
    if (number < 0 || static_cast<size_t>(number) >= TileSetList.size()) {
        platform::LogLine("Map " + std::to_string(mapId) + ": tileset " + std::to_string(number) +
                          " does not exist; the default tileset is used");
        tileset = TileSet();
    } else {
        tileset = TileSetList[static_cast<size_t>(number)];
    }
    // Files[0] is the tileset image and Files[1..] the autotile images; tileFlags is the working
    // copy that commands may change.
    tilesetImageName = tileset.Files[0];
    for (size_t i = 0; i < autotileImageNames.size(); ++i) autotileImageNames[i] = tileset.Files[i + 1];
    tileFlags = tileset.TileFlags;
    loadedTileFlags = tileset.TileFlags;
    tileTags = tileset.Tags;
}

void Game_Map::Setup(int32_t id)
{
    const std::string fileName = SystemDatabase.GetString(MAP_SETTINGS_TYPE, id, 0);
    MapData loaded;
    if (!loaded.Load(fileName)) {
        EndGameOnMapFailure();
        return;
    }
    // The map id and data change only once the file has loaded.
    mapId = id;
    data = std::move(loaded);
    TakeTileset(data.Header.TilesetNumber);

    displayX = displayY = 0;
    EventRefreshPending = 0;
    // The events are rebuilt in record order, the order ReadSave relies on when it matches saved
    // events by place.
    ++eventListGeneration_;
    events.clear();
    for (const MapEvent& record : data.Events) events.emplace_back(id, record);

    // Runners are built only when none exist, so a map change keeps the running ones;
    // ReloadGameData empties the list first to have them rebuilt.
    if (parallelCommonEvents.empty()) {
        for (size_t i = 0; i < CommonEventList.size(); ++i) {
            // The trigger's low four bits pick the kind; only kinds 2 and 3 get a runner, whose
            // common event number is its place in CommonEventList.
            const int kind = CommonEventList[i].Trigger & 0x0F;
            if (kind != 2 && kind != 3) continue;
            ParallelCommonEventRunner runner;
            runner.CommonEventNumber = static_cast<int32_t>(i);
            runner.TestCommonEventCondition();
            parallelCommonEvents.push_back(std::move(runner));
        }
    }

    scrollDirectionX = scrollDirectionY = 0;
    scrollRemainingX = scrollRemainingY = 0;
    scrollSpeedX = scrollSpeedY = 4;

    const int32_t items = SystemDatabase.GetItemCount(MAP_SETTINGS_TYPE);
    // The item count guards each item read; -2, values below -3, or -3 without item 7 leave the
    // panorama as it was.
    if (items >= 5) {
        const int32_t n = SystemDatabase.GetNumber(MAP_SETTINGS_TYPE, id, 4);
        if (n >= -1) {
            SystemState.panoramaNumber = n;
        } else if (n == -3 && items >= 8) {
            std::string s = SystemDatabase.GetString(MAP_SETTINGS_TYPE, id, 7);
            // Carriage returns are dropped so CRLF text splits on '\n'; lines are name, X scroll,
            // Y scroll and an extra value.
            std::erase(s, '\r');
            SystemState.panoramaName = TextLine(s, 0);
            SystemState.panoramaScrollX = LeadingNumber(TextLine(s, 1));
            SystemState.panoramaScrollY = LeadingNumber(TextLine(s, 2));
            SystemState.panoramaExtra = LeadingNumber(TextLine(s, 3));
            Display.PanoramaChanged = 1;
            // No name means no panorama: the change flag is withdrawn and the number set to -1.
            if (SystemState.panoramaName.empty()) {
                Display.PanoramaChanged = 0;
                SystemState.panoramaNumber = -1;
            }
        }
    }

    // Loop setting 1 loops horizontally, 2 vertically, 3 both; any other value loops neither way.
    const int32_t loops = SystemDatabase.GetNumber(MAP_SETTINGS_TYPE, id, 3);
    loopX = (loops == 1 || loops == 3) ? 1 : 0;
    loopY = (loops == 2 || loops == 3) ? 1 : 0;

    eventNameIndex.clear();
    // With duplicate names the later record's id wins.
    for (const MapEvent& record : data.Events) eventNameIndex[record.Name] = record.Id;
}

void Game_Map::AutoplayAudio()
{
    // A setting of -3 plays by the name in item 5 + type, -1 or above plays that number, and other
    // values play nothing.
    constexpr int32_t BY_NAME = -3;
    constexpr int FADE_TIME = 5;
    const int32_t items = SystemDatabase.GetItemCount(MAP_SETTINGS_TYPE);
    for (int type : {SOUND_BGM, SOUND_BGS}) {
        const int32_t settingItem = 1 + type, nameItem = 5 + type;
        const int32_t b = SystemDatabase.GetNumber(MAP_SETTINGS_TYPE, mapId, settingItem);
        if (b == BY_NAME) {
            // The name item must exist, so the count must exceed its index.
            if (items > nameItem) {
                const int r = MainSoundManager.PlayByName(type, FADE_TIME, 0, 100, 100, 0,
                                                          SystemDatabase.GetString(MAP_SETTINGS_TYPE, mapId, nameItem));
                // A background sound the name has dealt with (the same one
                // adjusted in place) still goes on to Play, which silences
                // it, unless the wanted one is a by-name sound that a loaded
                // game has not restored yet.
                const bool done = r == PLAY_BY_NAME_DONE &&
                                  (type == SOUND_BGM || SystemState.currentBgsIndex == BY_NAME);
                if (!done) MainSoundManager.Play(type, r, FADE_TIME, 0, -1);
                (type == SOUND_BGM ? SoundShared.CurrentBgmBaseVolume : SoundShared.CurrentBgsBaseVolume) =
                    SoundShared.LastByNameVolume;
            }
        } else if (b >= -1) {
            MainSoundManager.Play(type, b, FADE_TIME, 0, -1);
        }
        // The map's music comes in at once, whatever fade Play set up.
        MainSoundManager.ApplyVolumeWithoutFade(type);
    }
}

void ReloadGameData()
{
    // Setup resets the view to 0, so it is saved here and put back at the end.
    const int32_t x = GameMap.displayX, y = GameMap.displayY;
    if (CommonEventList.empty()) CommonEventList.Resize(1);
    LoadCommonEvents("BasicData/CommonEvent.dat");
    RebuildCommonEventNameIndex();
    SystemState.panoramaNumber = -1;
    LoadDatabases(true);
    BuildDatabaseNameMaps();
    PrecompileCommonEvents(Variables);
    TileSetList.Load();
    // The lists may have grown or shrunk: their spare rows start afresh.
    StartSpareSoundRows();
    MainSoundManager.Reset();
    // Emptied so the Setup below rebuilds the runners from the reloaded common events.
    GameMap.parallelCommonEvents.clear();
    SystemState.mainInterpreter.Setup(true);
    for (Database* db : {&SystemDatabase, &UserDatabase, &ChangeableDatabase})
        db->SetLinks(&SystemDatabase, &UserDatabase, &ChangeableDatabase);
    GameMap.Setup(GameMap.mapId);
    GameMap.AutoplayAudio();
    GameMap.displayX = x;
    GameMap.displayY = y;
}

void Game_Map::RefreshEvents()
{
    // With no map entered nothing is refreshed, but the pending flag is still cleared.
    if (mapId >= 0) {
        Variables.mapOverride = mapId;
        for (Game_Event& event : events) event.Refresh();
        for (ParallelCommonEventRunner& runner : parallelCommonEvents) runner.TestCommonEventCondition();
    }
    EventRefreshPending = 0;
}

void Game_Map::Update()
{
    // The per-frame command count starts again each frame.
    CommandCounter = 0;
    if (EventRefreshPending) RefreshEvents();

    const int64_t t = TileSize;
    const int32_t zoomFactor = std::max(1, DrawScreenZoom);
    if (scrollRemainingX > 0) {
        // The step never exceeds what remains: with 10 left at speed 4 the steps are 4, 4, 2 and
        // the remainder then floors at 0.
        const int32_t step = std::clamp(scrollSpeedX, -scrollRemainingX, scrollRemainingX);
        // The map's full width in quarter pixels, the unit of displayX.
        const int64_t full = 4 * GetWidth() * t;
        if (scrollDirectionX == 4) {
            // Scrolling left wraps on a looping map and stops at 0 otherwise.
            displayX = loopX ? Wrap(full - step + displayX, full) : std::max(0, displayX - step);
        } else if (scrollDirectionX == 6) {
            int64_t x = int64_t{displayX} + step;
            // Without looping the right edge stops where the last column meets the screen's right
            // side at the current draw zoom.
            if (!loopX) x = std::max<int64_t>(0, std::min<int64_t>(x, (GetWidth() * t - DrawScreenWidth / zoomFactor) * 4));
            displayX = Clamp32(x);
        }
        scrollRemainingX = std::max(0, scrollRemainingX - scrollSpeedX);
    }
    if (scrollRemainingY > 0) {
        const int32_t step = std::clamp(scrollSpeedY, -scrollRemainingY, scrollRemainingY);
        const int64_t full = 4 * GetHeight() * t;
        if (scrollDirectionY == 8) {
            displayY = loopY ? Wrap(full - step + displayY, full) : std::max(0, displayY - step);
        } else if (scrollDirectionY == 2) {
            int64_t y = int64_t{displayY} + step;
            if (!loopY) y = std::max<int64_t>(0, std::min<int64_t>(y, (GetHeight() * t - DrawScreenHeight / zoomFactor) * 4));
            displayY = Clamp32(y);
        }
        scrollRemainingY = std::max(0, scrollRemainingY - scrollSpeedY);
    }

    UpdateShake();
    // The value counts 1/2048 tile, so a value of 1024 with 16-pixel tiles gives an 8-pixel
    // offset.
    shakeOffsetX = Clamp32(t * shakes[1].value / 2048);
    shakeOffsetY = Clamp32(t * shakes[0].value / 2048);

    if (zoomRemaining > 0) {
        zoomRemaining -= 1;
        // Once the zoom ends, its end becomes the start of the next one.
        if (zoomRemaining <= 0) zoomStart = zoomTarget;
        // A save may hold a duration of 0: the zoom then jumps to its target.
        const int64_t r = zoomRemaining, d = zoomDuration > 0 ? zoomDuration : 1;
        // Linear from start to target: duration 10, 4 frames left, 100 to 200 gives 200 - 4 * 100
        // / 10 = 160.
        const auto lerp = [&](int64_t target, int64_t start) { return Clamp32(target - r * (target - start) / d); };
        if (zoomDuration > 0) {
            zoomCentreX = lerp(zoomTargetCentreX, zoomStartCentreX);
            zoomCentreY = lerp(zoomTargetCentreY, zoomStartCentreY);
            zoom = lerp(zoomTarget, zoomStart);
        } else {
            zoomCentreX = zoomTargetCentreX;
            zoomCentreY = zoomTargetCentreY;
            zoom = zoomTarget;
        }
    } else {
        zoomCentreX = zoomTargetCentreX;
        zoomCentreY = zoomTargetCentreY;
        zoom = zoomTarget;
    }

    // A parallel page may set a map up under this loop: the new map's
    // events wait for the next frame.
    const uint64_t generation = eventListGeneration_;
    // The generation check ends the loop as soon as an event's script sets a map up or clears the
    // list.
    for (size_t i = 0; i < events.size() && generation == eventListGeneration_; ++i) events[i].Update();
    // Wraps at MAP_ANIMATION_PERIOD.
    animationCounter = (animationCounter + 1) % MAP_ANIMATION_PERIOD;
}

void Game_Map::UpdateShake()
{
    // Horizontal first, then vertical.
    for (Shake* s : {&shakes[1], &shakes[0]}) {
        // A shake with no time left and a value at rest is skipped.
        if (s->duration <= 0 && s->value == 0) continue;
        const int64_t frameStep = std::max(1, FrameStep);
        // For example power 5, speed 5, direction 1, FrameStep 1 gives 5 * 5 * 64 / 10 = 160 per
        // frame.
        const int64_t delta = int64_t{s->power} * s->speed * s->direction * 64 / frameStep / 10;
        const int64_t v = s->value;
        // On its last frame, or after it, the value keeps moving only while it keeps its sign, and
        // drops to 0 when it would cross zero, so the screen settles centred.
        if (s->duration > 1 || v * (v + delta) > 0) {
            s->value = Clamp32(v + delta);
        } else {
            s->value = 0;
        }
        // The value reverses at plus or minus power * 128; power 5 turns at 640.
        const int64_t limit = int64_t{s->power} * 128;
        if (s->value > limit) s->direction = -1;
        if (s->value < -limit) s->direction = 1;
        if (s->duration >= 1 && s->duration <= ENDLESS_SHAKE) s->duration -= 1;
    }
}

void Game_Map::StartScroll(int32_t dx, int32_t dy, int32_t speed)
{
    // A zero distance still sets a direction, but with nothing remaining no scroll happens.
    scrollDirectionX = dx > 0 ? 6 : 4;
    scrollDirectionY = dy > 0 ? 2 : 8;
    const int64_t ax = std::abs(int64_t{dx}), ay = std::abs(int64_t{dy});
    scrollRemainingX = Clamp32(ax);
    scrollRemainingY = Clamp32(ay);
    const double length = std::sqrt(static_cast<double>(ax) * ax + static_cast<double>(ay) * ay);
    const int64_t twoT = 2 * std::max(1, TileSize);
    const auto base = [&](int64_t a) -> double {
        if (speed == 8) return static_cast<double>(std::min<int64_t>(2000000000 / twoT, a) * twoT);
        // Below 8 the rate is 2^(speed + 1) and above it 2^speed; speed 8 scales the axis distance
        // by two tiles instead.
        const double rate = speed < 8 ? std::pow(2.0, speed + 1) : std::pow(2.0, speed);
        return std::trunc(std::min(rate, 2e9));
    };
    const auto axisSpeed = [&](int64_t a) -> int32_t {
        // No distance at all: both axes move 1 (and never divide 0 by 0).
        if (length <= 0.0) return 1;
        // Each axis gets its share of the rate, so both arrive together: dx 30, dy 40, speed 3
        // gives rate 16, X 9 and Y 12.
        const double v = std::trunc(base(a) * static_cast<double>(a) / length);
        return static_cast<int32_t>(std::clamp(v, 1.0, 2e9));
    };
    scrollSpeedX = axisSpeed(ax);
    scrollSpeedY = axisSpeed(ay);
}

// ---- Tile queries ----

int32_t Game_Map::GetTileId(int32_t x, int32_t y, int32_t layer) const
{
    // An unknown layer or an empty one gives -1.
    if (layer < 0 || static_cast<size_t>(layer) >= data.Layers.size()) return -1;
    const MapLayer& chips = data.Layers[static_cast<size_t>(layer)];
    const int64_t w = chips.Width(), h = chips.Height();
    if (w <= 0 || h <= 0) return -1;
    // Cells wrap over twice the layer size and halve to a chip, so x = -1 on a 10-wide layer reads
    // column 9.
    const int32_t cx = Wrap(x, 2 * w), cy = Wrap(y, 2 * h);
    const int32_t v = chips[static_cast<size_t>(cx / 2)][static_cast<size_t>(cy / 2)];
    if (v >= AUTOTILE_BASE) return v / AUTOTILE_BASE - 1;
    // A negative chip gives a negative id, which every caller refuses.
    return v < INT32_MIN + 32 ? -1 : v + 32;
}

int32_t Game_Map::TopmostTileId(int32_t x, int32_t y, int32_t& layer) const
{
    // On return `layer` names the layer the id came from; id 0 counts as empty.
    int32_t id = GetTileId(x, y, layer);
    while (id == 0 && layer > 0) {
        --layer;
        id = GetTileId(x, y, layer);
    }
    return id;
}

namespace {

// The flags of a tile id; false for an id outside the table.
bool FlagsOf(const std::vector<int32_t>& flags, int32_t id, int32_t& f)
{
    if (id < 0 || static_cast<size_t>(id) >= flags.size()) return false;
    f = flags[static_cast<size_t>(id)];
    return true;
}

} // namespace

bool Game_Map::IsPassable(int32_t x, int32_t y, int32_t d, int32_t s) const
{
    // The walker spans columns x and x + 1 and stands on row y + 1; off a non-looping map it is
    // refused.
    const int64_t w2 = 2 * int64_t{GetWidth()}, h2 = 2 * int64_t{GetHeight()};
    if (!loopX && (x < 0 || x >= w2 - 1)) return false;
    if (!loopY && (int64_t{y} + 1 < 0 || int64_t{y} + 1 >= h2)) return false;
    const int32_t r = static_cast<int32_t>(int64_t{y} + 1);
    const bool xOdd = (x & 1) != 0;
    const int32_t side = SideBit(d);
    for (int column = 0; column < 2; ++column) {
        const int32_t c = static_cast<int32_t>(int64_t{x} + column);
        const bool first = column == 0;
        int32_t layer = 2;
        for (;;) {
            int32_t f = 0;
            // An id outside the flag table, including -1, blocks.
            if (!FlagsOf(tileFlags, TopmostTileId(c, r, layer), f)) return false;
            if (f & FLAG_QUARTERS) {
                // Quarter tiles block a step of size 2 on any side bit, and every step on the bit
                // of the quarter cell (c, r) lies in.
                if (s == 2 && (f & FLAG_SIDES)) return false;
                if (f & QuarterBit(c, r)) return false;
            } else {
                if (d == 6 && first && (f & 0x04) && xOdd) return false;
                if (d == 4 && !first && (f & 0x02) && xOdd) return false;
                if ((f & side) && s == 1) {
                    if ((d == 6 || d == 4) && first && !xOdd) return false;
                    if (d == 2 && (y & 1) == 0) return false;
                    if (d == 8 && (y & 1) != 0) return false;
                } else if (s == 2 && (f & side)) {
                    return false;
                }
                // A tile closed on all four sides blocks whatever the direction.
                if ((f & FLAG_SIDES) == FLAG_SIDES) return false;
            }
            // Only a look-below tile lets the lower layer decide as well.
            if (!(f & FLAG_LOOK_BELOW) || layer == 0) break;
            --layer;
        }
    }
    return true;
}

bool Game_Map::IsTilePassable(int32_t x, int32_t y) const
{
    if (!loopX && (x < 0 || x >= 2 * int64_t{GetWidth()})) return false;
    if (!loopY && (y < 0 || y >= 2 * int64_t{GetHeight()})) return false;
    int32_t layer = 2;
    for (;;) {
        int32_t f = 0;
        if (!FlagsOf(tileFlags, TopmostTileId(x, y, layer), f)) return false;
        if ((f & FLAG_SIDES) == FLAG_SIDES) return false;
        // Look-below tiles and non-quarter tiles drawn above defer to the layer below; deferring
        // past layer 0 passes.
        if ((f & FLAG_LOOK_BELOW) || (!(f & FLAG_QUARTERS) && (f & FLAG_ABOVE))) {
            if (layer == 0) return true;
            --layer;
            continue;
        }
        if (f & FLAG_QUARTERS) return (f & QuarterBit(x, y)) == 0;
        return true;
    }
}

bool Game_Map::IsCounter(int32_t x, int32_t y) const
{
    if (mapId == -1) return false;
    const auto counterAt = [&](int32_t cx, int32_t cy, int32_t layer, bool& valid) {
        int32_t f = 0;
        valid = FlagsOf(tileFlags, GetTileId(cx, cy, layer), f);
        return valid && (f & FLAG_COUNTER) != 0;
    };
    // In full-tile movement only the cell itself counts; otherwise a 3 by 2 block of cells around
    // it at one layer, every one of them a known tile and any of them a counter.
    const bool fullTile = BasicGameData.MoveUnit() == 1;
    for (int32_t layer = 2; layer >= 0; --layer) {
        bool valid = false;
        if (fullTile) {
            if (counterAt(x, y, layer, valid)) return true;
            continue;
        }
        bool allValid = true, any = false;
        for (int32_t dy = 0; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const bool counter = counterAt(static_cast<int32_t>(int64_t{x} + dx), static_cast<int32_t>(int64_t{y} + dy),
                                               layer, valid);
                allValid = allValid && valid;
                any = any || counter;
            }
        }
        if (allValid && any) return true;
    }
    return false;
}

uint8_t Game_Map::GetTerrainTag(int32_t x, int32_t y) const
{
    if (mapId == -1) return 0;
    const auto tagOf = [&](int32_t id) -> uint8_t {
        return id >= 0 && static_cast<size_t>(id) < tileTags.size() ? tileTags[static_cast<size_t>(id)] : 0;
    };
    // Tags are read at the feet row y + 1 over columns x and x + 1, from the top layer with any
    // non-zero tag, taking the larger.
    const int32_t feetY = static_cast<int32_t>(int64_t{y} + 1);
    for (int32_t layer = 2; layer >= 0; --layer) {
        const uint8_t a = tagOf(GetTileId(x, feetY, layer));
        const uint8_t b = tagOf(GetTileId(static_cast<int32_t>(int64_t{x} + 1), feetY, layer));
        if (a != 0 || b != 0) return std::max(a, b);
    }
    return 0;
}

bool Game_Map::IsTileFreeOfEvents(int32_t x, int32_t y) const
{
    for (const Game_Event& e : events) {
        if (e.pageIndex < 0 || e.erased || e.passThrough) continue;
        // An event covers the 2 by 2 cells from its own cell to the right and down.
        const int64_t dx = int64_t{x} - e.cellX, dy = int64_t{y} - e.cellY;
        if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1) return false;
    }
    return true;
}

Game_Event* Game_Map::FindEvent(int32_t id)
{
    // The first event with the id, by a linear search.
    for (auto& event : events)
        if (event.id == id) return &event;
    return nullptr;
}

MapEvent* Game_Map::FindEventRecord(int32_t id)
{
    // The index must also fall inside the record list before it is used.
    const int32_t index = data.FindEventIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= data.Events.size()) return nullptr;
    return &data.Events[static_cast<size_t>(index)];
}
