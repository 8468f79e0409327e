// One frame of the game: the restart set-up when the game state has just
// been replaced, the update of every game object in a fixed order, and the
// drawing of the whole screen in a fixed layer order.
#include "runtime/frame_services.h"
#include "runtime/load_game.h"
#include "runtime/main_scene.h"
#include "runtime/run_game.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_image_cache.h"
#include "sound/sound_manager.h"

namespace {

// Older games keep the older update order.
constexpr int NEWER_UPDATE_ORDER_VERSION = 230;
// The frame counter wraps to 0 after 9,999,999.
constexpr int FRAME_COUNTER_WRAP = 10'000'000;
// Marks a background music or sound index that the restart set-up has
// taken out of the system state.
constexpr int SOUND_TAKEN = -100;
// RestoreSoundByName treats this index like a spare row.
constexpr int SOUND_PLAYED_BY_NAME = -3;

// Keeps blend values and colour channels within 0 to 255.
int ClampColour(int c) { return std::clamp(c, 0, 255); }

} // namespace

// The spare rows of the sound lists hold sounds that a script played by
// file name; after a restart such a sound is entered again under its name
// so that it resumes.
void MainScene::RestoreSoundByName(int type, int kept)
{
    // Type 0 is the background music and type 1 the background sound, as the names read below
    // show.
    const int spareStart = SoundSpareStart[static_cast<size_t>(type)];
    int m = kept;
    // A plain list index passes straight to Play: with kept 5 and a spare start of 100, row 5
    // plays.
    if (kept == SOUND_PLAYED_BY_NAME || kept >= spareStart) {
        const std::string& name = type == 0 ? SystemState.currentBgmName : SystemState.currentBgsName;
        if (name.empty()) {
            // No remembered name leaves nothing to resume, and -1 is played.
            m = -1;
        } else {
            const int listType = type + 1;
            // The sound always goes into the first spare row, overwriting whatever a previous
            // restart put there.
            const int row = spareStart;
            SystemDatabase.SetString(listType, row, 0, name);
            const int values[3] = {
                type == 0 ? SystemState.currentBgmVolume : SystemState.currentBgsVolume,
                type == 0 ? SystemState.currentBgmTempo : SystemState.currentBgsFrequency,
                type == 0 ? SystemState.currentBgmLoopMs : SystemState.currentBgsLoopMs,
            };
            for (int k = 1; k <= 3; ++k) {
                int code = SystemDatabase.GetItemCode(listType, k);
                // Only columns 1 to 3 whose item code lies in 1000 to 1999 take the stored volume,
                // tempo or frequency, and loop point.
                if (code >= 1000 && code <= 1999) SystemDatabase.SetNumber(listType, row, k, values[k - 1]);
            }
            MainSoundManager.LoadByName(type, row, name);
            const auto& cache = SoundShared.SoundNameCache[0];
            auto found = cache.find(DataFolderName + name);
            // The handle comes from the name cache under the data folder plus the name, or is 0
            // when that name is not cached.
            MainSoundManager.soundHandles[static_cast<size_t>(type)][row] = found != cache.end() ? found->second : 0;
            SoundSpareUsed[static_cast<size_t>(type)] += 1;
            m = row;
        }
    }
    MainSoundManager.Play(type, m, 20, 0, -1);
}

void MainScene::RunRestartSetup()
{
    FrameServices& services = GetFrameServices();
    Display.TextInputOpen = 0;
    SystemState.textInputState = -1;
    choiceWindow.Close();

    ReleaseLoadedGraphics();
    RefreshMapGraphics();
    choiceWindow.LoadCursorImage();
    messageWindow.Close();
    messageWindow.LoadWindowImage();

    // The old indices are kept here because the system state holds the marker while the sounds are
    // restored.
    const int m = SystemState.currentBgmIndex;
    const int s = SystemState.currentBgsIndex;
    SystemState.currentBgmIndex = SOUND_TAKEN;
    SystemState.currentBgsIndex = SOUND_TAKEN;
    // Cleared before the rest runs, so the end-of-update check in UpdateFrame only sees a restart
    // requested during this frame.
    Display.RestartPending = 0;
    SaveLoadedThisFrame = 0;
    RestoreSoundByName(0, m);
    RestoreSoundByName(1, s);

    ChangeableDatabase.SetLinks(&SystemDatabase, &UserDatabase, &ChangeableDatabase);
    if (!services.LoadCommonEventsForRestart()) ShutdownGame(1);
    services.PrecompileCommonEvents();

    if (Display.ReloadMapLayersAfterLoad) {
        Display.ReloadMapLayersAfterLoad = 0;
        GameMap.ReloadLayers(GameMap.mapId);
    }
    SystemState.mainInterpreter.Setup(true);

    // KeepEventGraphics is 1 only for this one map update.
    KeepEventGraphics = 1;
    services.UpdateMap();
    KeepEventGraphics = 0;

    if (Display.PresentAfterRestart != 0) {
        services.ClearRenderTarget();
        services.PresentFrame();
        Display.PresentAfterRestart = 0;
    }
}

void MainScene::UpdateTransferAndCamera() { PerformHeroTransfer(this); }

// New events choose their pages and test their touches with the hero
// already in place, and the camera is set before they move.
void PerformHeroTransfer(MainScene* scene)
{
    bool changed = false;
    Display.TransferRequested = 0;
    // Staying on the same map only moves the hero and the camera; a new map first releases sounds
    // and then plays the map's own audio.
    if (GameMap.mapId != Display.TransferMapId) {
        MainSoundManager.ReleaseSounds(false);
        GameMap.Setup(Display.TransferMapId);
        // A map that cannot be read leaves hero, camera and scene alone.
        if (Display.SceneState == -1) return;
        changed = true;
        GameMap.AutoplayAudio();
    }
    Hero.MoveTo(Display.TransferX, Display.TransferY, 1);

    const int64_t T = TileSize;
    // At least 1, so the division below is never by zero.
    const int64_t zoom = std::max(1, DrawScreenZoom);
    // The hero's centre in quarter pixels, less half the view and the
    // camera offset; a map that does not loop keeps the view inside it.
    const auto centre = [&](int64_t cell, int64_t view, int64_t offset, int64_t tiles, bool loops) {
        // Worked case with T 16, cell 10, view 320, offset 0 and 40 tiles: v = 22 * 16 - 640 =
        // -288; a looping map keeps it, while a bounded one takes min(-288, 1280) and clamps that
        // to 0.
        const int64_t v = (2 * cell + 2) * T - 2 * view - 4 * offset;
        if (loops) return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        const int64_t limit = std::min(v, (tiles * T - view) * 4);
        return static_cast<int32_t>(std::clamp<int64_t>(limit, 0, INT32_MAX));
    };
    GameMap.displayX = centre(Display.TransferX, DrawScreenWidth / zoom, SystemState.cameraOffsetX, GameMap.GetWidth(),
                              GameMap.loopX != 0);
    GameMap.displayY = centre(Display.TransferY, DrawScreenHeight / zoom, SystemState.cameraOffsetY,
                              GameMap.GetHeight(), GameMap.loopY != 0);

    // Only an animated hero returns to its page pattern; every hero restarts its animation and has
    // its loaded shadow number cleared.
    if (Hero.walkAnimation || Hero.stepAnimation) Hero.pattern = Hero.pagePattern;
    Hero.animationStep = 0;
    Hero.animationCounter = 0.0;
    Hero.loadedShadowNumber = -1;

    EventRefreshPending = 1;
    GameMap.Update();
    if (changed) {
        // Graphics are released only after a map change; with no scene nothing is refreshed.
        ReleaseLoadedGraphics();
        if (scene) scene->RefreshMapGraphics();
    }
    Hero.GatherFollowers();
}

void MainScene::UpdateParallelCommonEvents()
{
    FrameServices& services = GetFrameServices();
    for (auto& runner : GameMap.parallelCommonEvents) {
        if (runner.Interpreters.empty()) continue;
        Game_Interpreter& interpreter = runner.Interpreters.front();
        // A finished common event starts again at once, so a parallel common event repeats every
        // frame.
        if (!interpreter.IsRunning()) interpreter.StartCommonEvent(GameMap.mapId, runner.CommonEventNumber);
        runner.BeginUpdate();
        services.UpdateInterpreter(interpreter, false);
        runner.EndUpdate();
    }
}

void MainScene::UpdateFrame()
{
    FrameServices& services = GetFrameServices();

    // A map id of -1 means no map is set up yet, so the transfer runs first; if the map cannot be
    // read, the frame ends.
    if (GameMap.mapId == -1) {
        services.UpdateTransferAndCamera();
        if (Display.SceneState == -1) return;
    }
    // The restart set-up comes before every object update of the frame.
    if (Display.RestartPending) RunRestartSetup();

    SystemState.frameCounter = (SystemState.frameCounter + 1) % FRAME_COUNTER_WRAP;

    if (Display.TilesetReloadRequest) {
        Display.TilesetReloadRequest = 0;
        tilemap.RefreshTileset();
        if (SystemState.tileLayerMode == 1) tilemap.LoadTileset();
    }

    const bool newerOrder = BasicGameData.DataVersion() > NEWER_UPDATE_ORDER_VERSION;
    // A load, a restart request or a closed scene ends the update before the hero's input part
    // runs.
    auto endsHere = [] {
        return SaveLoadedThisFrame || Display.RestartPending || Display.SceneState == -1;
    };
    auto updateAfterHero = [&] {
        if (Display.TransferRequested) services.UpdateTransferAndCamera();
        services.UpdateChoiceWindow();
        services.UpdateMessageWindow();
        services.UpdatePictures();
        services.UpdateSound();
        // Counts down by FrameStep each frame and stops at -10.
        Display.transitionFramesLeft = std::max(-10, Display.transitionFramesLeft - FrameStep);
        Display.transitionDrawCounter = std::max(-10, Display.transitionFramesLeft - FrameStep);
        if (services.IsWindowActive()) services.ClipMouse();
        services.UpdateEffects();
    };

    services.UpdateMap();
    // In the newer order the hero's motion, the panorama, the fog and the download run before the
    // interpreters and the hero's input after them; the older order runs the whole hero after the
    // interpreters and the rest last.
    if (newerOrder) {
        services.UpdatePlayer(false, true);
        services.ScrollPanorama();
        services.ScrollFog();
        services.PollDownload();
    }
    services.UpdateInterpreter(SystemState.mainInterpreter, true);
    UpdateParallelCommonEvents();
    if (endsHere()) {
        // A load replaces the interpreters only now that none of them runs.
        ApplyLoadAtFrameEnd();
        return;
    }
    if (newerOrder) {
        services.UpdatePlayer(true, false);
        updateAfterHero();
    } else {
        services.UpdatePlayer(true, true);
        updateAfterHero();
        services.ScrollPanorama();
        services.ScrollFog();
        services.PollDownload();
    }

    // UpdateTimes[0] held the start tick stored by the frame loop; it now holds the update's
    // duration in microseconds.
    Display.UpdateTimes[0] = services.GetMicrosecondTick() - Display.UpdateTimes[0];
    // Display coordinates are four times the tilemap's scroll units.
    tilemap.scrollX = GameMap.displayX / 4;
    tilemap.scrollY = GameMap.displayY / 4;

    if (Display.SpriteReloadRequest) {
        for (auto& sprite : eventSprites) sprite.LoadGraphic();
    }

    // A skipped frame or a held transition leaves PresentPending false, so the frame loop presents
    // nothing and the last shown screen stays.
    PresentPending = false;
    if (!DrawThisFrame || Display.transitionHeld) return;
    PresentPending = true;
    Draw();
}

void MainScene::Draw()
{
    FrameServices& services = GetFrameServices();
    const int64_t t0 = services.GetMicrosecondTick();

    services.ApplyScreenFilter(0);
    services.ClearRenderTarget();
    // Drawing starts the frame-skip accumulator over, so fast mode waits for it to reach 1 again.
    SpeedAccumulator = 0.0f;
    services.SetSamplingFilter(0);

    // The first phase of a two-phase transition shows only the old screen
    // going; a flag left without a running transition draws normally.
    if (Display.transitionTwoPhase && Display.transitionRunning) {
        services.DrawTransition();
    } else {
        const int tone[3] = {SystemState.toneR, SystemState.toneG, SystemState.toneB};
        // The multiplier is set unless all three tones are positive: a tone of (-50, 20, 0) gives
        // (205, 255, 255).
        if (!(tone[0] > 0 && tone[1] > 0 && tone[2] > 0)) {
            // Darkening goes through the multiplier; brightening is added
            // by the tone itself.
            auto darken = [](int c) { return c <= 0 ? 255 + c : 255; };
            services.SetColourMultiplier(darken(tone[0]), darken(tone[1]), darken(tone[2]));
        }
        if (SystemState.mapVisible) {
            services.DrawMap();
        } else {
            services.SelectBlendMode(0, 255);
            // With the map hidden, the frozen screen image is drawn in its place.
            services.DrawImage(0, 0, Display.frozenScreen, false);
        }
        services.ApplyTone();
        services.SetColourMultiplier(255, 255, 255);
        services.SetSamplingFilter(SmoothScaling);
        services.SelectBlendMode(2, 255);
        services.DrawRectangle(0, 0, 1, 1, 0, true);
        services.SelectBlendMode(0, 255);
        services.ApplyScreenFilter(1);
        // A result of 1 refreshes the cached map screenshot picture.
        if (services.CaptureScreen() == 1) PictureCache.Refresh("<MAP_SCREENSHOT>");
        services.DrawPictureLayer(0);
        services.SetColourMultiplier(255, 255, 255);
        services.DrawMessageWindow();
        services.DrawChoiceWindow();
        services.DrawPictureLayer(1);
        services.SetSamplingFilter(0);

        const int left = SystemState.flashFramesLeft;
        const int total = SystemState.flashDuration;
        if (left > 0 && total > 0) {
            // The flash fades with the frames left: 15 of 30 gives an alpha of 127.
            services.SelectBlendMode(1, ClampColour(left * 255 / total));
            services.SetColourMultiplier(255, 255, 255);
            // The channels are packed as red in bits 16 to 23, green in 8 to 15 and blue in 0 to
            // 7.
            const uint32_t colour = (static_cast<uint32_t>(ClampColour(SystemState.flashR)) << 16) |
                                    (static_cast<uint32_t>(ClampColour(SystemState.flashG)) << 8) |
                                    static_cast<uint32_t>(ClampColour(SystemState.flashB));
            services.DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight, colour, true);
        }
        services.DrawTransition();
        services.DrawTextInputFields();
    }

    services.UpdateStatusLine();
    services.ApplyScreenFilter(2);
    services.UpdateDebugWindow();
    // Sprite reload requests stay set until a frame is drawn, since only Draw clears them.
    Display.SpriteReloadRequest = 0;
    // The draw time is kept in microseconds.
    Display.DrawDuration = services.GetMicrosecondTick() - t0;
}
