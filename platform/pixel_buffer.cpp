// Captures of render targets into images and CPU-side pixel buffers, and
// saving areas as PNG or JPEG files.
#include "platform/file_replace.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "platform/renderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform {

using gfx::TheRenderer;

namespace {

// x and y are the top-left corner, and w and h are always positive once ClipArea fills the area
// in.
struct Area {
    int x, y, w, h;
};

// The part of (x1, y1)-(x2, y2) that lies inside a width x height surface.
bool ClipArea(int x1, int y1, int x2, int y2, int width, int height, Area& out)
{
    // The corners may come in either order, and x2 and y2 are exclusive; (50, 20)-(10, 200) on a
    // 100 x 100 surface becomes x 10..50 and y 20..100, which gives {10, 20, 40, 80}.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width);
    y2 = std::min(y2, height);
    if (x2 <= x1 || y2 <= y1) return false;
    out = {x1, y1, x2 - x1, y2 - y1};
    return true;
}

bool WriteImageFile(std::string_view path, const std::vector<uint8_t>& bytes)
{
    return ReplaceFileContents(std::string(path), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace

// Copies the clipped area of the current render target into the image's place in its texture,
// which starts at img->x, img->y. The last argument is ignored, and the result is 0 or -1.
int CaptureRenderTargetToImage(int x1, int y1, int x2, int y2, int image, int)
{
    auto& r = TheRenderer();
    gfx::Image* img = r.images.Get(image);
    gfx::Texture* source = r.TargetTexture();
    // The copy is refused when the image's own texture is the target, because then the source and
    // the destination would be the same texture.
    if (!img || !source || img->texture.get() == source) return -1;
    Area a;
    if (!ClipArea(x1, y1, x2, y2, source->width, source->height, a)) return -1;
    // The area is cut to the image's size and anchored at the area's top-left corner.
    a.w = std::min(a.w, img->width);
    a.h = std::min(a.h, img->height);
    // Flush runs before the texture is read, so that drawing the renderer still holds back is in
    // the target when it is copied.
    r.Flush();
    // The target's framebuffer is bound so that glCopyTexSubImage2D reads from it.
    glBindFramebuffer(GL_FRAMEBUFFER, r.FramebufferOf(*source));
    glBindTexture(GL_TEXTURE_2D, img->texture->id);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, img->x, img->y, a.x, a.y, a.w, a.h);
    return 0;
}

int CreatePixelBuffer(int width, int height)
{
    // Sides run from 1 to MAX_IMAGE_SIDE; the pixels start as transparent black, 4 bytes each, and
    // the handle comes from the renderer's pixel-buffer table.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) return -1;
    auto buffer = std::make_unique<gfx::PixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return TheRenderer().pixelBuffers.Add(std::move(buffer));
}

int CapturePixelBuffer(int x1, int y1, int x2, int y2, int bufferHandle)
{
    auto& r = TheRenderer();
    gfx::PixelBuffer* buffer = r.pixelBuffers.Get(bufferHandle);
    gfx::Texture* source = r.TargetTexture();
    if (!buffer || !source || !r.Ready()) return -1;
    Area a;
    if (!ClipArea(x1, y1, x2, y2, source->width, source->height, a)) return -1;
    // A capture larger than the buffer keeps only its top-left part.
    a.w = std::min(a.w, buffer->width);
    a.h = std::min(a.h, buffer->height);
    auto pixels = r.ReadTexture(*source, a.x, a.y, a.w, a.h);
    // ReadTexture rows are packed a.w * 4 bytes apart, while buffer rows are width * 4 apart; for
    // a 30-pixel area in a 64-wide buffer, each row copies 120 bytes to row * 256.
    for (int row = 0; row < a.h; ++row)
        std::copy_n(pixels.data() + static_cast<size_t>(row) * a.w * 4, static_cast<size_t>(a.w) * 4,
                    buffer->rgba.data() + static_cast<size_t>(row) * buffer->width * 4);
    return 0;
}

int CreateImageFromPixelBuffer(int bufferHandle)
{
    auto& r = TheRenderer();
    gfx::PixelBuffer* buffer = r.pixelBuffers.Get(bufferHandle);
    if (!buffer || !r.Ready()) return -1;
    // The true argument makes the new texture one with alpha, and the pixel data is the buffer's
    // rgba as it stands.
    auto texture = r.CreateTexture(buffer->width, buffer->height, true, buffer->rgba.data());
    if (!texture) return -1;
    auto image = std::make_unique<gfx::Image>();
    image->texture = std::move(texture);
    image->width = buffer->width;
    image->height = buffer->height;
    return r.images.Add(std::move(image));
}

int DeletePixelBuffer(int bufferHandle) { return TheRenderer().pixelBuffers.Release(bufferHandle) ? 0 : -1; }

int ReleaseAllPixelBuffers()
{
    TheRenderer().pixelBuffers.ReleaseAll();
    return 0;
}

int CountPixelBuffers() { return static_cast<int>(TheRenderer().pixelBuffers.Count()); }

int SaveImageAreaAsPng(std::string_view path, int image, int x1, int y1, int x2, int y2, int compression)
{
    auto& r = TheRenderer();
    int width = 0, height = 0;
    if (!r.Ready() || GetImageSize(image, &width, &height) != 0) return -1;
    Area a;
    if (!ClipArea(x1, y1, x2, y2, width, height, a)) return -1;
    // The whole image is read and then the area is cut out row by row; an area at x 10, y 5 of a
    // 100-wide image starts at byte (5 * 100 + 10) * 4 = 2040.
    const auto whole = ReadImagePixels(image);
    if (whole.empty()) return -1;
    std::vector<uint8_t> area(static_cast<size_t>(a.w) * a.h * 4);
    for (int row = 0; row < a.h; ++row)
        std::copy_n(whole.data() + (static_cast<size_t>(a.y + row) * width + a.x) * 4, static_cast<size_t>(a.w) * 4,
                    area.data() + static_cast<size_t>(row) * a.w * 4);
    // Only an image whose texture has alpha is saved with an alpha channel; the screen target
    // never is.
    bool withAlpha = false;
    if (image != SCREEN_TARGET) {
        gfx::Image* img = r.images.Get(image);
        withAlpha = img && img->texture->alpha;
    }
    auto bytes = EncodePng(area.data(), a.w, a.h, compression, withAlpha);
    if (!bytes || !WriteImageFile(path, *bytes)) return -1;
    return 0;
}

int SaveScreenAreaAsJpeg(std::string_view path, int x1, int y1, int x2, int y2, int quality, int sampling)
{
    auto& r = TheRenderer();
    gfx::Texture* source = r.TargetTexture();
    if (!r.Ready() || !source) return -1;
    Area a;
    if (!ClipArea(x1, y1, x2, y2, source->width, source->height, a)) return -1;
    // The read comes from the current render target, whichever it is, and any nonzero sampling is
    // passed on as true.
    auto pixels = r.ReadTexture(*source, a.x, a.y, a.w, a.h);
    auto bytes = EncodeJpeg(pixels.data(), a.w, a.h, quality, sampling != 0);
    if (!bytes || !WriteImageFile(path, *bytes)) return -1;
    return 0;
}

} // namespace platform
