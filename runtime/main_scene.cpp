#include "runtime/main_scene.h"

#include <algorithm>
#include <functional>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"
#include "runtime/frame_services.h"

MainScene* ActiveScene = nullptr;

namespace {

constexpr int LIST_PASS_THROUGH = 0;
constexpr int LIST_ORDINARY = 1;
constexpr int LIST_ABOVE = 2;
// Bands of the visible rows that the iteration walks beyond the screen.
constexpr int EXTRA_VISIBLE_ROWS = 30;
// The chip-image-list window spans at most this many rows: rows further
// above the screen are never on it, and keep no bands (a far zoom centre
// would otherwise ask for millions).
constexpr int MAX_ROWS_ABOVE = 150;

int DarkenChannel(int c) { return c <= 0 ? 255 + c : 255; }

// Darkening goes through the colour multiplier; a tone that only brightens
// leaves it as it is.
void ApplyToneDarkening()
{
    const int tone[3] = {SystemState.toneR, SystemState.toneG, SystemState.toneB};
    if (tone[0] > 0 && tone[1] > 0 && tone[2] > 0) return;
    GetPictureGraphics().SetColourMultiplier(DarkenChannel(tone[0]), DarkenChannel(tone[1]), DarkenChannel(tone[2]));
}

struct DrawOrderSizes {
    int T;
    int P;
    int screenHeight;
    int rows;
    int bandsPerTile;
    int mapHeight;
};

DrawOrderSizes CurrentSizes(int bandPixels)
{
    DrawOrderSizes s;
    s.T = std::max(TileSize, 1);
    s.P = std::max(bandPixels, 1);
    s.screenHeight = DrawScreenHeight / std::max(DrawScreenZoom, 1);
    s.rows = s.screenHeight / s.T;
    // From the tile size start-up kept, not the stored setting: a setting
    // of 0 or 24 keeps 32-pixel tiles and would divide by zero.
    s.bandsPerTile = std::max(1, s.T / s.P);
    // A map without rows still has one, so the wraps below end.
    s.mapHeight = std::max(GameMap.GetHeight(), 1);
    return s;
}

// What chooses the rows the draw order keeps: the scaled view (1) of the
// system state's row mode, the map's zoom in percent, and the tile draw
// mode (1: the chip image list, whose window widens with the zoom).
bool ScaledView() { return SystemState.drawOrderOption == 1; }
int MapViewScale() { return std::max(1, GameMap.zoom); }
int TileDrawMode() { return SystemState.tileLayerMode; }

} // namespace

MainScene::MainScene()
{
    ActiveScene = this;
    BandPixels = BandPixelsForSetting(BasicGameData.TileSizeSetting());
    SystemState.fogExtra = 0;
    RefreshMapGraphics();
    SceneMessageWindow = &messageWindow;
    SceneChoiceWindow = &choiceWindow;
    SceneTilemap = &tilemap;
}

MainScene::~MainScene()
{
    choiceWindow.FreeImages();
    if (SceneMessageWindow == &messageWindow) SceneMessageWindow = nullptr;
    if (SceneChoiceWindow == &choiceWindow) SceneChoiceWindow = nullptr;
    if (SceneTilemap == &tilemap) SceneTilemap = nullptr;
    if (ActiveScene == this) ActiveScene = nullptr;
    // The live characters must not point at this scene's sprites. The
    // sprites' own characters may be gone already (a reset of the game
    // state replaces them), so only the characters that exist now are read.
    const auto within = [](const CharacterSprite* sprite, const std::vector<CharacterSprite>& list) {
        const std::less<const CharacterSprite*> before;
        return !list.empty() && !before(sprite, list.data()) && before(sprite, list.data() + list.size());
    };
    const auto ours = [&](const CharacterSprite* sprite) {
        return sprite == &heroSprite || within(sprite, followerSprites) || within(sprite, eventSprites);
    };
    if (ours(Hero.sprite)) Hero.sprite = nullptr;
    for (auto& follower : Hero.followers)
        if (ours(follower.sprite)) follower.sprite = nullptr;
    for (auto& event : GameMap.events)
        if (ours(event.sprite)) event.sprite = nullptr;
}

void MainScene::RefreshMapGraphics()
{
    heroSprite = CharacterSprite(&Hero);
    // The hero always carries five followers; the sprites follow that
    // count, never the vector's own.
    followerSprites.resize(Game_Player::FOLLOWER_COUNT);
    for (size_t i = 0; i < followerSprites.size() && i < Hero.followers.size(); ++i) {
        followerSprites[i] = CharacterSprite(&Hero.followers[i]);
    }
    eventSprites.clear();
    eventSprites.reserve(GameMap.events.size());
    for (auto& event : GameMap.events) eventSprites.emplace_back(&event);
    // Each character points at its sprite in its place here, never at the
    // temporary it was made in.
    Hero.sprite = &heroSprite;
    for (auto& sprite : followerSprites)
        if (sprite.Character()) sprite.Character()->sprite = &sprite;
    for (auto& sprite : eventSprites) sprite.Character()->sprite = &sprite;
    tilemap = Tilemap();
    panorama = PanoramaLayer();
    fog = FogLayer();
    SystemState.fogExtra = 0;
}

void MainScene::InitWindowGraphicsAndMask()
{
    messageWindow.LoadWindowImage();
    choiceWindow.LoadCursorImage();
}

void MainScene::BuildCharacterDrawOrder()
{
    const DrawOrderSizes s = CurrentSizes(BandPixels);
    int bands = s.bandsPerTile * (s.mapHeight + 1);
    if (GameMap.GetHeight() <= s.rows) bands += 2 * (s.T / s.P);
    int rowLimit = s.rows + 2;
    drawList = drawBucket = drawIndex = 0;
    const int scale = MapViewScale();
    const int scaledRows = (s.screenHeight * 100 / scale) / s.T + 200 / scale;
    const auto firstRow = [] {
        Display.ViewRowOffset = std::min(Display.ViewRowOffset, -1);
        return std::max(Display.ViewRowOffset, -MAX_ROWS_ABOVE);
    };
    if (ScaledView()) {
        ExtraBands = std::max(0, -(firstRow() * s.T / s.P));
        rowLimit = std::max(rowLimit, scaledRows);
    }
    if (TileDrawMode() == 1) {
        ExtraBands = -(firstRow() * s.T / s.P);
        // Zoomed in, the view still shows characters down to the screen's
        // own last rows: the limit never drops below them.
        rowLimit = std::max(s.rows + 2, scaledRows);
    }
    const int E = ExtraBands;
    for (auto& list : drawBuckets) {
        for (auto& bucket : list) bucket.clear();
        list.resize(static_cast<size_t>(E + 1 + bands));
    }

    auto place = [&](int list, int code, const Game_Character& ch, bool isHero, bool isEvent) {
        const int base = ch.GetScreenBaseY();
        const int band = isEvent ? (base / s.P) % bands : std::max(0, base / s.P) % bands;
        const int bucket = E + band;
        if (!isHero) {
            // Below the visible rows, or above the kept bands.
            if (bucket < 0 || band > (ch.cellHeight / s.T + rowLimit) * s.bandsPerTile) return;
        }
        drawBuckets[static_cast<size_t>(list)][static_cast<size_t>(bucket)].push_back(code);
    };
    const int eventCount = static_cast<int>(GameMap.events.size());
    for (int i = 0; i < eventCount; ++i) {
        const Game_Event& e = GameMap.events[static_cast<size_t>(i)];
        if (e.passThrough && !e.aboveOthers) place(LIST_PASS_THROUGH, i, e, false, true);
    }
    for (int i = 0; i < eventCount; ++i) {
        const Game_Event& e = GameMap.events[static_cast<size_t>(i)];
        if (!e.passThrough && !e.aboveOthers) place(LIST_ORDINARY, i, e, false, true);
    }
    const int heroList = Hero.aboveOthers ? LIST_ABOVE : Hero.passThrough ? LIST_PASS_THROUGH : LIST_ORDINARY;
    for (int k = static_cast<int>(Hero.followers.size()) - 1; k >= 0; --k)
        place(heroList, DRAW_ITEM_FIRST_FOLLOWER - k, Hero.followers[static_cast<size_t>(k)], false, false);
    place(heroList, DRAW_ITEM_HERO, Hero, true, false);
    for (int i = 0; i < eventCount; ++i) {
        const Game_Event& e = GameMap.events[static_cast<size_t>(i)];
        if (e.aboveOthers) place(LIST_ABOVE, i, e, false, true);
    }
}

int MainScene::NextCharacterDrawItem(int offset)
{
    const DrawOrderSizes s = CurrentSizes(BandPixels);
    int maxRows = s.rows + EXTRA_VISIBLE_ROWS;
    if (ScaledView()) {
        const int scale = MapViewScale();
        maxRows = std::max(maxRows, (s.screenHeight * 100 / scale) / s.T + 3000 / scale);
    }
    const int maxBands = maxRows * s.T / s.P;
    const int bpt = s.bandsPerTile;
    const int phase = (bpt - (offset / s.P) % bpt) % bpt;
    const int E = ExtraBands;
    for (;;) {
        const auto& list = drawBuckets[static_cast<size_t>(drawList)];
        const int lim = std::min(static_cast<int>(list.size()), maxBands);
        if (drawBucket >= lim) {
            if (drawList == LIST_ABOVE) return DRAW_ITEM_END;
            ++drawList;
            drawBucket = 0;
            drawIndex = 0;
            continue;
        }
        const auto& bucket = list[static_cast<size_t>(drawBucket)];
        if (drawIndex < static_cast<int>(bucket.size())) return bucket[static_cast<size_t>(drawIndex++)];
        const int b = drawBucket;
        ++drawBucket;
        drawIndex = 0;
        if (drawList == LIST_ORDINARY && b + 1 <= lim && b % bpt == phase) {
            int r = 0;
            if (offset >= 0 && offset < s.P) r = (b - E) / bpt - 1 + (offset - s.P) / s.T;
            else if (b < E) r = (b - E) / bpt + offset / s.T - 1;
            else r = (b - E) / bpt + (offset - s.P) / s.T;
            if (r < 0) r += ((-r + s.mapHeight - 1) / s.mapHeight) * s.mapHeight;
            return DRAW_ITEM_TILE_ROW - r;
        }
    }
}

void MainScene::DrawMap()
{
    FrameServices& services = GetFrameServices();
    PictureGraphics& graphics = GetPictureGraphics();
    const bool smoothTiles = SystemState.mapSmoothing == 1;

    ApplyToneDarkening();
    panorama.Draw();
    services.DrawPictureLayer(-2);
    if (Masks.inUse) graphics.EnableMaskLayer(0);
    ApplyToneDarkening();
    if (smoothTiles) graphics.SetSamplingFilter(1);
    Display.TileMarker = -99999;
    tilemap.DrawLayers(0, -1);
    graphics.SetSamplingFilter(SmoothScaling);
    services.DrawPictureLayer(-1);
    graphics.SetSamplingFilter(0);
    if (smoothTiles) graphics.SetSamplingFilter(1);
    ApplyToneDarkening();
    BuildCharacterDrawOrder();

    // The characters take the tone's darkening too.
    const int m[3] = {DarkenChannel(SystemState.toneR), DarkenChannel(SystemState.toneG),
                      DarkenChannel(SystemState.toneB)};

    const DrawOrderSizes s = CurrentSizes(BandPixels);
    const int span = s.mapHeight * s.T;
    int y = (GameMap.displayY / 4) % span;
    if (TileDrawMode() == 0) {
        while (y > span) y -= span;
        while (y < 0) y += span;
    } else if (TileDrawMode() == 1) {
        const double limit = static_cast<double>(s.mapHeight - DrawScreenHeight / s.T) * s.T;
        while (y > limit) y -= span;
    }

    for (;;) {
        graphics.SetColourMultiplier(m[0], m[1], m[2]);
        const int code = NextCharacterDrawItem(y);
        if (code == DRAW_ITEM_END) break;
        if (code >= 0) {
            // An event added since the last refresh has no sprite yet.
            if (static_cast<size_t>(code) < eventSprites.size()) eventSprites[static_cast<size_t>(code)].Draw();
        } else if (code == DRAW_ITEM_HERO) {
            heroSprite.Draw();
        } else if (code <= DRAW_ITEM_FIRST_FOLLOWER && code >= -19) {
            const size_t k = static_cast<size_t>(DRAW_ITEM_FIRST_FOLLOWER - code);
            if (k < followerSprites.size()) followerSprites[k].Draw();
        } else if (code <= -20) {
            tilemap.DrawLayers(1, DRAW_ITEM_TILE_ROW - code);
        }
    }
    tilemap.DrawLayers(2, -1);
    fog.Draw();
}
