#include "runtime/main_scene.h"

#include "core/startup.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"

MainScene::MainScene()
{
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
