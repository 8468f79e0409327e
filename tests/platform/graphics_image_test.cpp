// Images and their handles, sub-images as live views, captures, pixel
// buffers, saving, the screen across presents and a lost GL context.
#include "files/data_image.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using testsupport::MakePixels;
using testsupport::PixelAt;
using testsupport::Rgba;

namespace {

// Tests image handles, sub-images, decoding, captures, pixel buffers, saved files and a lost
// context on a 16x12 headless screen, reading pixels back to check each result. SetUp skips every
// test when no OpenGL ES 3 context can be made. Solid and Quarters build RGBA byte vectors rather
// than handles, so each test chooses to turn them into an image, PNG bytes in memory or a file.
// Quarters gives each quadrant its own colour and adds a blue ramp, so a wrong offset shows in the
// pixels. ReadFile loads a saved file's bytes for the decoders.
class GraphicsImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::SetUpGraphics(16, 12)) GTEST_SKIP() << "no OpenGL ES 3 context";
    }

    static std::vector<uint8_t> Solid(int w, int h, Rgba c)
    {
        return MakePixels(w, h, [c](int, int) { return c; });
    }

    static std::vector<uint8_t> Quarters(int w, int h)
    {
        return MakePixels(w, h, [w, h](int x, int y) {
            // Red is 255 in the left half, green 255 in the top half, and blue is x*10. In a 4x4
            // image, (2,2) is (0,0,20,255).
            return Rgba{uint8_t(x < w / 2 ? 255 : 0), uint8_t(y < h / 2 ? 255 : 0), uint8_t(x * 10), 255};
        });
    }

    static std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        // The stream iterators copy raw bytes, zeros included; a file that failed to open yields
        // an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(GraphicsImages, HandleCountFollowsCreateSubImageAndRelease)
{
    // Counts are taken relative to base, since handles may already exist before the test.
    const int base = platform::CountImageHandles();
    int a = testsupport::ImageFromPixels(Solid(4, 4, {1, 2, 3, 255}), 4, 4);
    int b = platform::CreateRenderTargetImage(8, 8, 1);
    int sub = platform::CreateSubImage(1, 1, 2, 2, a);
    int subOfSub = platform::CreateSubImage(1, 0, 1, 1, sub);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(sub, 0);
    ASSERT_GT(subOfSub, 0);
    // Sub-images, including a sub-image of a sub-image, each count as one handle.
    EXPECT_EQ(platform::CountImageHandles(), base + 4);

    // Releasing the parent keeps the sub-images drawable.
    EXPECT_EQ(platform::ReleaseHandle(a), 0);
    EXPECT_EQ(platform::CountImageHandles(), base + 3);
    // The sub-image still draws after its parent's handle is gone.
    EXPECT_EQ(platform::DrawImage(0, 0, sub, 1), 0);
    // A double release, and a stale handle whose slot was reused, are harmless.
    EXPECT_EQ(platform::ReleaseHandle(a), -1);
    int reuse = platform::CreateRenderTargetImage(2, 2, 0);
    // A new image may reuse the freed slot but gets a different handle value, so the stale handle
    // stays invalid.
    EXPECT_NE(reuse, a);
    EXPECT_EQ(platform::ReleaseHandle(a), -1);
    // The four live handles are b, sub, subOfSub and reuse.
    EXPECT_EQ(platform::CountImageHandles(), base + 4);
    int w = 0, h = 0;
    EXPECT_EQ(platform::GetImageSize(reuse, &w, &h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(platform::GetImageSize(a, &w, &h), -1);

    // With argument 0, every handle is released, including any that existed before base was
    // counted.
    EXPECT_EQ(platform::ReleaseAllImages(0), 0);
    EXPECT_EQ(platform::CountImageHandles(), 0);
    EXPECT_EQ(platform::ReleaseHandle(sub), -1);
}

TEST_F(GraphicsImages, SubImagesRejectRectanglesOutsideTheirParent)
{
    int a = platform::CreateRenderTargetImage(4, 4, 0);
    struct Case {
        int x, y, w, h;
    };
    // Rejected rows: negative x, x+w past 4, zero width, y at the bottom edge, and width 5 on a
    // 4-wide parent.
    for (Case c : {Case{-1, 0, 2, 2}, Case{3, 0, 2, 1}, Case{0, 0, 0, 1}, Case{0, 4, 1, 1}, Case{0, 0, 5, 4}})
        EXPECT_EQ(platform::CreateSubImage(c.x, c.y, c.w, c.h, a), -1) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_GT(platform::CreateSubImage(0, 0, 4, 4, a), 0);
    // An unknown parent handle is rejected too.
    EXPECT_EQ(platform::CreateSubImage(0, 0, 1, 1, 12345), -1);
}

TEST_F(GraphicsImages, SubImageShowsItsParentsPixelsAfterARefill)
{
    auto first = Quarters(4, 4);
    auto png = testsupport::PngBytes(first, 4, 4);
    int parent = platform::CreateImageFromFileImage(png.data(), static_cast<int64_t>(png.size()));
    int sub = platform::CreateSubImage(2, 2, 2, 2, parent);
    ASSERT_GT(sub, 0);
    // The sub-image starts at (2,2), the bottom-right quadrant, where Quarters gives (0,0,20,255).
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(sub), 2, 0, 0), (Rgba{0, 0, 20, 255}));

    // Refilled from memory...
    auto second = Solid(4, 4, {9, 99, 199, 255});
    auto png2 = testsupport::PngBytes(second, 4, 4);
    ASSERT_EQ(platform::RecreateImageFromFileImage(png2.data(), static_cast<int64_t>(png2.size()), parent), 0);
    // The sub-image sees the refilled parent without being recreated; its (1,1) is the parent's
    // (3,3).
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(sub), 2, 1, 1), (Rgba{9, 99, 199, 255}));

    // ...and from a file, which also reaches a draw of the sub-image.
    testsupport::TempFolder folder("reload");
    auto third = Solid(4, 4, {200, 10, 10, 255});
    auto path = folder.Path() / "third.png";
    // The temporary ofstream is flushed and closed at the end of this statement, before
    // ReloadImageFile opens the file.
    std::ofstream(path, std::ios::binary).write(
        reinterpret_cast<const char*>(testsupport::PngBytes(third, 4, 4).data()),
        static_cast<std::streamsize>(testsupport::PngBytes(third, 4, 4).size()));
    ASSERT_EQ(ReloadImageFile(path.string(), parent), 0);
    platform::DrawImage(5, 5, sub, 0);
    // The sub-image's first pixel lands at (5,5), and a 1x1 read there shows the reloaded colour.
    EXPECT_EQ(PixelAt(platform::ReadRenderTargetPixels(5, 5, 1, 1), 1, 0, 0), (Rgba{200, 10, 10, 255}));
}

TEST_F(GraphicsImages, UndecodableFilesGiveMinusOneAndNoHandle)
{
    auto png = testsupport::PngBytes(Quarters(8, 8), 8, 8);
    const int before = platform::CountImageHandles();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Dropping the last 12 bytes removes the PNG's final IEND chunk, which is exactly 12 bytes
    // long.
    std::vector<Case> cases = {{"truncated png", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)}},
                               {"png without its end", {png.begin(), png.end() - 12}},
                               {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
                               {"empty", {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CreateImageFromFileImage(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), -1)
            << c.name;
    }
    // A null pointer with a non-zero size is rejected.
    EXPECT_EQ(platform::CreateImageFromFileImage(nullptr, 100), -1);
    EXPECT_EQ(LoadImageFile("no/such/file.png"), -1);
    int img = testsupport::ImageFromPixels(Quarters(8, 8), 8, 8);
    EXPECT_EQ(platform::RecreateImageFromFileImage(cases[0].bytes.data(), static_cast<int64_t>(cases[0].bytes.size()), img), -1);
    // A failed recreate leaves the image as it was: Quarters at (0,0) is (255,255,0,255).
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(img), 8, 0, 0), (Rgba{255, 255, 0, 255})); // unchanged
    // Only img was added, so none of the failed calls left a handle behind.
    EXPECT_EQ(platform::CountImageHandles(), before + 1);
}

TEST_F(GraphicsImages, ScreenKeepsItsFrameAcrossPresents)
{
    platform::DrawRectangle(2, 2, 6, 5, platform::MakeColour(10, 200, 30), 1);
    auto before = platform::ReadImagePixels(platform::SCREEN_TARGET);
    ASSERT_EQ(platform::PresentFrame(), 0);
    // Two presents would cycle through two buffers, so an equal read shows the frame is kept
    // rather than swapped away.
    ASSERT_EQ(platform::PresentFrame(), 0);
    EXPECT_EQ(platform::ReadImagePixels(platform::SCREEN_TARGET), before);
    EXPECT_EQ(platform::GetRenderTarget(), platform::SCREEN_TARGET);
    // The rectangle's right and bottom edges 6 and 5 are exclusive, so (5,4) is its last pixel.
    EXPECT_EQ(PixelAt(before, 16, 5, 4), (Rgba{10, 200, 30, 255}));
}

TEST_F(GraphicsImages, ClearAndRectangleEdgesAreExclusive)
{
    platform::DrawRectangle(0, 0, 16, 12, platform::MakeColour(255, 255, 255), 1);
    platform::ClearRenderTargetArea(4, 4, 8, 6);
    platform::DrawRectangle(10, 2, 14, 9, platform::MakeColour(255, 0, 0), 0);
    auto px = platform::ReadImagePixels(platform::SCREEN_TARGET);
    struct Case {
        int x, y;
        Rgba want;
    };
    const Rgba W{255, 255, 255, 255}, K{0, 0, 0, 255}, R{255, 0, 0, 255};
    // The clear covers x 4..7 and y 4..5. The outline runs along x 10 and 13 and y 2 and 8, never
    // reaching 14 or 9, and its interior stays white.
    for (Case c : {Case{3, 4, W}, Case{4, 4, K}, Case{7, 5, K}, Case{8, 5, W}, Case{7, 6, W}, Case{10, 2, R},
                   Case{13, 2, R}, Case{14, 2, W}, Case{13, 8, R}, Case{13, 9, W}, Case{11, 3, W}, Case{10, 5, R},
                   Case{12, 5, W}})
        EXPECT_EQ(PixelAt(px, 16, c.x, c.y), c.want) << "(" << c.x << ", " << c.y << ")";
}

TEST_F(GraphicsImages, CapturesAndPixelBuffersCopyTheCurrentTarget)
{
    int src = testsupport::ImageFromPixels(Quarters(16, 12), 16, 12);
    platform::DrawImage(0, 0, src, 0);
    auto screen = platform::ReadImagePixels(platform::SCREEN_TARGET);

    int copy = platform::CreateEmptyImage(16, 12, 0);
    ASSERT_EQ(platform::CaptureRenderTargetToImage(0, 0, 16, 12, copy, 1), 0);
    // A capture of the whole screen must match it byte for byte.
    EXPECT_EQ(platform::ReadImagePixels(copy), screen);

    const int buffersBefore = platform::CountPixelBuffers();
    int buffer = platform::CreatePixelBuffer(16, 12);
    ASSERT_GT(buffer, 0);
    ASSERT_EQ(platform::CapturePixelBuffer(0, 0, 16, 12, buffer), 0);
    // The screen may change afterwards; the buffer holds the old frame.
    platform::ClearRenderTarget();
    int fromBuffer = platform::CreateImageFromPixelBuffer(buffer);
    ASSERT_GT(fromBuffer, 0);
    EXPECT_EQ(platform::ReadImagePixels(fromBuffer), screen);
    EXPECT_EQ(platform::CountPixelBuffers(), buffersBefore + 1);
    EXPECT_EQ(platform::DeletePixelBuffer(buffer), 0);
    EXPECT_EQ(platform::DeletePixelBuffer(buffer), -1);
    // Once the buffer is deleted, it can neither be deleted again nor turned into an image.
    EXPECT_EQ(platform::CreateImageFromPixelBuffer(buffer), -1);
    platform::CreatePixelBuffer(2, 2);
    // Release-all also frees a buffer whose handle was never kept.
    platform::ReleaseAllPixelBuffers();
    EXPECT_EQ(platform::CountPixelBuffers(), 0);
}

TEST_F(GraphicsImages, SavedPngPassesPngcheckAndHoldsTheFrame)
{
    int src = testsupport::ImageFromPixels(Quarters(16, 12), 16, 12);
    platform::DrawImage(0, 0, src, 0);
    platform::DrawRectangle(3, 3, 9, 7, platform::MakeColour(40, 50, 60), 1);
    testsupport::TempFolder folder("save");
    const auto path = folder.Path() / "ScreenShot_test.png";
    // Corners (2,1) and (14,11) give a 12x10 image, so the far edges are exclusive.
    ASSERT_EQ(platform::SaveImageAreaAsPng(path.string(), platform::SCREEN_TARGET, 2, 1, 14, 11, 6), 0);
    // No ".tmp" file may remain beside the saved PNG.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    const std::string command = "pngcheck -q '" + path.string() + "' >/dev/null 2>&1";
    // pngcheck runs only when it is installed; otherwise that check is silently left out.
    if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(command.c_str()), 0) << "pngcheck refused the file";
    }

    auto bytes = ReadFile(path);
    auto decoded = platform::DecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width, 12);
    ASSERT_EQ(decoded->height, 10);
    auto frame = platform::ReadImagePixels(platform::SCREEN_TARGET);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(PixelAt(decoded->rgba, 12, x, y), PixelAt(frame, 16, x + 2, y + 1)) << x << "," << y;

    // An unknown image handle and a missing directory both make the save fail.
    EXPECT_EQ(platform::SaveImageAreaAsPng((folder.Path() / "none.png").string(), 999, 0, 0, 4, 4, 6), -1);
    EXPECT_EQ(platform::SaveImageAreaAsPng((folder.Path() / "missing/dir.png").string(), platform::SCREEN_TARGET,
                                           0, 0, 4, 4, 6),
              -1);
}

TEST_F(GraphicsImages, SavedJpegDecodesCloseToTheFrame)
{
    platform::DrawRectangle(0, 0, 16, 12, platform::MakeColour(200, 120, 40), 1);
    testsupport::TempFolder folder("jpeg");
    const auto path = folder.Path() / "capture.jpg";
    ASSERT_EQ(platform::SaveScreenAreaAsJpeg(path.string(), 0, 0, 16, 12, 95, 1), 0);
    auto bytes = ReadFile(path);
    auto decoded = platform::DecodeJpeg(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 16);
    Rgba c = PixelAt(decoded->rgba, 16, 8, 6);
    // A tolerance of 3 allows for JPEG loss; a flat colour keeps the centre pixel close.
    EXPECT_NEAR(c.r, 200, 3);
    EXPECT_NEAR(c.g, 120, 3);
    EXPECT_NEAR(c.b, 40, 3);
}

TEST_F(GraphicsImages, ImagesKeepTheirPixelsAcrossALostContext)
{
    int src = testsupport::ImageFromPixels(Quarters(16, 12), 16, 12);
    int sub = platform::CreateSubImage(8, 6, 8, 6, src);
    int target = platform::CreateRenderTargetImage(4, 4, 1);
    platform::SelectRenderTarget(target);
    platform::DrawRectangle(1, 1, 3, 3, platform::MakeColour(1, 2, 3), 1);
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::DrawImage(0, 0, src, 0);
    const auto srcPixels = platform::ReadImagePixels(src);
    const auto subPixels = platform::ReadImagePixels(sub);
    const auto targetPixels = platform::ReadImagePixels(target);
    const auto screenPixels = platform::ReadImagePixels(platform::SCREEN_TARGET);
    // Pixels of a plain image, a sub-image, a render target and the screen are recorded before the
    // context is lost.
    int calls = 0;
    platform::SetDeviceRestoreHandler([&] { ++calls; });

    ASSERT_TRUE(testsupport::RecreateGraphicsContext());
    // The restore handler must run exactly once per recreated context.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::ReadImagePixels(src), srcPixels);
    EXPECT_EQ(platform::ReadImagePixels(sub), subPixels);
    EXPECT_EQ(platform::ReadImagePixels(target), targetPixels);
    EXPECT_EQ(platform::ReadImagePixels(platform::SCREEN_TARGET), screenPixels);
    // Drawing goes on as before.
    platform::DrawImage(0, 0, sub, 0);
    // After the restore, drawing the sub-image still puts its first pixel at (0,0) on the screen.
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(platform::SCREEN_TARGET), 16, 0, 0), PixelAt(subPixels, 8, 0, 0));
    // Clearing the handler keeps the lambda, which refers to the local calls, from running after
    // this test returns.
    platform::SetDeviceRestoreHandler(nullptr);
}

} // namespace
