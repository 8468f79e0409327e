/*
 * Forwards each PictureGraphics call to the platform's graphics, movie, mask, text-input and
 * window functions, or to the global image loaders, so picture code reaches all of them through
 * one object. Most methods pass their arguments straight through and return the platform's result.
 * A few fix extra arguments, swap their order, or call a function of another name. The mask
 * methods first check that graphics are ready and return -1 without calling the platform when they
 * are not. GetPictureGraphics hands out either an instance installed through SetPictureGraphics or
 * a default one, and ReleaseHandles releases a whole list of handles through whichever is current.
 */
#include "picture/picture_graphics.h"

#include "files/data_image.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/image_movie.h"
#include "platform/text_input.h"
#include "platform/window.h"

// The platform call's trailing arguments are fixed here, so callers give only the bytes and their
// count.
int PictureGraphics::CreateImageFromFileImage(const void* bytes, int64_t count)
{
    return platform::CreateImageFromFileImage(bytes, count, nullptr, 0, 1, 0);
}

// Same fixed trailing arguments as the create call, but the bytes are loaded into the existing
// image handle given as the last argument.
int PictureGraphics::RecreateImageFromFileImage(const void* bytes, int64_t count, int image)
{
    return platform::RecreateImageFromFileImage(bytes, count, image, nullptr, 0, 1, 0);
}

// The leading :: calls the global loader rather than this member of the same name; the loader's
// extra argument is fixed at 0.
int PictureGraphics::LoadImageFile(std::string_view path) { return ::LoadImageFile(path, 0); }

int PictureGraphics::ReloadImageFile(std::string_view path, int image) { return ::ReloadImageFile(path, image, 0); }

int PictureGraphics::GetImageSize(int image, int* width, int* height)
{
    return platform::GetImageSize(image, width, height);
}

int PictureGraphics::CreateSubImage(int x, int y, int width, int height, int source)
{
    return platform::CreateSubImage(x, y, width, height, source);
}

int PictureGraphics::CreateImageFromPixelBuffer(int buffer) { return platform::CreateImageFromPixelBuffer(buffer); }

// The platform release takes a second argument, fixed at 0 here; ReleaseHandles below releases
// every handle through this method.
int PictureGraphics::ReleaseHandle(int image) { return platform::ReleaseHandle(image, 0); }

int PictureGraphics::CountImageHandles() { return platform::CountImageHandles(); }

int PictureGraphics::PlayImageMovie(int image, int playType, int flag)
{
    return platform::PlayImageMovie(image, playType, flag);
}

// The wrapper takes the volume first and the image second, while the platform call takes the image
// first; keep that swap when changing either signature, or the volume would be read as a handle.
int PictureGraphics::SetImageMovieVolume(int volume, int image) { return platform::SetImageMovieVolume(image, volume); }

int PictureGraphics::PauseImageMovie(int image) { return platform::PauseImageMovie(image); }

int PictureGraphics::SeekImageMovie(int image, int milliseconds) { return platform::SeekImageMovie(image, milliseconds); }

int PictureGraphics::SetImageMovieSpeed(int image, double speed) { return platform::SetImageMovieSpeed(image, speed); }

int PictureGraphics::GetImageMoviePosition(int image) { return platform::GetImageMoviePosition(image); }

int PictureGraphics::GetImageMovieState(int image) { return platform::GetImageMovieState(image); }

int64_t PictureGraphics::GetImageMovieFrameTime(int image) { return platform::GetImageMovieFrameTime(image); }

int64_t PictureGraphics::GetImageMovieFrameCount(int image) { return platform::GetImageMovieFrameCount(image); }

int PictureGraphics::EnableMaskLayer(int on) { return platform::EnableMaskLayer(on); }

int PictureGraphics::DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent)
{
    return platform::DrawImageStretched(x1, y1, x2, y2, image, transparent);
}

int PictureGraphics::DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image,
                                   int transparent)
{
    return platform::DrawImagePart(x, y, srcX, srcY, width, height, image, transparent);
}

int PictureGraphics::DrawImageRotatedScaledXY(int x, int y, int cx, int cy, double scaleX, double scaleY,
                                              double angle, int image, int transparent)
{
    return platform::DrawImageRotatedScaledXY(x, y, cx, cy, scaleX, scaleY, angle, image, transparent);
}

int PictureGraphics::SetSamplingFilter(int mode) { return platform::SetSamplingFilter(mode); }
int PictureGraphics::SetTextInputColours(const platform::TextInputColours& colours)
{
    return platform::SetTextInputColours(colours);
}
int PictureGraphics::DrawTextInput(int x, int y, int handle, int cursorFlag)
{
    return platform::DrawTextInput(x, y, handle, cursorFlag);
}

int PictureGraphics::DrawDefaultFontText(int x, int y, std::string_view text, uint32_t colour)
{
    return platform::DrawDefaultFontText(x, y, text, colour);
}

int PictureGraphics::DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int filled)
{
    return platform::DrawRectangle(x1, y1, x2, y2, colour, filled);
}

int PictureGraphics::SelectBlendMode(int mode, int value) { return platform::SelectBlendMode(mode, value); }
int PictureGraphics::DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t colour, int thickness)
{
    return platform::DrawLineSegment(x1, y1, x2, y2, colour, thickness);
}
int PictureGraphics::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled)
{
    // The platform function has a different name, but the arguments pass in the same order.
    return platform::DrawTrianglePrimitive(x1, y1, x2, y2, x3, y3, colour, filled);
}

int PictureGraphics::SetColourMultiplier(int r, int g, int b) { return platform::SetColourMultiplier(r, g, b); }

int PictureGraphics::SelectRenderTarget(int target) { return platform::SelectRenderTarget(target); }

int PictureGraphics::GetRenderTarget() { return platform::GetRenderTarget(); }

int PictureGraphics::CreateRenderTargetImage(int width, int height, int withAlpha)
{
    return platform::CreateRenderTargetImage(width, height, withAlpha);
}

int PictureGraphics::DrawImage(int x, int y, int image, int transparent)
{
    return platform::DrawImage(x, y, image, transparent);
}

// The filter kind and its five parameters pass through unchanged; the picture filters choose them,
// and the platform decides what they mean.
int PictureGraphics::ApplyImageFilter(int image, int kind, int p1, int p2, int p3, int p4, int p5)
{
    return platform::ApplyImageFilter(image, kind, p1, p2, p3, p4, p5);
}

int PictureGraphics::CreatePixelBuffer(int width, int height) { return platform::CreatePixelBuffer(width, height); }

int PictureGraphics::CapturePixelBuffer(int x1, int y1, int x2, int y2, int buffer)
{
    return platform::CapturePixelBuffer(x1, y1, x2, y2, buffer);
}

int PictureGraphics::DeletePixelBuffer(int buffer) { return platform::DeletePixelBuffer(buffer); }

int PictureGraphics::DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int transparent)
{
    return platform::DrawImageStretchedF(x1, y1, x2, y2, image, transparent);
}

int PictureGraphics::DrawImageRotatedScaledF(float cx, float cy, double scale, double angle, int image,
                                             int transparent)
{
    return platform::DrawImageRotatedScaledF(cx, cy, scale, angle, image, transparent);
}

int PictureGraphics::DrawImageRotatedScaledXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY,
                                                  float angle, int image, int transparent)
{
    return platform::DrawImageRotatedScaledXYFast(x, y, cx, cy, scaleX, scaleY, angle, image, transparent);
}

int PictureGraphics::DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                    int image, int transparent)
{
    return platform::DrawImageQuadF(x1, y1, x2, y2, x3, y3, x4, y4, image, transparent);
}

int PictureGraphics::FillRectWithImageTiles(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale,
                                            double angle, int image, int transparent)
{
    return platform::FillRectWithImageTiles(x1, y1, x2, y2, offsetX, offsetY, scale, angle, image, transparent);
}

int PictureGraphics::DrawEllipse(int cx, int cy, int radiusX, int radiusY, uint32_t colour, int filled, int thickness)
{
    return platform::DrawEllipse(cx, cy, radiusX, radiusY, colour, filled, thickness);
}


namespace {
// Used whenever nothing is installed, so GetPictureGraphics always has an object to return.
PictureGraphics defaultGraphics;
// Starts null; only SetPictureGraphics changes it.
PictureGraphics* installed = nullptr;
} // namespace

// The choice is made on each call, so a reference held from an earlier call keeps pointing at the
// old instance after a new one is installed; fetch it again on each use.
PictureGraphics& GetPictureGraphics() { return installed ? *installed : defaultGraphics; }

// The pointer is stored as given and nothing here deletes it, so the object must stay alive while
// it is installed; passing nullptr makes GetPictureGraphics return the default instance again.
void SetPictureGraphics(PictureGraphics* graphics) { installed = graphics; }

void ReleaseHandles(const std::vector<int32_t>& handles)
{
    PictureGraphics& graphics = GetPictureGraphics();
    // Each handle goes to the current instance in list order and the return values are dropped; an
    // empty list does nothing.
    for (int32_t handle : handles) graphics.ReleaseHandle(handle);
}

int PictureGraphics::CreateEmptyImage(int width, int height, int withAlpha)
{
    return platform::CreateEmptyImage(width, height, withAlpha);
}

int PictureGraphics::CaptureRenderTargetToImage(int x1, int y1, int x2, int y2, int image)
{
    // The platform capture takes one more argument, fixed at 1 here.
    return platform::CaptureRenderTargetToImage(x1, y1, x2, y2, image, 1);
}

int PictureGraphics::LoadRuleImage(std::string_view path) { return ::LoadRuleImage(path); }

int PictureGraphics::DrawImageBlendedByRule(int x, int y, int image, int transparent, int rule, int border,
                                            int range)
{
    return platform::DrawImageBlendedByRule(x, y, image, transparent, rule, border, range);
}

// This method and the mask methods below return -1 without touching the platform while graphics
// are not ready, so mask calls made at such a time are skipped.
int PictureGraphics::CreateMaskLayer() { return platform::IsGraphicsReady() ? platform::CreateMaskLayer() : -1; }

int PictureGraphics::DeleteMaskLayer() { return platform::IsGraphicsReady() ? platform::DeleteMaskLayer() : -1; }

int PictureGraphics::FillMaskLayer(int value)
{
    return platform::IsGraphicsReady() ? platform::FillMaskLayer(value) : -1;
}

int PictureGraphics::LoadMaskImage(std::string_view path)
{
    return platform::IsGraphicsReady() ? ::LoadMaskImage(path) : -1;
}

int PictureGraphics::DrawMaskImage(int x, int y, int mask, int mode)
{
    return platform::IsGraphicsReady() ? platform::DrawMaskImage(x, y, mask, mode) : -1;
}

int PictureGraphics::GetMaskImageSize(int mask, int* width, int* height)
{
    // Unlike the other mask methods, this one has no readiness check and always asks the platform.
    return platform::GetMaskImageSize(mask, width, height);
}

int PictureGraphics::DeleteMaskImage(int mask)
{
    return platform::IsGraphicsReady() ? platform::DeleteMaskImage(mask) : -1;
}

int PictureGraphics::ReleaseAllMasks() { return platform::IsGraphicsReady() ? platform::ReleaseAllMasks() : -1; }

int PictureGraphics::ConfineMouse(bool on) { return platform::ConfineMouse(on); }
