// Renderer throughput: 2,000 turned, alpha-blended 64x64 sprites a frame
// on a 640x480 screen, and 1,000 mixed pictures a frame drawn the way the
// picture layers draw them (turned, tinted with the second additive draw,
// nine-slice windows), headless (offscreen EGL) and presented.
// Reported as presented frames per second with the CPU time of the whole
// process (a software rasteriser draws on worker threads) and of the main
// thread, and the cores available; the figure goes in docs/platform.md.
#include "bench/bench_timing.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "picture/game_screen_picture.h"
#include "runtime/game_state.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

bool MakeContext()
{
    static bool made = false;
    if (made) return true;
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("zorv-bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return false;
    made = platform::InitGraphics(640, 480) == 0;
    return made;
}

int MakeSprite()
{
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = rgba.data() + (y * 64 + x) * 4;
            double d = std::hypot(x - 31.5, y - 31.5);
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = 200;
            p[3] = d < 30 ? 255 : d < 32 ? 128 : 0;
        }
    auto png = platform::EncodePng(rgba.data(), 64, 64, 1, true);
    return platform::CreateImageFromFileImage(png->data(), static_cast<int64_t>(png->size()));
}

// The CPUs this process may run on.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : static_cast<int>(std::thread::hardware_concurrency());
}

// Whole frames as the game shows them: draw, present, and wait until the
// GPU (llvmpipe's worker threads, headless) has finished the present.
void BM_RotatedAlphaSprites(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    const int sprite = MakeSprite();
    const int count = static_cast<int>(state.range(0));
    int frame = 0;
    const bench::FrameClock clock;
    for (auto _ : state) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        platform::SelectBlendMode(platform::BLEND_ALPHA, 200);
        for (int i = 0; i < count; ++i) {
            float x = static_cast<float>((i * 37 + frame * 3) % 640);
            float y = static_cast<float>((i * 91) % 480);
            platform::DrawImageRotatedScaledF(x, y, 1.0, (i + frame) * 0.01, sprite, 1);
        }
        if (platform::PresentFrame() != 0) {
            state.SkipWithError("present failed");
            break;
        }
        glFinish();
        ++frame;
    }
    clock.Report(state);
    state.counters["cores"] = UsableCores();
    platform::ReleaseHandle(sprite);
}
BENCHMARK(BM_RotatedAlphaSprites)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pictures as scripts leave them: a third turned, a third tinted red (the
// multiplier draw and the additive one), a third 96x64 nine-slice windows
// of the sprite cut 3 x 3.
std::vector<Game_ScreenPicture> MixedPictures(int sprite, int count)
{
    std::vector<int32_t> cells;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) cells.push_back(platform::CreateSubImage(c * 21, r * 21, 21, 21, sprite));
    std::vector<Game_ScreenPicture> pictures(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Game_ScreenPicture& p = pictures[static_cast<size_t>(i)];
        p.id = i;
        p.notShown = false;
        p.x = p.xFrom = (i * 37) % 600;
        p.y = p.yFrom = (i * 91) % 440;
        p.opacity = p.opacityFrom = 200;
        p.width = p.widthFrom = 64;
        p.height = p.heightFrom = 64;
        p.imageHandle = sprite;
        p.cellHandles = {sprite};
        switch (i % 3) {
        case 0: p.angle = p.angleFrom = (i * 45) % 3600 + 1; break;
        case 1: p.tintColor = p.tintColorFrom = 150 * 65536 + 100 * 256 + 100; break;
        default:
            p.isSizedPicture = true;
            p.width = p.height = 21;
            p.cellsX = 96;
            p.cellsY = 64;
            p.cellHandles = cells;
            break;
        }
    }
    return pictures;
}

void BM_MixedPictures(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    ResetGameState(ResetScope::Program);
    const int sprite = MakeSprite();
    std::vector<Game_ScreenPicture> pictures = MixedPictures(sprite, static_cast<int>(state.range(0)));
    const bench::FrameClock clock;
    for (auto _ : state) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        for (Game_ScreenPicture& p : pictures) p.Draw();
        if (platform::PresentFrame() != 0) {
            state.SkipWithError("present failed");
            break;
        }
        glFinish();
    }
    clock.Report(state);
    state.counters["cores"] = UsableCores();
    pictures.clear();
    platform::ReleaseAllImages();
}
BENCHMARK(BM_MixedPictures)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
