#pragma once
// The one object that holds what the game draws on the map screen and the
// state of the frame loop: the sprites, the tilemap, the panorama and fog
// layers, the draw-order bands, the message and choice windows, and the
// frame-timing members.
#include <array>
#include <cstdint>
#include <vector>

#include "map/character_sprite.h"
#include "map/fog_layer.h"
#include "map/panorama_layer.h"
#include "map/tilemap.h"
#include "text/choice_window.h"
#include "text/message_window.h"

class MainScene {
public:
    MainScene();
    ~MainScene();
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    void RefreshMapGraphics();
    // Carries out the booked hero transfer: the target map set up when it
    // differs, the hero placed, the view centred on him, the followers
    // gathered.
    void UpdateTransferAndCamera();
    void InitWindowGraphicsAndMask();
    void EnterFrameLoop() { RunFrameLoop(); }
    void RunFrameLoop();
    void UpdateFrame();
    // The map screen of one frame, back to front: panorama, the pictures
    // below the map, the tiles below the characters, the characters
    // interleaved with the middle tile rows, the tiles above, the fog.
    void DrawMap();
    // Sorts the characters into row bands (three lists: pass-through,
    // ordinary, above others).
    void BuildCharacterDrawOrder();
    // The next item of the draw order: an event index (0 and up), the hero
    // (-10), follower k (-11 - k), tile row r of the middle pass
    // (-1000 - r), or -1 at the end. `offset` is the view's row offset in
    // pixels.
    int NextCharacterDrawItem(int offset);

    CharacterSprite heroSprite;
    std::vector<CharacterSprite> followerSprites;
    Tilemap tilemap;
    PanoramaLayer panorama;
    FogLayer fog;
    std::vector<CharacterSprite> eventSprites;
    // Per list, per band, the item codes in placement order.
    std::array<std::vector<std::vector<int>>, 3> drawBuckets;
    int drawList = 0;
    int drawBucket = 0;
    int drawIndex = 0;
    // Pixels per band, and bands kept above the first.
    int BandPixels = 4;
    int ExtraBands = 0;
    MessageWindow messageWindow;
    ChoiceWindow choiceWindow;

    // Frame timing.
    bool DrawThisFrame = true;
    float SpeedAccumulator = 0.0f;
    int FrameStartMs = 0;
    int FrameBudgetMs = 17;
    int FrameBudgetBaseMs = 17;
    int WindowBudgetMs = 50;
    std::array<int, 3> FrameTimes{};
    bool PresentPending = false;

private:
    void RunRestartSetup();
    void RestoreSoundByName(int type, int kept);
    void UpdateParallelCommonEvents();
    void Draw();
    // Budget-mode pacing; returns after its wait.
    void PaceBudgetMode(int& late, int& skips);
    void PaceFastMode();
};

// The scene while it lives, else null; the frame services draw and scroll
// its map through it.
extern MainScene* ActiveScene;

// The booked hero transfer, with the scene's map graphics rebuilt after a
// map change when a scene is given.
void PerformHeroTransfer(MainScene* scene);

// Item codes of the character draw order.
inline constexpr int DRAW_ITEM_END = -1;
inline constexpr int DRAW_ITEM_HERO = -10;
inline constexpr int DRAW_ITEM_FIRST_FOLLOWER = -11;
inline constexpr int DRAW_ITEM_TILE_ROW = -1000;

// Frame pacing figures.
inline constexpr double FRAME_TIME_MS = 16.6;
inline constexpr int64_t SPIN_WAIT_US = 16650;
inline constexpr int FAST_MODE_MIN_RATE = 54;
