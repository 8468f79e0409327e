// Images, render targets, drawing state and draw calls of the renderer.
#include "platform/graphics.h"
#include "platform/image_movie.h"

#include "platform/image_codec.h"
#include "platform/renderer.h"

#include <algorithm>
#include <cmath>

namespace platform {

using gfx::Image;
using gfx::TheRenderer;
using gfx::Vertex;

namespace {

// Used only by DrawEllipse, where 2 * PI is one full turn split into its segments.
constexpr double PI = 3.14159265358979323846;

// A position in target pixels kept as doubles, so pixel-centre offsets of 0.5 and rotated corners
// stay exact until MakeVertex narrows them to float.
struct Point {
    double x, y;
};

// Mirrors each row left to right in place by swapping 4-byte RGBA pixels from both ends toward the
// middle; with width 5, columns 0-4 and 1-3 swap and column 2 stays. Row order is unchanged, so
// the image is mirrored horizontally only.
void MirrorRows(DecodedImage& image)
{
    for (int y = 0; y < image.height; ++y) {
        // Rows are packed without padding, so row y starts y * width * 4 bytes in; the size_t cast
        // keeps that product out of int arithmetic.
        uint8_t* row = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width / 2; ++x)
            std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (image.width - 1 - x) * 4);
    }
}

// Wraps a texture in a new image record and registers it, returning the handle from images.Add, or
// -1 when the texture is null. x and y place the image's rectangle inside the texture; sub marks a
// sub-image, which RefillFromDecoded will not resize.
int AddImage(std::shared_ptr<gfx::Texture> texture, int x, int y, int w, int h, bool sub)
{
    if (!texture) return -1;
    auto image = std::make_unique<Image>();
    image->texture = std::move(texture);
    image->x = x;
    image->y = y;
    image->width = w;
    image->height = h;
    image->isSubImage = sub;
    return TheRenderer().images.Add(std::move(image));
}

// Makes a new whole image at the texture origin from decoded pixels; -1 when decoding gave nothing
// or the renderer is not ready. Mirroring happens before upload, so the texture itself holds the
// mirrored pixels.
int CreateFromDecoded(std::optional<DecodedImage> decoded, int mirror)
{
    if (!decoded || !TheRenderer().Ready()) return -1;
    if (mirror) MirrorRows(*decoded);
    auto texture = TheRenderer().CreateTexture(decoded->width, decoded->height, true, decoded->rgba.data());
    return AddImage(std::move(texture), 0, 0, decoded->width, decoded->height, false);
}

// Refills an image in place. A whole image may change size; a sub-image
// only takes pixels of its own size.
int RefillFromDecoded(std::optional<DecodedImage> decoded, int handle, int mirror)
{
    auto& r = TheRenderer();
    Image* image = r.images.Get(handle);
    if (!decoded || !image) return -1;
    if (mirror) MirrorRows(*decoded);
    // A sub-image shares its parent's texture, so it is only overwritten inside its own rectangle,
    // and a decoded picture of any other size is refused with -1.
    if (image->isSubImage) {
        if (decoded->width != image->width || decoded->height != image->height) return -1;
        r.UploadRegion(*image->texture, image->x, image->y, image->width, image->height, decoded->rgba.data());
        return 0;
    }
    // A whole image starts at its texture's origin, so the texture is re-uploaded at the decoded
    // size and the recorded size follows it.
    r.UploadTexture(*image->texture, decoded->width, decoded->height, decoded->rgba.data());
    image->width = decoded->width;
    image->height = decoded->height;
    return 0;
}

std::optional<DecodedImage> DecodeMemory(const void* bytes, int64_t count)
{
    // Null bytes or a non-positive count give no image without calling the decoder; otherwise
    // DecodeImageFile's result is passed on as it is.
    if (!bytes || count <= 0) return std::nullopt;
    return DecodeImageFile(static_cast<const uint8_t*>(bytes), static_cast<size_t>(count));
}

// Narrows the position to float and copies the four colour bytes, as ColourFor fills them, into
// the vertex.
Vertex MakeVertex(double x, double y, float u, float v, const uint8_t colour[4])
{
    return Vertex{static_cast<float>(x), static_cast<float>(y), u, v, colour[0], colour[1], colour[2], colour[3]};
}

// Draws a rectangle of an image onto four corners (TL, TR, BR, BL) as the
// triangles TL-TR-BL and TR-BR-BL.
int DrawImageCorners(const Image& image, double srcX, double srcY, double srcW, double srcH, const Point c[4],
                     int transparent, bool mirrorX, bool mirrorY, const gfx::BatchKey* keyOverride = nullptr)
{
    auto& r = TheRenderer();
    const gfx::Texture& t = *image.texture;
    // Texture coordinates add the image's x and y and divide by the whole texture's size, so a
    // sub-image samples only its own rectangle; a 32-wide sub-image at x 64 in a 256-wide texture
    // spans u 0.25 to 0.375.
    float u0 = static_cast<float>((image.x + srcX) / t.width);
    float u1 = static_cast<float>((image.x + srcX + srcW) / t.width);
    float v0 = static_cast<float>((image.y + srcY) / t.height);
    float v1 = static_cast<float>((image.y + srcY + srcH) / t.height);
    // Mirroring swaps the coordinates rather than the corners, so the quad keeps its place and
    // only the sampled picture is reversed.
    if (mirrorX) std::swap(u0, u1);
    if (mirrorY) std::swap(v0, v1);
    uint8_t colour[4];
    r.ColourFor(colour);
    // Six vertices forming two triangles that share the TR-BL diagonal: TL, TR, BL, then TR, BR,
    // BL, with c[3] as BL.
    Vertex v[6] = {
        MakeVertex(c[0].x, c[0].y, u0, v0, colour), MakeVertex(c[1].x, c[1].y, u1, v0, colour),
        MakeVertex(c[3].x, c[3].y, u0, v1, colour), MakeVertex(c[1].x, c[1].y, u1, v0, colour),
        MakeVertex(c[2].x, c[2].y, u1, v1, colour), MakeVertex(c[3].x, c[3].y, u0, v1, colour),
    };
    // A key from the caller replaces the usual one; tiling adds a scissor this way and rule
    // drawing adds its rule texture, while both reuse the same corner and uv logic.
    gfx::BatchKey key = keyOverride ? *keyOverride : r.KeyFor(t.id, transparent != 0);
    r.Submit(key, v, 6);
    return 0;
}

// Fills the corners in the TL, TR, BR, BL order DrawImageCorners expects; the bounds are not
// sorted, so x2 < x1 yields a horizontally mirrored quad.
void RectCorners(Point c[4], double x1, double y1, double x2, double y2)
{
    c[0] = {x1, y1};
    c[1] = {x2, y1};
    c[2] = {x2, y2};
    c[3] = {x1, y2};
}

// Corners of an image whose point (cx, cy) goes to (x, y), scaled and
// turned clockwise (y grows downward) about that point.
void TransformedCorners(Point c[4], double x, double y, double cx, double cy, double w, double h, double sx,
                        double sy, double angle)
{
    // Each corner is taken relative to the pivot (cx, cy), scaled, rotated and moved to (x, y).
    // With w 10, h 10, pivot (5, 5), scale 1 and angle PI/2, the top left corner (0, 0) lands at
    // (x + 5, y - 5), the top right of the turned picture.
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) {
        double dx = (xs[i] - cx) * sx, dy = (ys[i] - cy) * sy;
        c[i] = {x + dx * cs - dy * sn, y + dx * sn + dy * cs};
    }
}

// Draws a triangle list in one 0xRRGGBB colour by sampling the middle of the renderer's white
// texture, so shapes go through the same batch path as images. It returns -1 when the renderer is
// not ready or the list is empty, and its key always has the transparency flag set.
int SubmitShape(const std::vector<Point>& triangles, unsigned int colour)
{
    auto& r = TheRenderer();
    if (!r.Ready() || triangles.empty()) return -1;
    uint8_t c[4];
    // The packed colour is split into red, green and blue and handed to ColourFor, which fills the
    // four vertex colour bytes.
    r.ColourFor(c, static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>(colour & 0xFF));
    std::vector<Vertex> v;
    v.reserve(triangles.size());
    for (const Point& p : triangles) v.push_back(MakeVertex(p.x, p.y, 0.5f, 0.5f, c));
    r.Submit(r.KeyFor(r.white->id, true), v.data(), v.size());
    return 0;
}

// Splits the quad a-b-c-d into triangles a-b-d and b-c-d, the same diagonal that DrawImageCorners
// uses.
void AddQuad(std::vector<Point>& out, Point a, Point b, Point c, Point d)
{
    out.insert(out.end(), {a, b, d, b, c, d});
}

void AddRect(std::vector<Point>& out, double x1, double y1, double x2, double y2)
{
    // An empty or inverted rectangle adds nothing; DrawRectangle relies on this for outline pieces
    // that vanish on thin rectangles.
    if (x2 <= x1 || y2 <= y1) return;
    AddQuad(out, {x1, y1}, {x2, y1}, {x2, y2}, {x1, y2});
}

void AddThickLine(std::vector<Point>& out, double x1, double y1, double x2, double y2, double thickness)
{
    double dx = x2 - x1, dy = y2 - y1;
    double len = std::sqrt(dx * dx + dy * dy);
    // Thickness below 1 is raised to 1; half of it is the distance from the centre line to each
    // side.
    double half = std::max(1.0, thickness) / 2;
    // A zero-length line has no direction, so it becomes a square of the line's width around the
    // point: thickness 3 at (10.5, 10.5) covers 9 to 12 on both axes.
    if (len < 1e-9) {
        AddRect(out, x1 - half, y1 - half, x1 + half, y1 + half);
        return;
    }
    // Extend by half a pixel at each end so a line covers both end pixels.
    double ux = dx / len, uy = dy / len;
    // (nx, ny) is the unit direction turned a quarter and scaled to half the thickness; the quad
    // reaches that far to each side of the line.
    double nx = -uy * half, ny = ux * half;
    double ax = x1 - ux * 0.5, ay = y1 - uy * 0.5, bx = x2 + ux * 0.5, by = y2 + uy * 0.5;
    AddQuad(out, {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny});
}

} // namespace

// ---- Set-up --------------------------------------------------------------

int InitGraphics(int drawWidth, int drawHeight) { return TheRenderer().Init(drawWidth, drawHeight) ? 0 : -1; }
void ShutdownGraphics()
{
    // Movies go with their images, so no sound track outlives its picture.
    ReleaseAllImageMovies();
    TheRenderer().Shutdown();
}
bool IsGraphicsReady() { return TheRenderer().Ready(); }
// 0 while the renderer has no screen texture.
int GetDrawScreenWidth() { return TheRenderer().screen ? TheRenderer().screen->width : 0; }
int GetDrawScreenHeight() { return TheRenderer().screen ? TheRenderer().screen->height : 0; }
void PrepareGraphicsForContextLoss() { TheRenderer().PrepareForContextLoss(); }
int RestoreGraphicsAfterContextLoss() { return TheRenderer().RestoreAfterContextLoss() ? 0 : -1; }
// Replaces any handler stored before.
void SetDeviceRestoreHandler(std::function<void()> handler) { TheRenderer().restoreHandler = std::move(handler); }

// ---- Render targets and the frame -------------------------------------------

int SelectRenderTarget(int target) { return TheRenderer().SelectTarget(target) ? 0 : -1; }
// Drawing always goes through the GPU renderer, so this answer is constant.
bool IsHardwareRendering() { return true; }
int GetRenderTarget() { return TheRenderer().CurrentTarget(); }

int ClearRenderTarget()
{
    auto& r = TheRenderer();
    if (!r.Ready()) return -1;
    // Clears the current target over its full size.
    r.ClearTarget(0, 0, r.TargetWidth(), r.TargetHeight());
    return 0;
}

int ClearRenderTargetArea(int x1, int y1, int x2, int y2)
{
    auto& r = TheRenderer();
    if (!r.Ready()) return -1;
    // ClearTarget takes normalised corners (left, top, right, bottom), so the two points may come
    // in any order.
    r.ClearTarget(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    return 0;
}

namespace {
// Whether the final present filters linearly. It is stored here and passed to Present on each
// call, so SetPresentFilter takes effect at the next PresentFrame.
bool presentLinear = false;
}

int PresentFrame()
{
    auto& r = TheRenderer();
    if (!r.Ready()) return -1;
    // Movie images are updated once per presented frame, just before Present.
    UpdateImageMovies();
    r.Present(presentLinear);
    return 0;
}

int SetPresentFilter(int mode)
{
    presentLinear = mode != 0;
    return 0;
}

// ---- Drawing state -----------------------------------------------------------

int SelectBlendMode(int mode, int param)
{
    // Only stores the mode as given; param is clamped to 0-255.
    auto& s = TheRenderer().state;
    s.blendMode = mode;
    s.blendParam = std::clamp(param, 0, 255);
    return 0;
}

int SetColourMultiplier(int red, int green, int blue)
{
    // Each channel is clamped to 0-255 and stored for later draws.
    auto& s = TheRenderer().state;
    s.mulR = std::clamp(red, 0, 255);
    s.mulG = std::clamp(green, 0, 255);
    s.mulB = std::clamp(blue, 0, 255);
    return 0;
}

int SetSamplingFilter(int mode)
{
    // Any non-zero mode turns linear sampling on for later draws; 0 turns it off.
    TheRenderer().state.linear = mode != 0;
    return 0;
}

int EnableMaskLayer(int on)
{
    TheRenderer().state.maskEnabled = on != 0;
    return 0;
}

// Packs the clamped channels as 0xRRGGBB with no alpha byte: (300, 128, -5) gives 0xFF8000.
unsigned int MakeColour(int red, int green, int blue)
{
    return (static_cast<unsigned int>(std::clamp(red, 0, 255)) << 16) |
           (static_cast<unsigned int>(std::clamp(green, 0, 255)) << 8) |
           static_cast<unsigned int>(std::clamp(blue, 0, 255));
}

// ---- Images --------------------------------------------------------------------

int CreateImageFromFileImage(const void* bytes, int64_t count, const void*, int64_t, int, int mirror)
{
    // Only the first byte range is decoded; the unnamed parameters are accepted and ignored.
    if (!TheRenderer().Ready()) return -1;
    return CreateFromDecoded(DecodeMemory(bytes, count), mirror);
}

int RecreateImageFromFileImage(const void* bytes, int64_t count, int image, const void*, int64_t, int, int mirror)
{
    // The handle is checked first, so an unknown handle costs no decoding.
    if (!TheRenderer().images.Get(image)) return -1;
    return RefillFromDecoded(DecodeMemory(bytes, count), image, mirror);
}

int CreateEmptyImage(int width, int height, int withAlpha)
{
    // An empty image is a render target image, with the same checks and the same starting pixels.
    return CreateRenderTargetImage(width, height, withAlpha);
}

int CreateRenderTargetImage(int width, int height, int withAlpha)
{
    auto& r = TheRenderer();
    // MAX_IMAGE_SIDE bounds each side, and with it the width * height * 4 pixel buffer below.
    if (!r.Ready() || width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) return -1;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    // Without alpha the pixels start as opaque black; with alpha they start fully transparent.
    if (!withAlpha)
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return AddImage(r.CreateTexture(width, height, withAlpha != 0, pixels.data()), 0, 0, width, height, false);
}

// The size passed in must match the image exactly, and rgba must hold width * height * 4 bytes.
// The pixels go into the image's rectangle of its texture, so a sub-image writes only its part of
// the shared texture.
int WriteImagePixels(int image, const uint8_t* rgba, int width, int height)
{
    auto& r = TheRenderer();
    Image* target = r.images.Get(image);
    if (!target || target->width != width || target->height != height || !target->texture) return -1;
    r.UploadRegion(*target->texture, target->x, target->y, width, height, rgba);
    return 0;
}

int CreateSubImage(int x, int y, int width, int height, int source)
{
    auto& r = TheRenderer();
    Image* parent = r.images.Get(source);
    // Bounds are checked against the parent's own size and offsets add the parent's position, so a
    // sub-image of a sub-image still points into the one texture; (8, 8) inside a parent at (64,
    // 0) starts at texture (72, 8).
    if (!parent || width <= 0 || height <= 0 || x < 0 || y < 0) return -1;
    // The int64_t sums keep x + width from overflowing before the comparison.
    if (static_cast<int64_t>(x) + width > parent->width || static_cast<int64_t>(y) + height > parent->height)
        return -1;
    return AddImage(parent->texture, parent->x + x, parent->y + y, width, height, true);
}

int GetImageSize(int image, int* width, int* height)
{
    Image* img = TheRenderer().images.Get(image);
    // The screen target is answered from the screen texture, so it succeeds although it is not in
    // the image table.
    if (image == SCREEN_TARGET && TheRenderer().screen) {
        if (width) *width = TheRenderer().screen->width;
        if (height) *height = TheRenderer().screen->height;
        return 0;
    }
    if (!img) return -1;
    if (width) *width = img->width;
    if (height) *height = img->height;
    return 0;
}

int CountImageHandles() { return static_cast<int>(TheRenderer().images.Count()); }

// Releasing the current target first switches drawing back to the screen, and the image's movie is
// released before the handle itself.
int ReleaseHandle(int image, int)
{
    auto& r = TheRenderer();
    if (!r.images.Get(image)) return -1;
    if (r.CurrentTarget() == image) r.SelectTarget(SCREEN_TARGET);
    ReleaseImageMovie(image);
    r.images.Release(image);
    return 0;
}

// Drawing returns to the screen and queued batches are flushed while their textures still exist;
// movies go before the images they draw into.
int ReleaseAllImages(int)
{
    auto& r = TheRenderer();
    if (r.CurrentTarget() != SCREEN_TARGET) r.SelectTarget(SCREEN_TARGET);
    r.Flush();
    ReleaseAllImageMovies();
    r.images.ReleaseAll();
    return 0;
}

// The screen target reads the whole screen, an image reads its rectangle of its texture, and an
// unknown handle gives an empty vector.
std::vector<uint8_t> ReadImagePixels(int image)
{
    auto& r = TheRenderer();
    if (image == SCREEN_TARGET && r.screen) return r.ReadTexture(*r.screen, 0, 0, r.screen->width, r.screen->height);
    Image* img = r.images.Get(image);
    if (!img) return {};
    return r.ReadTexture(*img->texture, img->x, img->y, img->width, img->height);
}

// The area must lie wholly inside the current target; otherwise, or with no target, the result is
// empty rather than clipped.
std::vector<uint8_t> ReadRenderTargetPixels(int x, int y, int width, int height)
{
    auto& r = TheRenderer();
    gfx::Texture* t = r.TargetTexture();
    if (!r.Ready() || !t || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > t->width ||
        y + height > t->height)
        return {};
    return r.ReadTexture(*t, x, y, width, height);
}

// ---- Draw calls ------------------------------------------------------------------

int DrawImage(int x, int y, int image, int transparent)
{
    // Draws the whole image at its own size with its top left at (x, y).
    Image* img = TheRenderer().images.Get(image);
    if (!img) return -1;
    Point c[4];
    RectCorners(c, x, y, x + img->width, y + img->height);
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, false, false);
}

// The source rectangle is clipped to the image, and the destination moves by the same amount, so
// the visible pixels stay where the full request would have put them.
int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent, int mirror)
{
    Image* img = TheRenderer().images.Get(image);
    if (!img || width <= 0 || height <= 0) return -1;
    // Only the part inside the image is drawn.
    int sx = std::max(srcX, 0), sy = std::max(srcY, 0);
    int ex = std::min(srcX + width, img->width), ey = std::min(srcY + height, img->height);
    // When no part of the request lies inside the image, nothing is drawn but the call still
    // counts as success.
    if (ex <= sx || ey <= sy) return 0;
    Point c[4];
    // A mirrored picture is reversed, so pixels cut off the source's right edge shift the
    // destination's left edge instead. srcX 0 and width 20 on a 16-wide image give ex 16; dx is 0
    // without mirror and 4 with it.
    const int dx = mirror ? (srcX + width - ex) : (sx - srcX);
    RectCorners(c, x + dx, y + (sy - srcY), x + dx + (ex - sx), y + (sy - srcY) + (ey - sy));
    return DrawImageCorners(*img, sx, sy, ex - sx, ey - sy, c, transparent, mirror != 0, false);
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent)
{
    // Integer corners are converted and drawn by the float version, which stretches the whole
    // image to the rectangle.
    return DrawImageStretchedF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                               static_cast<float>(y2), image, transparent);
}

int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int transparent)
{
    Image* img = TheRenderer().images.Get(image);
    if (!img) return -1;
    Point c[4];
    RectCorners(c, x1, y1, x2, y2);
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, false, false);
}

int DrawImageRotatedScaledF(float cx, float cy, double scale, double angle, int image, int transparent,
                            int mirrorX, int mirrorY)
{
    Image* img = TheRenderer().images.Get(image);
    if (!img) return -1;
    Point c[4];
    // The pivot is the image's centre, placed at (cx, cy), with one scale for both axes.
    TransformedCorners(c, cx, cy, img->width / 2.0, img->height / 2.0, img->width, img->height, scale, scale,
                       angle);
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, mirrorX != 0, mirrorY != 0);
}

int DrawImageRotatedScaledXY(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int image,
                             int transparent, int mirrorX, int mirrorY)
{
    // Forwards to the float version, which narrows the scales and the angle to float.
    return DrawImageRotatedScaledXYFast(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                                        static_cast<float>(cy), static_cast<float>(scaleX),
                                        static_cast<float>(scaleY), static_cast<float>(angle), image, transparent,
                                        mirrorX, mirrorY);
}

int DrawImageRotatedScaledXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                 int image, int transparent, int mirrorX, int mirrorY)
{
    Image* img = TheRenderer().images.Get(image);
    if (!img) return -1;
    Point c[4];
    TransformedCorners(c, x, y, cx, cy, img->width, img->height, scaleX, scaleY, angle);
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, mirrorX != 0, mirrorY != 0);
}

int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int image,
                   int transparent)
{
    // The four points receive the image's TL, TR, BR and BL corners in that order, drawn as the
    // triangles 1-2-4 and 2-3-4.
    Image* img = TheRenderer().images.Get(image);
    if (!img) return -1;
    Point c[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, false, false);
}

int FillRectWithImageTiles(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                           int image, int transparent)
{
    auto& r = TheRenderer();
    Image* img = r.images.Get(image);
    if (!img) return -1;
    // Corners are normalised, so the tiles always fill from the smaller coordinates.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    gfx::Texture* target = r.TargetTexture();
    if (!target || x2 == x1 || y2 == y1) return 0;
    const double tw = img->width * scale, th = img->height * scale;
    // Tiles under half a pixel are skipped; a negative or NaN scale fails the same test.
    if (!(tw >= 0.5) || !(th >= 0.5)) return 0;
    // The tiles are clipped to the rectangle; a turned pattern covers the
    // rectangle's circumscribed square before the clip.
    gfx::BatchKey key = r.KeyFor(img->texture->id, transparent != 0);
    key.scissor = true;
    // The scissor is the rectangle clipped to the target; a rectangle wholly off the target draws
    // nothing.
    int sx1 = std::clamp(x1, 0, target->width), sy1 = std::clamp(y1, 0, target->height);
    int sx2 = std::clamp(x2, 0, target->width), sy2 = std::clamp(y2, 0, target->height);
    if (sx2 <= sx1 || sy2 <= sy1) return 0;
    key.scissorRect = {sx1, sy1, sx2 - sx1, sy2 - sy1};
    // (ox, oy) is the top left of tile column 0, row 0. Offsets are in image pixels and scale with
    // the tiles, so offset 8 at scale 2 shifts the pattern 16 pixels left.
    const double ox = x1 - offsetX * scale, oy = y1 - offsetY * scale;
    const double mx = (x1 + x2) / 2.0, my = (y1 + y2) / 2.0;
    // Turned tiles rotate about the rectangle's centre, so they must cover the square around the
    // circle of half the diagonal; unturned tiles only need the rectangle.
    const double reach = angle == 0.0 ? 0.0 : std::hypot(x2 - x1, y2 - y1) / 2;
    const double left = (angle == 0.0 ? x1 : mx - reach), right = (angle == 0.0 ? x2 : mx + reach);
    const double top = (angle == 0.0 ? y1 : my - reach), bottom = (angle == 0.0 ? y2 : my + reach);
    // floor and ceil widen the range to whole tiles: left 0, right 100, ox -10 and tw 32 give
    // columns 0 to 3, the last spanning 86 to 118.
    const long firstCol = static_cast<long>(std::floor((left - ox) / tw));
    const long lastCol = static_cast<long>(std::ceil((right - ox) / tw));
    const long firstRow = static_cast<long>(std::floor((top - oy) / th));
    const long lastRow = static_cast<long>(std::ceil((bottom - oy) / th));
    // More than a million tiles are refused with -1 before any tile is submitted.
    if ((lastCol - firstCol) * (lastRow - firstRow) > 1'000'000) return -1;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Rotates the whole tiled plane about the rectangle's centre rather than each tile about its
    // own, so neighbouring tiles stay joined.
    auto turn = [&](double px, double py) {
        double dx = px - mx, dy = py - my;
        return Point{mx + dx * cs - dy * sn, my + dx * sn + dy * cs};
    };
    for (long row = firstRow; row < lastRow; ++row) {
        for (long col = firstCol; col < lastCol; ++col) {
            double tx = ox + col * tw, ty = oy + row * th;
            Point c[4] = {turn(tx, ty), turn(tx + tw, ty), turn(tx + tw, ty + th), turn(tx, ty + th)};
            DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, false, false, &key);
        }
    }
    return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled)
{
    // The rectangle covers x1 up to but not including x2, and the same for y.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    std::vector<Point> t;
    if (filled) {
        AddRect(t, x1, y1, x2, y2);
    } else {
        // The outline is one pixel wide. Top and bottom rows span the full width, and the side
        // columns fill only the rows between, so no pixel is drawn twice; (0, 0, 3, 3) gives rows
        // 0 and 2 plus the pixels (0, 1) and (2, 1).
        AddRect(t, x1, y1, x2, std::min(y1 + 1, y2));
        if (y2 - 1 > y1) AddRect(t, x1, y2 - 1, x2, y2);
        AddRect(t, x1, y1 + 1, std::min(x1 + 1, x2), y2 - 1);
        if (x2 - 1 > x1) AddRect(t, x2 - 1, y1 + 1, x2, y2 - 1);
    }
    // A zero-width or zero-height rectangle builds nothing and returns 0, where SubmitShape would
    // return -1 for the empty list.
    if (t.empty()) return 0;
    return SubmitShape(t, colour);
}

int DrawLineSegment(int x1, int y1, int x2, int y2, unsigned int colour, int thickness)
{
    std::vector<Point> t;
    // Adding 0.5 puts the line through pixel centres, and AddThickLine's half-pixel extension then
    // covers both end pixels.
    AddThickLine(t, x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, thickness);
    return SubmitShape(t, colour);
}

int DrawEllipse(int cx, int cy, int radiusX, int radiusY, unsigned int colour, int filled, int thickness)
{
    radiusX = std::abs(radiusX);
    radiusY = std::abs(radiusY);
    // The segment count is twice the sum of the radii, held to 16-720; radii 10 and 20 give 60.
    const int segments = std::clamp((radiusX + radiusY) * 2, 16, 720);
    const double ccx = cx + 0.5, ccy = cy + 0.5;
    std::vector<Point> t;
    // Gives boundary point i of the ellipse with both radii reduced by shrink, never below zero;
    // shrink -0.5 reaches the outer edge of the boundary pixels.
    auto at = [&](int i, double shrink) {
        double a = 2 * PI * i / segments;
        return Point{ccx + std::cos(a) * std::max(0.0, radiusX - shrink),
                     ccy + std::sin(a) * std::max(0.0, radiusY - shrink)};
    };
    for (int i = 0; i < segments; ++i) {
        if (filled) {
            t.insert(t.end(), {Point{ccx, ccy}, at(i, -0.5), at(i + 1, -0.5)});
        } else {
            // The outline band runs from half a pixel outside the radius to thickness pixels
            // inward, with at least one pixel.
            double w = std::max(1, thickness);
            AddQuad(t, at(i, -0.5), at(i + 1, -0.5), at(i + 1, w - 0.5), at(i, w - 0.5));
        }
    }
    return SubmitShape(t, colour);
}

int DrawTrianglePrimitive(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int colour, int filled)
{
    std::vector<Point> t;
    // Filled corners are used as given, while the outline runs through pixel centres, so the two
    // forms sit half a pixel apart.
    if (filled) {
        t = {{static_cast<double>(x1), static_cast<double>(y1)},
             {static_cast<double>(x2), static_cast<double>(y2)},
             {static_cast<double>(x3), static_cast<double>(y3)}};
    } else {
        AddThickLine(t, x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, 1);
        AddThickLine(t, x2 + 0.5, y2 + 0.5, x3 + 0.5, y3 + 0.5, 1);
        AddThickLine(t, x3 + 0.5, y3 + 0.5, x1 + 0.5, y1 + 0.5, 1);
    }
    return SubmitShape(t, colour);
}

// ---- Rule transitions ----------------------------------------------------------------

int CreateRuleImageFromFileImage(const void* bytes, int64_t count)
{
    auto decoded = DecodeMemory(bytes, count);
    if (!decoded || !TheRenderer().Ready()) return -1;
    // Only the brightness of a rule image counts; store it as grey.
    for (size_t i = 0; i < decoded->rgba.size(); i += 4) {
        const uint8_t* p = decoded->rgba.data() + i;
        // Luma weights 0.299, 0.587 and 0.114 in thousandths, with 500 added to round: pure red
        // 255 gives (76245 + 500) / 1000 = 76. The largest sum, 255500 / 1000, still fits a byte.
        uint8_t grey = static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
        decoded->rgba[i] = decoded->rgba[i + 1] = decoded->rgba[i + 2] = grey;
        // Alpha is set opaque, so only the grey brightness remains in the stored image.
        decoded->rgba[i + 3] = 255;
    }
    return CreateFromDecoded(std::move(decoded), 0);
}

int DrawImageBlendedByRule(int x, int y, int image, int transparent, int rule, int border, int range)
{
    auto& r = TheRenderer();
    Image* img = r.images.Get(image);
    Image* ruleImg = r.images.Get(rule);
    if (!img || !ruleImg) return -1;
    const gfx::Texture& rt = *ruleImg->texture;
    gfx::BatchKey key = r.KeyFor(img->texture->id, transparent != 0);
    key.rule = true;
    key.ruleTexture = rt.id;
    // The rule image is stretched over the drawn image; its sub-rectangle
    // in texture coordinates maps the image's [0, 1] square.
    const gfx::Texture& it = *img->texture;
    const float iu0 = static_cast<float>(img->x) / it.width, iv0 = static_cast<float>(img->y) / it.height;
    const float iuw = static_cast<float>(img->width) / it.width, ivh = static_cast<float>(img->height) / it.height;
    const float ru0 = static_cast<float>(ruleImg->x) / rt.width, rv0 = static_cast<float>(ruleImg->y) / rt.height;
    const float ruw = static_cast<float>(ruleImg->width) / rt.width;
    const float rvh = static_cast<float>(ruleImg->height) / rt.height;
    // uv_rule = (uv_image - rect.xy) / rect.zw
    key.ruleRect = {iu0 - ru0 * iuw / ruw, iv0 - rv0 * ivh / rvh, iuw / ruw, ivh / rvh};
    // The range is at least 1, and the border is clamped to 0-255.
    const double R = std::max(1, range);
    const double b = std::clamp(border, 0, 255);
    // Maps border 0-255 linearly onto -R to 255: R 64 at border 128 gives 128 * 319 / 255 - 64,
    // about 96.1.
    key.ruleEdge = static_cast<float>(b * (255.0 + R) / 255.0 - R);
    key.ruleRange = static_cast<float>(R);
    Point c[4];
    RectCorners(c, x, y, x + img->width, y + img->height);
    return DrawImageCorners(*img, 0, 0, img->width, img->height, c, transparent, false, false, &key);
}

} // namespace platform
