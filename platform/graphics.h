#pragma once
// The 2D drawing model the game code calls: images and render targets,
// drawing state (blend mode, colour multiplier, sampling, mask layer), draw
// calls, captures, filters, rule transitions and the mask layer. Built on
// our own OpenGL ES 3.0 renderer; it runs unchanged offscreen (EGL) for
// tests. Every image, pixel buffer and mask image is a generation-checked
// handle: positive, -1 on failure, a stale or twice-released handle is
// harmless. Coordinates are pixels of the current render target, origin
// top left; right and bottom edges of rectangles are exclusive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace platform {

// The persistent screen texture at the game's drawing size.
constexpr int SCREEN_TARGET = -2;

// Blend modes of SelectBlendMode (see docs/platform.md for the equations).
constexpr int BLEND_NONE = 0;
constexpr int BLEND_ALPHA = 1;
constexpr int BLEND_ADD = 2;
constexpr int BLEND_SUBTRACT = 3;
constexpr int BLEND_MULTIPLY = 4;
constexpr int BLEND_INVERTED_SOURCE = 10;
constexpr int BLEND_MULTIPLY_ALPHA = 11;

// Filter kinds of ApplyImageFilter.
constexpr int FILTER_GAUSSIAN_BLUR = 1;
constexpr int FILTER_HUE_SATURATION_BRIGHTNESS = 5;
constexpr int FILTER_INVERT = 6;
constexpr int FILTER_LEVELS = 7;

// ---- Set-up --------------------------------------------------------------

// Sets the renderer up on the OpenGL ES 3 context current on this thread,
// with a screen texture of the drawing size. Called again, it only resizes
// the screen. 0 on success, -1 when no usable context is current.
int InitGraphics(int drawWidth, int drawHeight);
// Releases every image, pixel buffer, mask and GL object.
void ShutdownGraphics();
bool IsGraphicsReady();
int GetDrawScreenWidth();
int GetDrawScreenHeight();

// Before the GL context is destroyed (a full-screen switch on some
// drivers), every image's pixels are read back into memory; after the new
// context is current, RestoreGraphicsAfterContextLoss uploads them again
// and calls the handler set with SetDeviceRestoreHandler.
void PrepareGraphicsForContextLoss();
int RestoreGraphicsAfterContextLoss();
void SetDeviceRestoreHandler(std::function<void()> handler);

// ---- Render targets and the frame -------------------------------------------

int SelectRenderTarget(int target);
// True when drawing goes through the graphics hardware (always, here: the
// renderer has no software path of its own).
bool IsHardwareRendering();
int GetRenderTarget();
// Clears the whole current target, or an area of it, to black (to
// transparent black on a target with alpha).
int ClearRenderTarget();
int ClearRenderTargetArea(int x1, int y1, int x2, int y2);
// Copies the screen texture to the window, scaled to fit and letterboxed,
// and swaps. The screen texture keeps its contents, so presenting again
// shows the same frame.
int PresentFrame();
// 0 nearest, 1 linear scaling of the screen onto the window.
int SetPresentFilter(int mode);

// ---- Drawing state -----------------------------------------------------------

int SelectBlendMode(int mode, int param);
// Each channel is clamped to 0..255.
int SetColourMultiplier(int red, int green, int blue);
// 0 nearest neighbour, 1 bilinear; taken per draw.
int SetSamplingFilter(int mode);
int EnableMaskLayer(int on);
unsigned int MakeColour(int red, int green, int blue);

// ---- Images --------------------------------------------------------------------

// Images are made from a file's bytes: the file layer above reads them
// (files/data_image.h loads by path).
int CreateImageFromFileImage(const void* bytes, int64_t count, const void* alphaBytes = nullptr,
                             int64_t alphaCount = 0, int textureFlag = 1, int mirror = 0);
// Refill an existing image in place: its handle and its sub-images stay
// valid and show the new pixels.
int RecreateImageFromFileImage(const void* bytes, int64_t count, int image, const void* alphaBytes = nullptr,
                               int64_t alphaCount = 0, int textureFlag = 1, int mirror = 0);
int CreateEmptyImage(int width, int height, int withAlpha = 0);
int CreateRenderTargetImage(int width, int height, int withAlpha);
// A live view of a rectangle of source's pixels.
int CreateSubImage(int x, int y, int width, int height, int source);
int GetImageSize(int image, int* width, int* height);
int CountImageHandles();
int ReleaseHandle(int image, int logFlag = 0);
int ReleaseAllImages(int keepFlag = 0);
// The image's pixels as RGBA, top row first (for captures and tests).
std::vector<uint8_t> ReadImagePixels(int image);
// The current render target's pixels in a rectangle, RGBA, top row first.
std::vector<uint8_t> ReadRenderTargetPixels(int x, int y, int width, int height);

// ---- Draw calls ------------------------------------------------------------------

int DrawImage(int x, int y, int image, int transparent);
int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent,
                  int mirror = 0);
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);
int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int transparent);
// Centred on (cx, cy), scaled uniformly and turned clockwise by angle radians.
int DrawImageRotatedScaledF(float cx, float cy, double scale, double angle, int image, int transparent,
                            int mirrorX = 0, int mirrorY = 0);
// Puts the image's point (cx, cy) at (x, y), scales it by (sx, sy) and
// turns it about that point.
int DrawImageRotatedScaledXY(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int image,
                             int transparent, int mirrorX = 0, int mirrorY = 0);
int DrawImageRotatedScaledXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                 int image, int transparent, int mirrorX = 0, int mirrorY = 0);
// Corners top-left, top-right, bottom-right, bottom-left; drawn as two
// affine triangles split along the top-right to bottom-left diagonal.
int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int image,
                   int transparent);
// Fills the rectangle with copies of the image scaled by scale, the tile
// grid starting offset * scale pixels left of and above the corner and
// turned by angle radians about the rectangle's centre.
int FillRectWithImageTiles(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                           int image, int transparent);
int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled);
int DrawLineSegment(int x1, int y1, int x2, int y2, unsigned int colour, int thickness = 1);
int DrawEllipse(int cx, int cy, int radiusX, int radiusY, unsigned int colour, int filled, int thickness = 1);
int DrawTrianglePrimitive(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int colour, int filled);

// ---- Captures and pixel buffers ------------------------------------------------------

int CaptureRenderTargetToImage(int x1, int y1, int x2, int y2, int image, int flag = 1);
int CreatePixelBuffer(int width, int height);
int CapturePixelBuffer(int x1, int y1, int x2, int y2, int buffer);
int CreateImageFromPixelBuffer(int buffer);
int DeletePixelBuffer(int buffer);
int ReleaseAllPixelBuffers();
int CountPixelBuffers();
// Saves a rectangle of an image (SCREEN_TARGET for the screen) as PNG at
// zlib level compression; written to a temporary file and renamed.
int SaveImageAreaAsPng(std::string_view path, int image, int x1, int y1, int x2, int y2, int compression);
// Saves a rectangle of the current render target as JPEG; sampling 1 keeps
// colour at full resolution.
int SaveScreenAreaAsJpeg(std::string_view path, int x1, int y1, int x2, int y2, int quality, int sampling);

// ---- Filters and rule transitions ----------------------------------------------------------

int ApplyImageFilter(int image, int kind, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, int p5 = 0);
// A greyscale image for DrawImageBlendedByRule (an image handle).
int CreateRuleImageFromFileImage(const void* bytes, int64_t count);
int DrawImageBlendedByRule(int x, int y, int image, int transparent, int rule, int border, int range);

// ---- Mask layer -----------------------------------------------------------------------------

int CreateMaskLayer();
int DeleteMaskLayer();
int FillMaskLayer(int value);
int CreateMaskImageFromFileImage(const void* bytes, int64_t count);
int DrawMaskImage(int x, int y, int mask, int mode);
int GetMaskImageSize(int mask, int* width, int* height);
int DeleteMaskImage(int mask);
int ReleaseAllMasks();
// The layer value at a pixel: 0 open, 1 closed, -1 outside or no layer.
int GetMaskLayerValue(int x, int y);

} // namespace platform
