/*
 * Keeps one hidden SDL window and OpenGL ES 3 context in file-scope statics that every test
 * shares, and builds the platform renderer on it. SetUpGraphics makes the context current and
 * reinitialises the renderer after releasing what an earlier test left. RecreateGraphicsContext
 * swaps in a fresh context between the platform's loss and restore calls. ReadWindowPixels reads
 * the window back top row first, and MatchesGolden compares RGBA buffers with golden PNGs.
 */
#include "tests/support/graphics_context.h"

#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "tests/support/test_env.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

// Null until MakeContext succeeds, and reset to null once SDL video has been shut down, because
// the handles are dead by then.
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

// Creates only what is missing, first the window and then the context, and reuses both across
// tests; each successful path ends by making the context current.
bool MakeContext()
{
    // A test that started and ended the platform quit SDL, and with it this
    // window and context.
    if (window && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        window = nullptr;
        context = nullptr;
    }
    if (!window) {
        // Starts the video subsystem only if it is not already running, so an earlier init is left
        // in place.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("zorv-test", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
    }
    if (!context) {
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
    }
    return SDL_GL_MakeCurrent(window, context) == 0;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, so neither golden-out nor a new golden folder needs to exist
// beforehand.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

bool SetUpGraphics(int screenWidth, int screenHeight)
{
    if (!MakeContext()) return false;
    // Only a renderer still live from an earlier call has images, pixel buffers and masks to
    // release before it is reinitialised.
    if (platform::IsGraphicsReady()) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ReleaseAllImages(0);
        platform::ReleaseAllPixelBuffers();
        platform::ReleaseAllMasks();
        platform::DeleteMaskLayer();
    }
    if (platform::InitGraphics(screenWidth, screenHeight) != 0) return false;
    // Resets the drawing state: the screen target is cleared, blending is off at full alpha, the
    // colour multiplier is white, the sampling filter is 0, the mask layer is off and there is no
    // restore handler, so no test inherits another's state.
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    platform::SelectBlendMode(platform::BLEND_NONE, 255);
    platform::SetColourMultiplier(255, 255, 255);
    platform::SetSamplingFilter(0);
    platform::EnableMaskLayer(0);
    platform::SetDeviceRestoreHandler(nullptr);
    return true;
}

// The order matters: the platform prepares before the old context is deleted, and restores only
// after MakeContext has made the new one current.
bool RecreateGraphicsContext()
{
    platform::PrepareGraphicsForContextLoss();
    // Only the context is destroyed and the window stays, so MakeContext just creates a new
    // context on the same window.
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
    if (!MakeContext()) return false;
    return platform::RestoreGraphicsAfterContextLoss() == 0;
}

std::vector<uint8_t> ReadWindowPixels(int x, int y, int width, int height)
{
    SDL_Window* current = SDL_GL_GetCurrentWindow();
    // Gives an empty result when no window is current or the rectangle is empty.
    if (!current || width <= 0 || height <= 0) return {};
    int drawableWidth = 0, drawableHeight = 0;
    // The drawable height is needed to flip y, because GL counts rows from the bottom; the default
    // framebuffer is bound and rows are tightly packed so they can be copied straight.
    SDL_GL_GetDrawableSize(current, &drawableWidth, &drawableHeight);
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The window's framebuffer has its origin at the bottom left.
    glReadPixels(x, drawableHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // Rows arrive bottom first, so copying row height-1-r to row r puts the top first; for a
    // height of 3, GL row 2 becomes output row 0.
    std::vector<uint8_t> out(rows.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r)
        std::copy_n(rows.data() + static_cast<size_t>(height - 1 - r) * stride, stride, out.data() + static_cast<size_t>(r) * stride);
    return out;
}

std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

Rgba PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    // Offset is (y*width + x)*4: for a width of 10, pixel (3, 2) starts at byte 92.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> PngBytes(const std::vector<uint8_t>& rgba, int width, int height, bool withAlpha)
{
    // An encoding failure gives an empty vector instead of an error.
    auto bytes = platform::EncodePng(rgba.data(), width, height, 6, withAlpha);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

std::string WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    WriteFile(path, PngBytes(rgba, width, height));
    return path.string();
}

// Encodes to PNG first, because the platform call takes file bytes rather than raw pixels.
int ImageFromPixels(const std::vector<uint8_t>& rgba, int width, int height)
{
    auto png = PngBytes(rgba, width, height, true);
    return platform::CreateImageFromFileImage(png.data(), static_cast<int64_t>(png.size()));
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint8_t>& rgba, int width,
                                         int height, int tolerance)
{
    namespace fs = std::filesystem;
    const fs::path golden = SourceDir() / "tests" / "golden" / (name + ".png");
    const fs::path outDir = BinaryDir() / "golden-out";
    const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
    const bool updating = update && std::string(update) == "1";
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return ::testing::AssertionFailure() << "frame of " << name << " has the wrong size";

    auto bytes = ReadFile(golden);
    auto expected = bytes.empty() ? std::nullopt : platform::DecodePng(bytes.data(), bytes.size());
    std::string problem;
    int mismatches = 0;
    // The difference image holds each channel's absolute difference times 8, capped at 255, with
    // alpha forced opaque: a difference of 3 shows as 24 and one of 40 as 255.
    std::vector<uint8_t> diff(rgba.size(), 0);
    if (!expected) {
        problem = "golden image " + golden.string() + " is missing or unreadable";
    } else if (expected->width != width || expected->height != height) {
        problem = "golden image is " + std::to_string(expected->width) + "x" + std::to_string(expected->height) +
                  ", frame is " + std::to_string(width) + "x" + std::to_string(height);
    } else {
        int firstX = -1, firstY = -1;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            bool bad = false;
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(int(rgba[i + c]) - int(expected->rgba[i + c]));
                // Tolerance applies per channel, and a single channel over it marks the whole
                // pixel bad.
                if (d > tolerance) bad = true;
                diff[i + c] = static_cast<uint8_t>(std::min(255, d * 8));
            }
            diff[i + 3] = 255;
            if (bad) {
                if (mismatches == 0) {
                    // i/4 is the pixel index, split into column and row: for a width of 10, byte
                    // 92 is pixel 23, at (3, 2).
                    firstX = static_cast<int>(i / 4) % width;
                    firstY = static_cast<int>(i / 4) / width;
                }
                ++mismatches;
            }
        }
        if (mismatches)
            problem = std::to_string(mismatches) + " pixels differ by more than " + std::to_string(tolerance) +
                      ", the first at (" + std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
    }
    if (problem.empty()) return ::testing::AssertionSuccess();
    // Updating rewrites the golden for any problem, including a wrong size or a missing file.
    if (updating) {
        WriteFile(golden, PngBytes(rgba, width, height, true));
        return ::testing::AssertionSuccess();
    }
    // The actual frame is saved on every failure, but the difference image only when pixels were
    // compared and some differed.
    WriteFile(outDir / (name + ".actual.png"), PngBytes(rgba, width, height, true));
    if (mismatches) WriteFile(outDir / (name + ".diff.png"), PngBytes(diff, width, height, true));
    return ::testing::AssertionFailure() << name << ": " << problem << " (actual and difference images in "
                                         << outDir.string() << ")";
}

} // namespace testsupport
