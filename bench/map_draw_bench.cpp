// The map screen as the game draws it: a 40 x 30 map with all three tile
// layers (chips and autotiles), 100 character sprites and the hero, at
// 640 x 480, drawn by the scene (tiles, sprites, draw order) headless and
// waited for. Reported as frames per second; the figure goes in
// docs/performance.md.
#include "bench/bench_timing.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/archive_aware_file.h"
#include "files/path_utilities.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/loaded_graphics.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "runtime/main_scene.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/map_images.h"
#include "tools/gamekit/test_game.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int SPRITES = 100;

// The game folder with the images, and the map shown with its characters.
bool SetUpMapGame(const std::filesystem::path& folder)
{
    platform::SetHeadless(true);
    if (!platform::IsStartedUp()) {
        platform::ConfigureScreen(640, 480, 32, 60);
        if (platform::StartUp() != 0) return false;
    }
    if (!platform::IsGraphicsReady() && platform::InitGraphics(640, 480) != 0) return false;
    gamekit::StartInMemoryGame();
    BasicGameData.CharacterExtraGraphic() = 0;  // no shadow sheets here
    std::filesystem::create_directories(folder / "Data" / "MapChip");
    std::filesystem::create_directories(folder / "Data" / "CharaChip");
    gamekit::WriteFileBytes(folder / "Data" / "MapChip" / "fixture.png", gamekit::TilesetPng(16, 32));
    gamekit::WriteFileBytes(folder / "Data" / "MapChip" / "water.png", gamekit::AutotilePng(3, 32));
    gamekit::WriteFileBytes(folder / "Data" / "CharaChip" / "walker.png", gamekit::CharacterSheetPng(6, 4, 32, 48));
    ResetFileLayer();
    ExeFolder = folder.string() + "/";
    SetExeFolder(ExeFolder);
    DataFolderName = "Data/";
    DataFolderPath = ExeFolder + DataFolderName;

    MapData map = gamekit::OpenMap(40, 30);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 30; ++y) {
            map.Layers[0][static_cast<size_t>(x)][static_cast<size_t>(y)] = (x + y) % 8;
            map.Layers[1][static_cast<size_t>(x)][static_cast<size_t>(y)] = (x * 7 + y) % 3 == 0 ? 2 * 100'000 + 1234 : 8;
            map.Layers[2][static_cast<size_t>(x)][static_cast<size_t>(y)] = (x + 2 * y) % 5 == 0 ? 9 : 100'000;
        }
    }
    TileSet tiles = gamekit::FixtureTileSet();
    tiles.Files[1] = "MapChip/water.png";
    tiles.TileFlags[9 + 32] = 0x100;
    gamekit::ShowMap(map, tiles);
    MapEvent record;
    for (int i = 0; i < SPRITES; ++i) {
        record.Id = i;
        Game_Event& e = GameMap.events.emplace_back(1, record);
        e.SetGraphic("CharaChip/walker.png");
        e.MoveTo((i * 7) % 20, (i * 3) % 15, 0);
        e.direction = static_cast<int16_t>(2 + 2 * (i % 4));
    }
    Hero.SetGraphic("CharaChip/walker.png");
    Hero.MoveTo(10, 7, 0);
    return true;
}

void BM_MapScreen(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / "zorv-map-bench";
    if (!SetUpMapGame(folder)) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    auto scene = std::make_unique<MainScene>();
    const bench::FrameClock clock;
    int frame = 0;
    for (auto _ : state) {
        GameMap.animationCounter = frame;
        for (auto& e : GameMap.events) e.pattern = static_cast<int16_t>(frame / 10 % 3);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        scene->DrawMap();
        // Until the GPU (llvmpipe's worker threads, headless) has drawn it.
        glFinish();
        ++frame;
    }
    clock.Report(state);
    scene.reset();
    ReleaseLoadedGraphics();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MapScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
