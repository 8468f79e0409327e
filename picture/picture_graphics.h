#pragma once
// The platform image operations of the pictures, their image cache and the
// graphic loader, behind one seam. The default forwards to platform:: and
// the data-image loaders; tests install a recorder that logs every call
// with its arguments, so they can check who makes and who releases each
// handle. Later picture drawing, screen state and transitions add their
// platform calls here rather than beside it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/owned_handle.h"
#include "platform/text_input.h"

class PictureGraphics {
public:
    virtual ~PictureGraphics() = default;

    // Decodes file bytes into a new image; -1 when they are no image.
    virtual int CreateImageFromFileImage(const void* bytes, int64_t count);
    // Refills an existing image from file bytes.
    virtual int RecreateImageFromFileImage(const void* bytes, int64_t count, int image);
    // Reads a data file (archive-aware) into a new image; -1 on failure.
    virtual int LoadImageFile(std::string_view path);
    // Reads a data file again into an existing image.
    virtual int ReloadImageFile(std::string_view path, int image);
    virtual int GetImageSize(int image, int* width, int* height);
    virtual int CreateSubImage(int x, int y, int width, int height, int source);
    virtual int CreateImageFromPixelBuffer(int buffer);
    virtual int ReleaseHandle(int image);
    virtual int CountImageHandles();
    // -1 when the image carries no movie. The platform plays no movies yet,
    // so every image answers -1.
    virtual int PlayImageMovie(int image, int playType, int flag);
    virtual int SetImageMovieVolume(int volume, int image);
    virtual int PauseImageMovie(int image);
    virtual int SeekImageMovie(int image, int milliseconds);
    virtual int SetImageMovieSpeed(int image, double speed);
    virtual int GetImageMoviePosition(int image);
    virtual int GetImageMovieState(int image);
    virtual int64_t GetImageMovieFrameTime(int image);
    virtual int64_t GetImageMovieFrameCount(int image);
    virtual int EnableMaskLayer(int on);
    // Images in texts: stretched over a box, or scaled and turned about a
    // point; the sampling filter (0 nearest, 1 bilinear) for later draws.
    virtual int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);
    // Part of an image (a tile, a sprite cell, the message window's cursor
    // cell) at (x, y).
    virtual int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent);
    virtual int DrawImageRotatedScaledXY(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle,
                                         int image, int transparent);
    virtual int SetSamplingFilter(int mode);
    // The runtime's own screens (the function keys' notices, the status
    // line's overlay): a text in the default font with the top left of its
    // cell at (x, y), a rectangle (x2, y2 exclusive), and the blend state
    // they draw with. Colours are 0xRRGGBB.
    virtual int DrawDefaultFontText(int x, int y, std::string_view text, uint32_t colour);
    virtual int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
    virtual int SelectBlendMode(int mode, int value);
    // The test-play overlays' minimaps.
    virtual int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t colour, int thickness);
    virtual int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled);
    virtual int SetColourMultiplier(int r, int g, int b);
    // The text-entry field: its colour pairs (platform/text_input.h) and
    // its drawing at a point of the drawing screen.
    virtual int SetTextInputColours(const platform::TextInputColours& colours);
    virtual int DrawTextInput(int x, int y, int handle, int cursorFlag);
    // The screen effects: render targets, the filter screen, the captures,
    // the tone and flash rectangles (with the blend, multiplier and rectangle
    // operations above).
    virtual int SelectRenderTarget(int target);
    virtual int GetRenderTarget();
    virtual int CreateRenderTargetImage(int width, int height, int withAlpha);
    virtual int DrawImage(int x, int y, int image, int transparent);
    virtual int ApplyImageFilter(int image, int kind, int p1, int p2, int p3, int p4, int p5 = 0);
    virtual int CreatePixelBuffer(int width, int height);
    virtual int CapturePixelBuffer(int x1, int y1, int x2, int y2, int buffer);
    virtual int DeletePixelBuffer(int buffer);
    // The map's drawing (tiles, sprites, panorama and fog) uses the blend,
    // multiplier, image and image-part operations above.
    // The pictures' own draws: float rectangles, turned images, four-corner
    // quads (corners top-left, top-right, bottom-right, bottom-left), tiled
    // nine-slice parts and the shapes.
    virtual int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int transparent);
    virtual int DrawImageRotatedScaledF(float cx, float cy, double scale, double angle, int image, int transparent);
    virtual int DrawImageRotatedScaledXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY,
                                             float angle, int image, int transparent);
    virtual int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               int image, int transparent);
    virtual int FillRectWithImageTiles(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale,
                                       double angle, int image, int transparent);
    virtual int DrawEllipse(int cx, int cy, int radiusX, int radiusY, uint32_t colour, int filled, int thickness);

    // Transitions: the work images, captures of the current target into
    // them, rule images (read by path, -1 when missing) and the rule blend.
    virtual int CreateEmptyImage(int width, int height, int withAlpha);
    virtual int CaptureRenderTargetToImage(int x1, int y1, int x2, int y2, int image);
    virtual int LoadRuleImage(std::string_view path);
    virtual int DrawImageBlendedByRule(int x, int y, int image, int transparent, int rule, int border, int range);
    // The mask layer and its mask images (their own handles, freed only
    // by DeleteMaskImage or ReleaseAllMasks). Each is a no-op answering -1
    // while the graphics are not up.
    virtual int CreateMaskLayer();
    virtual int DeleteMaskLayer();
    virtual int FillMaskLayer(int value);
    virtual int LoadMaskImage(std::string_view path);
    virtual int DrawMaskImage(int x, int y, int mask, int mode);
    virtual int GetMaskImageSize(int mask, int* width, int* height);
    virtual int DeleteMaskImage(int mask);
    virtual int ReleaseAllMasks();
    // The display's mouse clipping: false frees the cursor.
    virtual int ConfineMouse(bool on);
};

// The operations in use; a test's own until it installs null again.
PictureGraphics& GetPictureGraphics();
void SetPictureGraphics(PictureGraphics* graphics);

// Releases each handle through the operations in use.
void ReleaseHandles(const std::vector<int32_t>& handles);

// An image a record of the picture layer owns (see platform/owned_handle.h):
// released through the operations in use, so a recorder sees who releases
// what.
struct PictureImageKind {
    static void Release(int handle) { GetPictureGraphics().ReleaseHandle(handle); }
};
using OwnedPictureImage = platform::OwnedHandle<PictureImageKind>;
