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
    void InitWindowGraphicsAndMask();
    void EnterFrameLoop() { RunFrameLoop(); }
    void RunFrameLoop();
    void UpdateFrame();

    CharacterSprite heroSprite;
    std::vector<CharacterSprite> followerSprites;
    Tilemap tilemap;
    PanoramaLayer panorama;
    FogLayer fog;
    std::vector<CharacterSprite> eventSprites;
    std::array<std::vector<int>, 3> drawBuckets;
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

// Frame pacing figures.
inline constexpr double FRAME_TIME_MS = 16.6;
inline constexpr int64_t SPIN_WAIT_US = 16650;
inline constexpr int FAST_MODE_MIN_RATE = 54;
