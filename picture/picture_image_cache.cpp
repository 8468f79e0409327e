/*
 * Keeps the picture images in parallel vectors, one element per entry: Add cuts an image into
 * cells and charges its decoded bytes to the budget, RemoveAt releases what the entry owns and
 * refunds its charge, and MakeRoom drops unshown entries before a new image is charged. Refresh
 * and ReloadAllPictureImages drop or renew entries and then give the affected pictures their
 * images again through LoadPictureImage, reapplying filters where needed. Capture entries are
 * charged nothing and their images are not released here.
 */
#include "picture/picture_image_cache.h"

#include <algorithm>

#include "core/startup.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_source.h"
#include "picture/picture_list.h"

namespace {

// Changes only a to z, leaving every other byte as it is; Refresh compares names through it.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A picture's private copy and its cells are the only images it owns.
bool ReleasePrivateCopy(Game_ScreenPicture& picture)
{
    // Without a private copy nothing is released; otherwise its cells go before the copy.
    if (picture.privateImageHandle == -1) return false;
    ReleaseHandles(picture.cellHandles);
    picture.cellHandles.clear();
    GetPictureGraphics().ReleaseHandle(picture.privateImageHandle);
    return true;
}

// Gives a picture its image again under its own name and grid; a nine-slice
// window is cut 3 x 3 and keeps its size in pixels in cellsX/cellsY.
void ReloadPicture(Game_ScreenPicture& picture)
{
    // The answer decides below whether the filters are applied again.
    const bool hadPrivateCopy = ReleasePrivateCopy(picture);
    // LoadPictureImage overwrites cellsX/cellsY with the cut grid, so a sized picture's pixel size
    // is saved and put back.
    if (picture.isSizedPicture) {
        const int32_t keptX = picture.cellsX;
        const int32_t keptY = picture.cellsY;
        LoadPictureImage(picture, 3, 3, picture.fileName);
        picture.cellsX = keptX;
        picture.cellsY = keptY;
    } else {
        LoadPictureImage(picture, picture.cellsX, picture.cellsY, picture.fileName);
    }
    // Without this a cut-out would show the whole new cell.
    picture.FitCutToCell();
    // The released copy's handle is cleared before the filters are applied again, in their stored
    // order.
    if (hadPrivateCopy || !picture.appliedFilters.empty()) {
        picture.privateImageHandle = -1;
        for (const auto& filter : picture.appliedFilters) picture.ApplyFilter(filter);
    }
}

} // namespace

bool IsCaptureName(const std::string& name) { return name == "<SCREENSHOT>" || name == "<MAP_SCREENSHOT>"; }

// Cell sizes are integer quotients, so leftover pixels at the right and bottom are never cut. For
// example, 100 x 50 cut 3 x 2 gives 33 x 25 cells at x 0, 33 and 66. A grid of zero or less gives
// no cells.
std::vector<int32_t> PictureImageCache::CutCells(int32_t image, int32_t across, int32_t down)
{
    std::vector<int32_t> out;
    if (across <= 0 || down <= 0) return out;
    PictureGraphics& graphics = GetPictureGraphics();
    int w = 0;
    int h = 0;
    graphics.GetImageSize(image, &w, &h);
    const int cellW = w / across;
    const int cellH = h / down;
    out.reserve(static_cast<size_t>(across) * static_cast<size_t>(down));
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c) out.push_back(graphics.CreateSubImage(c * cellW, r * cellH, cellW, cellH, image));
    return out;
}

// A linear scan; the same file under another asked grid is a separate entry.
int PictureImageCache::Find(const std::string& name, int32_t across, int32_t down) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name && cellsAcross[i] == across && cellsDown[i] == down) return static_cast<int>(i);
    return -1;
}

// The asked grid is the key Find matches; the cut grid sets the cells and their size, with max(…,
// 1) keeping the division off zero. The new entry gets the newest show stamp.
int PictureImageCache::Add(const std::string& name, int32_t askedAcross, int32_t askedDown, int32_t image,
                           int32_t cutAcrossCount, int32_t cutDownCount)
{
    int w = 0;
    int h = 0;
    GetPictureGraphics().GetImageSize(image, &w, &h);
    names.push_back(name);
    cellsAcross.push_back(askedAcross);
    cellsDown.push_back(askedDown);
    images.push_back(image);
    cellWidths.push_back(w / std::max(cutAcrossCount, 1));
    cellHeights.push_back(h / std::max(cutDownCount, 1));
    cells.push_back(CutCells(image, cutAcrossCount, cutDownCount));
    cutAcross.push_back(cutAcrossCount);
    cutDown.push_back(cutDownCount);
    const int64_t bytes = IsCaptureName(name) ? 0 : DecodedBytes(image);
    budget.Charge(bytes);
    chargedBytes.push_back(bytes);
    lastShown.push_back(budget.NextUse());
    return Count() - 1;
}

int64_t PictureImageCache::DecodedBytes(int32_t image)
{
    int w = 0;
    int h = 0;
    GetPictureGraphics().GetImageSize(image, &w, &h);
    // Negative sizes count as 0, and the product is formed in 64 bits: 1920 x 1080 gives 8,294,400
    // bytes.
    return int64_t{std::max(w, 0)} * std::max(h, 0) * 4;
}

void PictureImageCache::Recharge(int index)
{
    const auto i = static_cast<size_t>(index);
    budget.Refund(chargedBytes[i]);
    // The old charge is refunded first, so the budget never holds it twice; an image of -1 or 0,
    // or a capture, is charged 0.
    chargedBytes[i] = images[i] > 0 && !IsCaptureName(names[i]) ? DecodedBytes(images[i]) : 0;
    budget.Charge(chargedBytes[i]);
}

bool PictureImageCache::MakeRoom(int64_t bytes)
{
    // Nothing is dropped when the bytes already fit.
    if (bytes <= ImageMemoryLimit - budget.Used()) return true;
    // The images the live pictures show, their own or under a private copy;
    // pictures in save slots are read back with images of their own.
    std::vector<int32_t> shown;
    for (const Game_ScreenPicture& p : Pictures.pictures) {
        shown.push_back(p.imageHandle);
        shown.push_back(p.cachedImageHandle);
    }
    // Sorted for the binary search below.
    std::sort(shown.begin(), shown.end());
    // Only charged entries whose image no live picture shows may be dropped, so capture entries
    // never are.
    auto unused = [&](size_t i) {
        return chargedBytes[i] > 0 && !std::binary_search(shown.begin(), shown.end(), images[i]);
    };
    int64_t unusedBytes = 0;
    for (size_t i = 0; i < images.size(); ++i)
        if (unused(i)) unusedBytes += chargedBytes[i];
    // Each call of the callback drops the oldest droppable entry and answers false once none is
    // left.
    return budget.MakeRoom(ImageMemoryLimit, bytes, unusedBytes, [&] {
        const int oldest = OldestDroppable(lastShown, unused);
        if (oldest < 0) return false;
        RemoveAt(oldest);
        return true;
    });
}

void PictureImageCache::RemoveAt(int index)
{
    if (index < 0 || index >= Count()) return;
    // Every entry's cells are its own, captures included.
    ReleaseHandles(cells[index]);
    // A capture entry's image is the system state's.
    if (!IsCaptureName(names[index])) GetPictureGraphics().ReleaseHandle(images[index]);
    names.erase(names.begin() + index);
    cellsAcross.erase(cellsAcross.begin() + index);
    cellsDown.erase(cellsDown.begin() + index);
    images.erase(images.begin() + index);
    cells.erase(cells.begin() + index);
    cellWidths.erase(cellWidths.begin() + index);
    cellHeights.erase(cellHeights.begin() + index);
    cutAcross.erase(cutAcross.begin() + index);
    cutDown.erase(cutDown.begin() + index);
    // The charge is refunded before its element is erased.
    budget.Refund(chargedBytes[static_cast<size_t>(index)]);
    chargedBytes.erase(chargedBytes.begin() + index);
    lastShown.erase(lastShown.begin() + index);
}

// Removing from the end keeps later elements from shifting.
void PictureImageCache::Clear()
{
    while (Count() > 0) RemoveAt(Count() - 1);
}

bool PictureImageCache::Refresh(const std::string& name)
{
    const std::string key = UpperAscii(name);
    // The index advances only when nothing was removed, since RemoveAt moves later entries down.
    for (int i = 0; i < Count();) {
        if (UpperAscii(names[i]) == key)
            RemoveAt(i);
        else
            ++i;
    }
    // The pictures still hold the released handles until ReloadPicture loads a fresh entry for
    // each.
    for (Game_ScreenPicture& picture : Pictures.pictures)
        if (UpperAscii(picture.fileName) == key) ReloadPicture(picture);
    return true;
}

void ReloadAllPictureImages(int mode)
{
    PictureImageCache& cache = PictureCache;
    PictureGraphics& graphics = GetPictureGraphics();
    // Captures are made again below, so their entries go; the pictures that
    // show them load the new captures.
    for (int i = 0; i < cache.Count();) {
        if (IsCaptureName(cache.names[i])) {
            cache.RemoveAt(i);
            continue;
        }
        const std::string path = DataFolderPath + cache.names[i];
        // Mode 0 keeps every handle, so the cells and charge stay as they were.
        if (mode == 0) {
            graphics.ReloadImageFile(path, cache.images[i]);
        } else if (mode == 1) {
            // A failed load leaves -1 with no cells, and Recharge then charges 0; modes other than
            // 0 and 1 only drop the capture entries.
            ReleaseHandles(cache.cells[i]);
            graphics.ReleaseHandle(cache.images[i]);
            cache.images[i] = graphics.LoadImageFile(path);
            cache.cells[i] = cache.images[i] == -1
                                 ? std::vector<int32_t>{}
                                 : PictureImageCache::CutCells(cache.images[i], cache.cutAcross[i], cache.cutDown[i]);
            cache.Recharge(i);
        }
        ++i;
    }
    // Pictures with a movie position are marked so that position is restored.
    for (Game_ScreenPicture& picture : Pictures.pictures)
        if (picture.moviePositionMs >= 0) picture.movieRestorePending = 1;
    // The captures are taken again before the pictures showing them reload, so those pictures find
    // the new images.
    SystemState.CaptureScreen(Game_SystemState::RECAPTURE_STAGE);
    for (Game_ScreenPicture& picture : Pictures.pictures) {
        if (IsCaptureName(picture.fileName)) {
            ReloadPicture(picture);
        } else if (mode == 1 && !picture.fileName.empty() && picture.fileName[0] != '<') {
            ReloadPicture(picture);
        }
    }
    // The masks are rebuilt after every picture has its image.
    Masks.Rebuild();
}
