/*
 * Manages the single mask layer and the mask images stamped into it, and keeps a record from which
 * Rebuild can make the layer again. Fill and LoadMask create the layer on first use through
 * MakeLayerIfMissing, draw into it, and add to the record through RecordOperation. Because a fill
 * clears the record first, the record is always the latest fill followed by the stamps made since.
 * FindOrLoad caches mask handles by name, failures included. Rebuild empties that cache, makes a
 * new layer, and replays the record with recording turned off, turning it on again at the end.
 */
#include "picture/mask_screen.h"

#include <algorithm>

#include "core/error_message.h"
#include "core/startup.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/picture_graphics.h"

namespace {

// No stamp may look like a fill.
constexpr int32_t LOWEST_STAMP_X = MaskScreen::FILL_MARK + 1;

} // namespace

// Nothing is recorded while recording is 0 or below, and unknown kinds are ignored. Both vectors
// always grow or clear together, so operation i and name i stay paired.
void MaskScreen::RecordOperation(int kind, int32_t x, int32_t y, int32_t mode, const std::string& name)
{
    if (recording <= 0) return;
    if (kind == KIND_FILL) {
        operations.clear();
        operationNames.clear();
        operations.push_back({FILL_MARK, -1, mode});
        operationNames.emplace_back();
    } else if (kind == KIND_STAMP) {
        operations.push_back({x, y, mode});
        operationNames.push_back(name);
    }
}

void MaskScreen::MakeLayerIfMissing()
{
    // inUse makes sure the layer is created once.
    if (inUse) return;
    GetPictureGraphics().CreateMaskLayer();
    inUse = 1;
    // A new layer starts the record with a fill of 0, so a replay always begins from an open
    // layer.
    RecordOperation(KIND_FILL, -1, -1, 0, "");
}

void MaskScreen::Fill(int value)
{
    MakeLayerIfMissing();
    GetPictureGraphics().FillMaskLayer(value);
    // This fill clears the record again, leaving this fill as its only entry.
    RecordOperation(KIND_FILL, -1, -1, value, "");
}

// Mask names come from scripts: one that would leave the data folder is
// a missing file, reported once like any other.
int32_t MaskScreen::FindOrLoad(const std::string& name)
{
    auto found = maskImages.find(name);
    if (found != maskImages.end()) return found->second;
    // A failed load is cached as -1, so the same name is neither tried nor reported again until
    // the cache is cleared.
    const int32_t handle = IsSafeRelativePath(name) ? GetPictureGraphics().LoadMaskImage(DataFolderPath + name) : -1;
    maskImages[name] = handle;
    if (handle == -1) {
        ShowErrorMessage(GetSystemMessage("■LoadGraphic error:以下のファイルが見つかりません"), name,
                         GetSystemMessage("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
    }
    return handle;
}

void MaskScreen::LoadMask(int32_t x, int32_t y, int32_t mode, int32_t centred, const std::string& name)
{
    MakeLayerIfMissing();
    const int32_t handle = FindOrLoad(name);
    PictureGraphics& graphics = GetPictureGraphics();
    // Positions are stored as screen pixels, so they saturate rather than wrap.
    auto scaled = [](int32_t v) {
        // Game pixels become screen pixels here. With x = 500 and DrawScreenZoom 2, sx is 1000,
        // and values beyond the int32 range stop at its limits.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * DrawScreenZoom, INT32_MIN, INT32_MAX));
    };
    int32_t sx = scaled(x);
    int32_t sy = scaled(y);
    if (centred == 1) {
        int width = 0, height = 0;
        graphics.GetMaskImageSize(handle, &width, &height);
        // Centring subtracts half the mask image size in screen pixels. A 64-wide image at sx 1000
        // starts at 968.
        sx = static_cast<int32_t>(std::max<int64_t>(int64_t{sx} - width / 2, INT32_MIN));
        sy = static_cast<int32_t>(std::max<int64_t>(int64_t{sy} - height / 2, INT32_MIN));
    }
    // x is raised to at least FILL_MARK + 1 so that a replay never reads a stamp as a fill.
    sx = std::max(sx, LOWEST_STAMP_X);
    // Any other mode draws and records nothing, although the layer and the image may already have
    // been made or loaded by then.
    if (mode != 0 && mode != 1) return;
    graphics.DrawMaskImage(sx, sy, handle, mode);
    RecordOperation(KIND_STAMP, sx, sy, mode, name);
}

void MaskScreen::Clear()
{
    PictureGraphics& graphics = GetPictureGraphics();
    // Only handles above 0 are deleted; cached failures (-1) are simply dropped with the map.
    for (const auto& [name, handle] : maskImages)
        if (handle > 0) graphics.DeleteMaskImage(handle);
    maskImages.clear();
    // Clear never creates the layer. If the layer exists, it is filled open and the record resets
    // to that fill.
    if (inUse == 1) {
        graphics.FillMaskLayer(0);
        RecordOperation(KIND_FILL, -1, -1, 0, "");
    }
}

void MaskScreen::Rebuild()
{
    PictureGraphics& graphics = GetPictureGraphics();
    // Recording stays off for the whole replay and is turned on again only at the end.
    recording = 0;
    // The platform lost the images with the layer: forget, don't delete.
    maskImages.clear();
    // The old layer and every mask image go first, and a new layer is made before the replay draws
    // into it.
    graphics.DeleteMaskLayer();
    graphics.ReleaseAllMasks();
    inUse = 0;
    graphics.CreateMaskLayer();
    inUse = 1;
    // The record is replayed in its stored order. Each stamp reloads its image through the
    // now-empty cache, so a file that is still missing is reported again.
    for (size_t i = 0; i < operations.size(); ++i) {
        const MaskOperation& op = operations[i];
        if (op.x == FILL_MARK) {
            graphics.FillMaskLayer(op.mode);
        } else {
            graphics.DrawMaskImage(op.x, op.y, FindOrLoad(operationNames[i]), op.mode);
        }
    }
    recording = 1;
}
