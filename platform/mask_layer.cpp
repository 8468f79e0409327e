// The screen-sized mask layer and the mask images stamped into it. The
// layer lives in memory (0 open, 1 closed) and goes to the GPU as a
// one-channel texture when a masked draw needs it.
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "platform/renderer.h"

#include <algorithm>

namespace platform {

using gfx::TheRenderer;

int CreateMaskLayer()
{
    auto& r = TheRenderer();
    if (!r.Ready() || !r.screen) return -1;
    r.Flush();
    auto& m = r.maskLayer;
    m.width = r.screen->width;
    m.height = r.screen->height;
    m.values.assign(static_cast<size_t>(m.width) * m.height, 0);
    m.dirty = true;
    return 0;
}

int DeleteMaskLayer()
{
    auto& r = TheRenderer();
    r.Flush();
    auto& m = r.maskLayer;
    m.values.clear();
    m.values.shrink_to_fit();
    m.width = m.height = 0;
    m.dirty = true;
    return 0;
}

int FillMaskLayer(int value)
{
    auto& r = TheRenderer();
    auto& m = r.maskLayer;
    if (m.values.empty()) return -1;
    r.Flush();
    std::fill(m.values.begin(), m.values.end(), value ? 1 : 0);
    m.dirty = true;
    return 0;
}

// A mask image is set where it is bright and opaque: white stamps, black
// and transparent pixels leave the layer as it is.
int CreateMaskImageFromFileImage(const void* bytes, int64_t count)
{
    if (bytes == nullptr || count <= 0) return -1;
    auto decoded = DecodeImageFile(static_cast<const uint8_t*>(bytes), static_cast<size_t>(count));
    if (!decoded) return -1;
    auto mask = std::make_unique<gfx::MaskImage>();
    mask->width = decoded->width;
    mask->height = decoded->height;
    mask->bits.resize(static_cast<size_t>(decoded->width) * decoded->height);
    for (size_t i = 0; i < mask->bits.size(); ++i) {
        const uint8_t* p = decoded->rgba.data() + i * 4;
        const int luminance = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
        mask->bits[i] = (luminance >= 128 && p[3] >= 128) ? 1 : 0;
    }
    return TheRenderer().maskImages.Add(std::move(mask));
}

// Writes the mode (0 open, 1 closed) into the layer wherever the mask
// image is set; the parts outside the layer are cut off.
int DrawMaskImage(int x, int y, int maskHandle, int mode)
{
    auto& r = TheRenderer();
    auto& m = r.maskLayer;
    gfx::MaskImage* mask = r.maskImages.Get(maskHandle);
    if (!mask || m.values.empty() || (mode != 0 && mode != 1)) return -1;
    r.Flush();
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    const int64_t x1 = std::min<int64_t>(m.width, static_cast<int64_t>(x) + mask->width);
    const int64_t y1 = std::min<int64_t>(m.height, static_cast<int64_t>(y) + mask->height);
    for (int64_t py = y0; py < y1; ++py) {
        for (int64_t px = x0; px < x1; ++px) {
            if (mask->bits[static_cast<size_t>((py - y) * mask->width + (px - x))])
                m.values[static_cast<size_t>(py * m.width + px)] = static_cast<uint8_t>(mode);
        }
    }
    m.dirty = true;
    return 0;
}

int GetMaskImageSize(int maskHandle, int* width, int* height)
{
    gfx::MaskImage* mask = TheRenderer().maskImages.Get(maskHandle);
    if (!mask) return -1;
    if (width) *width = mask->width;
    if (height) *height = mask->height;
    return 0;
}

int DeleteMaskImage(int maskHandle) { return TheRenderer().maskImages.Release(maskHandle) ? 0 : -1; }

int ReleaseAllMasks()
{
    TheRenderer().maskImages.ReleaseAll();
    return 0;
}

int GetMaskLayerValue(int x, int y)
{
    const auto& m = TheRenderer().maskLayer;
    if (m.values.empty() || x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
    return m.values[static_cast<size_t>(y) * m.width + x];
}

} // namespace platform
