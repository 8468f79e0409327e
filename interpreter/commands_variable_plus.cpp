// The extended variable operation (124): a value of the running game that
// no reference number reaches (a character, a map position, sound, mouse,
// memory, a picture), combined into a variable by an assignment operator.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/data_source.h"
#include "files/encoding.h"
#include "interpreter/commands_variable.h"
#include "interpreter/game_interpreter.h"
#include "map/character_sprite.h"
#include "map/game_event.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "map/tilemap.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "data/database.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "platform/process.h"
#include "sound/midi_player.h"
#include "sound/sound_manager.h"

namespace {

// Bits of the flag word in the command's third argument; bits 8..11 of the same word hold the
// assignment operator, bits 12..15 the source and, for a map position, bits 16..23 the value
// number.
constexpr int32_t PLUS_LIMIT_999999 = 0x1;
constexpr int32_t PLUS_INDIRECT_TARGET = 0x10;
constexpr int32_t PLUS_CELLS = 0x20;
constexpr int32_t LIMIT_999999 = 999999;
// An assignment operator above this makes CommandVariableOperationPlus return without writing,
// after the old and source values have already been read.
constexpr int32_t LAST_ASSIGNMENT = 8;

// Values of bits 12..15 of the flag word; any other value ends the command before anything is read
// or written.
enum Source { CHARACTER = 1, MAP_POSITION = 2, OTHER_VALUES = 3, PICTURE = 4 };

// Games saved before this version knew no per-page trigger of "none", no
// position report and the old tile numbering.
constexpr int32_t VERSION_230 = 230;
constexpr int32_t VERSION_202 = 202;

// A remainder in 0 .. size - 1; size must be above 0.
int64_t Wrap(int64_t v, int64_t size) { return ((v % size) + size) % size; }

// In older data, ids 16..31 read as -1 and ids from 32 move down by 16, so 40 becomes 24 and 20
// becomes -1, while ids below 16 stay. Data of version 230 or later with the compatibility switch
// set keeps every id.
int32_t TranslateOldTileId(int32_t id)
{
    if (BasicGameData.DataVersion() >= VERSION_230 && BasicGameData.CompatibilitySwitch()) return id;
    if (id >= 16 && id <= 31) return -1;
    return id >= 32 ? id - 16 : id;
}

// Covers this frame and the two before it, so a one-frame stop between steps still counts as
// moving.
bool IsMovingRecently(const Game_Character& c) { return c.moving || c.movingOneFrameAgo || c.movingTwoFramesAgo; }

// True when any entry of the pixel-move history is non-zero; an empty history gives false.
bool HasPixelMoves(const Game_Character& c)
{
    return std::any_of(c.pixelsMovedHistory.begin(), c.pixelsMovedHistory.end(), [](int32_t v) { return v != 0; });
}

// The page of a map event, or null for the hero, followers and events
// without an active page.
const EventPage* ActivePage(Game_Character& c)
{
    if (c.isHero || c.isFollower) return nullptr;
    auto* event = dynamic_cast<Game_Event*>(&c);
    // A negative page index means no active page, and the page member is not handed out then.
    if (!event || event->pageIndex < 0) return nullptr;
    return &event->page;
}

// True only for map events: the hero and followers give false, although ActivePage also returns
// null for them.
bool IsMapEventWithoutPage(Game_Character& c)
{
    return !c.isHero && !c.isFollower && ActivePage(c) == nullptr;
}

// Value number n of a character; numbers outside 0..22 read 0. Positions are held in cells, two
// per tile on each axis, so tile X is cellX / 2 wrapped into 0..width-1: with width 20, a cellX of
// -2 gives Wrap(-1 + 20, 20) = 19.
int32_t CharacterValue(Game_Character& c, int32_t n)
{
    const int64_t w = GameMap.GetWidth(), h = GameMap.GetHeight();
    // A map of zero width or height would make Wrap divide by zero, so every position value reads
    // 0 then.
    const bool noMap = w <= 0 || h <= 0;
    // TileSize and the zoom are kept at least 1 because both are used as divisors below.
    const int64_t tile = std::max(1, TileSize);
    const int zoom = std::max(1, DrawScreenZoom);
    switch (n) {
    case 0: return noMap ? 0 : static_cast<int32_t>(Wrap(c.cellX / 2 + w, w));
    case 1: return noMap ? 0 : static_cast<int32_t>(Wrap(c.cellY / 2 + h, h));
    // Cell coordinates wrap over twice the tile count; adding 2 * w first brings a cell just left
    // of the map inside, so -1 with w 20 gives 39.
    case 2: return noMap ? 0 : static_cast<int32_t>(Wrap(int64_t{c.cellX} + 2 * w, 2 * w));
    case 3: return noMap ? 0 : static_cast<int32_t>(Wrap(int64_t{c.cellY} + 2 * h, 2 * h));
    case 4: return c.heightOffset;
    case 5: return c.direction;
    case 6: return noMap ? 0 : c.GetScreenX(GameMap.loopX != 0);
    case 7: return noMap ? 0 : c.GetScreenY(GameMap.loopY != 0);
    case 8: return c.shadowOptionBytes.empty() ? -1 : c.shadowOptionBytes[0];
    case 9: return GameMap.GetTerrainTag(c.cellX, c.cellY);
    case 10: return c.id;
    case 11: {
        if (noMap) return 0;
        // Remainders keep the dividend's sign, so a point just left of the
        // map still counts as near the screen's edge.
        const int64_t sx = c.GetScreenX(true) % (w * tile);
        const int64_t sy = c.GetScreenY(true) % (h * tile);
        // 1 when the point lies from one tile left and above the drawn area to one tile right and
        // two tiles below it; with a 16-pixel tile and a 320-wide screen at zoom 1, sx may run
        // from -15 to 335.
        return -tile < sx && sx < DrawScreenWidth / zoom + tile && -tile < sy && sy < DrawScreenHeight / zoom + 2 * tile;
    }
    case 12: {
        if (c.isHero || c.isFollower) return 0;
        auto* event = dynamic_cast<Game_Event*>(&c);
        // Page number counted from 1, so an event with page index -1 reads 0; anything that is not
        // a map event also reads 0.
        return event ? event->pageIndex + 1 : 0;
    }
    case 13: {
        if (c.isHero || c.isFollower) return 0;
        if (const EventPage* page = ActivePage(c)) return page->Trigger;
        return BasicGameData.DataVersion() >= VERSION_230 ? -1 : 0;
    }
    case 14:
    case 15: {
        const EventPage* page = ActivePage(c);
        if (!page || page->GraphicOptions.size() < 3) return 0;
        // Values 14 and 15 read the page's graphic options at indices 1 and 2; a page with fewer
        // than three options reads 0.
        return page->GraphicOptions[static_cast<size_t>(n - 13)];
    }
    case 16: {
        if (IsMapEventWithoutPage(c)) return 0;
        // Chip kind 0 reads the stored pattern; kind 1 reads pattern + 1 while moving and 0 when
        // still; kind 2 adds the game's pattern count while moving, so pattern 1 with 3 patterns
        // reads 4.
        switch (c.chipKind) {
        case 0: return c.pattern;
        case 1: return IsMovingRecently(c) ? c.pattern + 1 : 0;
        case 2: return IsMovingRecently(c) ? c.pattern + BasicGameData.CharacterPatterns() : c.pattern;
        default: return 0;
        }
    }
    case 17:
        if (IsMapEventWithoutPage(c)) return 0;
        // The hero counts as moving through the three-frame trail, other characters through
        // IsMoving; both also count any pixel move in the history, and the bool becomes 1 or 0.
        if (c.isHero) return IsMovingRecently(c) || HasPixelMoves(c);
        return c.IsMoving() || HasPixelMoves(c);
    case 18: return c.sprite ? c.sprite->imageColumns : 0;
    // Reads 1 for a one-column image and 4 for any other column count; 0 without a sprite.
    case 19: return c.sprite ? (c.sprite->imageColumns == 1 ? 1 : 4) : 0;
    case 20: return c.sprite ? c.sprite->drawnCell : 0;
    case 21: return c.sprite ? c.pixelOffsetX : 0;
    case 22: return c.sprite ? c.pixelOffsetY : 0;
    default: return 0;
    }
}

// Negative ids and ids past the map's tag table read 0.
uint8_t TagOf(int32_t id)
{
    return id >= 0 && static_cast<size_t>(id) < GameMap.tileTags.size() ? GameMap.tileTags[static_cast<size_t>(id)] : 0;
}

// The first map event standing on the position and not fading out.
int32_t EventAt(int32_t x, int32_t y, bool cells)
{
    for (const Game_Event& e : GameMap.events) {
        if (e.fadeRemaining != -1) continue;
        // With tile coordinates the event's cell position is halved, so both cells of a tile match
        // the same tile.
        const int32_t ex = cells ? e.cellX : e.cellX / 2;
        const int32_t ey = cells ? e.cellY : e.cellY / 2;
        // The first match in list order wins, not the lowest id; -1 when no event stands there.
        if (ex == x && ey == y) return e.id;
    }
    return -1;
}

// In cells only the tile itself is tested; in tiles a tall hero also needs the cell above (cy - 1,
// widened so INT32_MIN does not overflow) to be passable.
bool TilesBlock(int32_t cx, int32_t cy, bool cells)
{
    if (cells) return !GameMap.IsTilePassable(cx, cy);
    if (!GameMap.IsPassable(cx, cy, 0, 0)) return true;
    return Hero.tallCollision && !GameMap.IsPassable(cx, static_cast<int32_t>(int64_t{cy} - 1), 0, 0);
}

// Gathers five bits of the tile's flag word into bits 0..4 of the result in a fixed order; an id
// outside the flag table reads -1.
int32_t PackedTileFlags(int32_t id)
{
    if (id < 0 || static_cast<size_t>(id) >= GameMap.tileFlags.size()) return -1;
    const int32_t f = GameMap.tileFlags[static_cast<size_t>(id)];
    return ((f & 0x10) ? 1 : 0) | ((f & 0x100) ? 2 : 0) | ((f & 0x200) ? 4 : 0) | ((f & 0x40) ? 8 : 0) |
           ((f & 0x80) ? 16 : 0);
}

// Value number n at the position; numbers outside 0..19 read 0. With tile coordinates, x and y are
// doubled into cells and clamped to 32 bits, while EventAt and QueryTile get the coordinates
// unchanged together with the cells flag.
int32_t MapPositionValue(int32_t x, int32_t y, bool cells, int32_t n)
{
    // Tile coordinates address the tile's top-left cell.
    const int32_t cx = cells ? x : static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} * 2, INT32_MIN, INT32_MAX));
    const int32_t cy = cells ? y : static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} * 2, INT32_MIN, INT32_MAX));
    switch (n) {
    case 0:
        // Cell reads in data of version 202 or older take the first non-zero tag from layer 2 down
        // to layer 0; every other read uses the map's terrain tag.
        if (cells && BasicGameData.DataVersion() <= VERSION_202) {
            for (int32_t layer = 2; layer >= 0; --layer)
                if (const uint8_t tag = TagOf(GameMap.GetTileId(cx, cy, layer))) return tag;
            return 0;
        }
        return GameMap.GetTerrainTag(cx, cy);
    case 1: return EventAt(x, y, cells);
    case 2: return TilesBlock(cx, cy, cells);
    // Value 3 also counts the cell as blocked when an event occupies it.
    case 3: return TilesBlock(cx, cy, cells) || !GameMap.IsTileFreeOfEvents(cx, cy);
    case 4:
        // Takes the topmost non-zero tile id from layer 2 down; layer 0 is returned even when its
        // id is 0.
        for (int32_t layer = 2; layer >= 0; --layer) {
            const int32_t id = GameMap.GetTileId(cx, cy, layer);
            if (id != 0 || layer == 0) return TranslateOldTileId(id);
        }
        return 0;
    case 5:
    case 6:
    case 7: return TranslateOldTileId(GameMap.GetTileId(cx, cy, n - 5));
    case 8:
    case 9:
    case 10: {
        const int32_t layer = n - 8;
        if (cells) return TagOf(GameMap.GetTileId(cx, cy, layer));
        // With tiles, the tag is the larger of the two cells in the row below the tile's top-left
        // cell (cy + 1), at cx and cx + 1.
        const int32_t below = static_cast<int32_t>(int64_t{cy} + 1);
        const uint8_t right = TagOf(GameMap.GetTileId(static_cast<int32_t>(int64_t{cx} + 1), below, layer));
        const uint8_t left = TagOf(GameMap.GetTileId(cx, below, layer));
        return std::max(right, left);
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
        int32_t layer = 2;
        int32_t id = GameMap.GetTileId(cx, cy, 2);
        // Walks down from layer 2 to the first layer whose id is in 1..31; the loop stops at layer
        // 0 whatever its id, so the range check below still rejects it. Without a scene tilemap
        // every one of these values reads -1.
        for (; layer > 0 && !(id >= 1 && id <= 31);) id = GameMap.GetTileId(cx, cy, --layer);
        if (!SceneTilemap || id < 1 || id > 31) return -1;
        // QueryTile receives item n - 11, so 0..5; only value 16 goes through the old-id
        // translation.
        const int32_t v = SceneTilemap->QueryTile(n - 11, id, x, y, layer, cells);
        return n == 16 ? TranslateOldTileId(v) : v;
    }
    case 17:
    case 18:
    // Values 17..19 pack the flags of layers 0..2.
    case 19: return PackedTileFlags(GameMap.GetTileId(cx, cy, n - 17));
    default: return 0;
    }
}

// Once a run in test play: a read outside the map is allowed but most
// likely a script's mistake.
void ReportPositionOutsideMap(int32_t x, int32_t y, bool cells)
{
    // Nothing happens outside test play, after the first report, or while bit 0 of
    // PosErrorStopFlags is set. The limits double for cells: a map 20 tiles wide accepts x 0..19
    // in tiles and 0..39 in cells.
    if (!TestPlay || !PositionErrorReportPending || (PosErrorStopFlags & 1)) return;
    const int64_t limitX = int64_t{GameMap.GetWidth()} * (cells ? 2 : 1);
    const int64_t limitY = int64_t{GameMap.GetHeight()} * (cells ? 2 : 1);
    if (x >= 0 && y >= 0 && x < limitX && y < limitY) return;
    // The pending flag clears before the version check, so older data uses up its one report
    // without showing it.
    PositionErrorReportPending = 0;
    if (BasicGameData.DataVersion() < VERSION_230) return;
    ShowErrorMessage(
        GetSystemMessage("【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)"),
        FormatSystemMessage("指定した位置 X %d Y %d  （マップ限界 X %d  Y %d）", x, y, static_cast<int>(limitX),
                            static_cast<int>(limitY)),
        FormatProcessingPoint());
}

// The smallest id among the map events under the mouse; -1 when none.
int32_t EventUnderMouse()
{
    const int64_t tile = std::max(1, TileSize);
    const int64_t mapW = int64_t{GameMap.GetWidth()} * tile, mapH = int64_t{GameMap.GetHeight()} * tile;
    if (mapW <= 0 || mapH <= 0) return -1;
    // The scroll position divided by 4, plus the mouse position, is wrapped into the map's pixel
    // size, so a looping map still finds events past its edge.
    const int64_t px = Wrap(GameMap.displayX / 4 + int64_t{Input.MouseX} + mapW, mapW);
    const int64_t py = Wrap(GameMap.displayY / 4 + int64_t{Input.MouseY} + mapH, mapH);
    int32_t found = -1;
    for (const Game_Event& e : GameMap.events) {
        const int64_t dx = px - e.realX / 4, dy = py - e.realY / 4;
        const int64_t t = e.tallCollision ? tile / 2 : 0;
        // A hit lies within the tile's width and its lower half, or the whole tile with tall
        // collision; with a 16-pixel tile, dy runs 8..15, or 0..15.
        if (dx < 0 || dx >= tile || dy < tile / 2 - t || dy >= tile) continue;
        if (found == -1 || e.id < found) found = e.id;
    }
    return found;
}

// The main interpreter at its deepest call level.
const Game_Interpreter& DeepestMainInterpreter()
{
    // Follows the first child at each level, so only the front chain of nested calls is walked.
    const Game_Interpreter* at = &SystemState.mainInterpreter;
    while (!at->children.empty()) at = &at->children.front();
    return *at;
}

int32_t SoundNumber(int type)
{
    // Reads the BGM index when type equals SOUND_BGM and the BGS index otherwise; an index outside
    // the data count of database type type + 1 reads -1.
    const int n = type == SOUND_BGM ? SystemState.currentBgmIndex : SystemState.currentBgsIndex;
    return n < 0 || n >= SystemDatabase.GetDataCount(type + 1) ? -1 : n;
}

int32_t BgmFigure(bool length)
{
    if (SystemState.currentBgmIndex < 0) return 0;
    // MIDI figures come from the MIDI player, others from the sound manager's channel 0; BgsFigure
    // uses channel 1.
    if (MainSoundManager.currentBgmIsMidi) {
        // Without the MIDI library there is no player to ask: as no BGM.
        if (!MidiLibraryLoaded) return 0;
        return length ? GetMidiPlayer().SmfLengthMs(MainSoundManager.midiListId)
                      : GetMidiPlayer().PlayerPositionMs();
    }
    return length ? MainSoundManager.GetLengthMs(0) : MainSoundManager.GetPositionMs(0);
}

int32_t BgsFigure(bool length)
{
    if (SystemState.currentBgsIndex < 0) return 0;
    return length ? MainSoundManager.GetLengthMs(1) : MainSoundManager.GetPositionMs(1);
}

int32_t MouseButtonState(size_t button)
{
    // A click in this frame reads 2 and takes precedence over held, which reads 1.
    if (Input.MouseClicked[button]) return 2;
    return Input.MouseHeld[button] ? 1 : 0;
}

int32_t LanguageNumber()
{
    constexpr int32_t TABLE[] = {1, 1, 6, 5, 4, 2, 3};
    // The language number modulo 100 indexes TABLE; results outside 0..6, including negative
    // remainders, read -1.
    const int32_t i = GameLanguage.load() % 100;
    return i >= 0 && i < 7 ? TABLE[i] : -1;
}

int32_t AvailableMemoryMb()
{
    const uint64_t bytes = AvailablePhysicalMemory();
    if (bytes == 0) return -1;
    // Bytes shifted right by 20 give whole MiB, capped at INT32_MAX; a report of 0 bytes reads -1.
    return static_cast<int32_t>(std::min<uint64_t>(bytes >> 20, INT32_MAX));
}

} // namespace

bool Game_Interpreter::CommandVariableOperationPlus()
{
    const int32_t flags = Arg(2);
    const int32_t assign = (flags >> 8) & 15;
    const int32_t source = (flags >> 12) & 15;
    // The source is checked before anything is read.
    if (source < CHARACTER || source > PICTURE) return true;

    int32_t target = Arg(1);
    int32_t old = 0;
    if (flags & PLUS_INDIRECT_TARGET) {
        const int32_t r = ReadOperand(target);
        // An indirect target reads a number from the target; one below 1000000 is shifted by
        // 2000000, so 5 becomes 2000005, and others are used as they stand.
        target = r < 1000000 ? 2000000 + r : r;
    }
    // The old value is read even when the assignment operator later proves out of range.
    old = ReadOperand(target);

    int32_t v = 0;
    switch (source) {
    case CHARACTER: {
        Game_Character* c = GetCharacter(Arg(3));
        // A missing character reads -1.
        v = c ? CharacterValue(*c, Arg(4)) : -1;
        break;
    }
    case MAP_POSITION: {
        const bool cells = (flags & PLUS_CELLS) != 0;
        const int32_t x = ReadOperand(Arg(3));
        const int32_t y = ReadOperand(Arg(4));
        ReportPositionOutsideMap(x, y, cells);
        // The outside-map report runs first and never stops the read.
        v = MapPositionValue(x, y, cells, (flags >> 16) & 0xFF);
        break;
    }
    case OTHER_VALUES: v = OtherValue(Arg(3)); break;
    case PICTURE: {
        const Game_ScreenPicture* picture = FindShownPicture(ReadOperand(Arg(3)));
        const int32_t kind = Arg(4);
        // A picture that is not shown reads -1 for every kind except 9, which reads 0.
        v = picture ? picture->GetValue(kind) : (kind == 9 ? 0 : -1);
        break;
    }
    default: break;
    }

    if (assign > LAST_ASSIGNMENT) return true;
    // The general-form assignment gets 0 for both operand values, so an operator that uses them
    // sees the point (0, 0).
    int32_t value = AssignInteger(assign, old, v, 0, 0);
    // The 999999 limit is applied after the assignment, so 1500000 becomes 999999.
    if (flags & PLUS_LIMIT_999999) value = std::clamp(value, -LIMIT_999999, LIMIT_999999);
    EventRefreshPending = 1;
    WriteVariable(target, value);
    return true;
}

// Values of the running game numbered 0..26; any other number reads 0.
int32_t Game_Interpreter::OtherValue(int32_t n)
{
    const int32_t w = GameMap.GetWidth(), h = GameMap.GetHeight();
    switch (n) {
    // While a map transfer is requested, the destination map id is read instead of the current
    // one.
    case 0: return Display.TransferRequested ? Display.TransferMapId : GameMap.mapId;
    case 1: return SoundNumber(0);
    case 2: return SoundNumber(1);
    case 3: return BgmFigure(false);
    case 4: return BgsFigure(false);
    case 5: return BgmFigure(true);
    case 6: return BgsFigure(true);
    case 7:
    case 8:
    case 9: return MouseButtonState(static_cast<size_t>(n - 7));
    case 10: return Input.Wheel;
    case 11: return Input.MouseDeltaX;
    case 12: return Input.MouseDeltaY;
    case 13: return EventUnderMouse();
    case 14: return mapEventId;
    case 15: return w;
    case 16: return h;
    case 17: return commonEventId;
    case 18: {
        if (!SystemState.mainInterpreter.IsRunning()) return -1;
        const Game_Interpreter& deepest = DeepestMainInterpreter();
        // The deepest call reports a common event as its id + 500000, a map event by its id, and
        // -1 when it is neither.
        if (deepest.commonEventId >= 0) return deepest.commonEventId + 500000;
        return deepest.mapEventId >= 0 ? deepest.mapEventId : -1;
    }
    case 19: {
        if (!SystemState.mainInterpreter.IsRunning()) return -1;
        const Game_Interpreter& deepest = DeepestMainInterpreter();
        // The program counter of the deepest call, or -1 when it belongs to neither a common nor a
        // map event.
        return deepest.commonEventId >= 0 || deepest.mapEventId >= 0 ? deepest.pc : -1;
    }
    case 20: return Input.MouseX;
    case 21: return Input.MouseY;
    case 22: return platform::GetProcessMemoryMb();
    case 23: return AvailableMemoryMb();
    case 24: return LanguageNumber();
    case 25: return GameMap.data.Header.TilesetNumber;
    // The event count is capped at INT32_MAX.
    case 26: return static_cast<int32_t>(std::min<size_t>(GameMap.events.size(), INT32_MAX));
    default: return 0;
    }
}
