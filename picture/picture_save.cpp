// The picture list's block of a save file: an int16 count, then one record
// per picture in list order. Items are little-endian without gaps; later
// save versions appended groups, and the reader skips the groups a file's
// version does not have, leaving those members as they were.
//
// A save is untrusted (players edit and share them): every length and
// count is checked against the bytes left before anything is allocated,
// and the int16 items are kept from wrapping when written.
#include <algorithm>
#include <cstring>

#include "data/save_buffer.h"
#include "data/save_item_reader.h"
#include "files/encoding.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_source.h"
#include "picture/picture_list.h"
#include "picture/save_slot_world.h"
#include "text/text_codes.h"

using picture_arithmetic::SaturateInt32;

namespace {

// The int16 text length counts the closing NUL, so a text may have at most
// 32,766 bytes; a longer one is cut at a character boundary.
constexpr int64_t MAX_SAVED_TEXT = 32'766;
constexpr int32_t MAX_SAVED_PICTURES = 32'767;
// The smallest record any version can hold: items 1-7 with an empty text
// length, and the groups every version has.
constexpr int64_t MIN_RECORD_BYTES = 12 + 72;
// Filter records hold their kind and four values; a shorter saved record
// is applied with the missing values as 0.
constexpr size_t FILTER_VALUES = 5;

// A record cut inside a group leaves the whole group as it was.
class RecordReader : public SaveItemReader {
public:
    using SaveItemReader::SaveItemReader;

    // A bool member stored as one byte.
    template <class... T>
    bool Flags(T&... flags)
    {
        if (!Need(static_cast<int64_t>(sizeof...(T)))) return false;
        (ReadFlag(flags), ...);
        return true;
    }

    // int32 items that stand for doubles.
    template <class... T>
    bool Reals(T&... reals)
    {
        if (!Need(static_cast<int64_t>(4 * sizeof...(T)))) return false;
        (ReadReal(reals), ...);
        return true;
    }

    // A count of entries of at least `entryBytes` each: negative, or more
    // than the bytes left could hold, is damage.
    bool Count(int32_t& count, int64_t entryBytes)
    {
        if (!Ints(count)) return false;
        return Need(count < 0 ? -1 : count * entryBytes);
    }

    // The int16 length L (the text plus its NUL), then L bytes; the text
    // ends at its first NUL.
    bool Text(std::string& text)
    {
        int16_t length = 0;
        if (!Ints(length) || !Need(length)) return false;
        const char* bytes = reinterpret_cast<const char*>(b_.Data.data() + b_.Position);
        const void* nul = std::memchr(bytes, 0, static_cast<size_t>(length));
        text.assign(bytes, nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size_t(length));
        b_.Position += length;
        return true;
    }

private:
    void ReadFlag(bool& flag)
    {
        uint8_t v = 0;
        b_.ReadInt8(v);
        flag = v != 0;
    }

    void ReadReal(double& real)
    {
        int32_t v = 0;
        b_.ReadInt32(v);
        real = v;
    }
};

void WriteInts(SaveBuffer& b, std::initializer_list<int32_t> values)
{
    for (int32_t v : values) b.WriteInt32(v);
}

void WriteReals(SaveBuffer& b, std::initializer_list<double> values)
{
    for (double v : values) b.WriteInt32(SaturateInt32(v));
}

// The image of a record read back with its image: a grid the platform
// could not hold is not loaded, quietly (the save was damaged or edited).
void LoadSavedImage(Game_ScreenPicture& p)
{
    if (p.isStringPicture) {
        p.notShown = false;
        p.textBox.speed = SystemState.textSpeed;
        int32_t w = 0;
        int32_t h = 0;
        p.textBox.Measure(w, h);
        p.width = p.widthFrom = w;
        p.height = p.heightFrom = h;
        return;
    }
    if (p.fileName.empty()) return;
    if (p.isSizedPicture) {
        // cellsX and cellsY hold the drawn size in pixels here.
        const int32_t savedX = p.cellsX;
        const int32_t savedY = p.cellsY;
        if (p.fileName[0] != '<') {
            LoadPictureImage(p, 3, 3, p.fileName);
            if (p.imageHandle != 0) p.notShown = false;
        } else {
            p.notShown = false;
        }
        p.cellsX = savedX;
        p.cellsY = savedY;
        return;
    }
    const int64_t cells = int64_t{p.cellsX} * p.cellsY;
    if (cells >= PICTURE_CELL_LIMIT || GetPictureGraphics().CountImageHandles() + cells >= IMAGE_HANDLE_LIMIT)
        return;
    LoadPictureImage(p, p.cellsX, p.cellsY, p.fileName);
    if (p.imageHandle != 0) {
        p.notShown = false;
        int w = 0;
        int h = 0;
        GetPictureGraphics().GetImageSize(p.imageHandle, &w, &h);
        p.widthFrom = w;
        p.heightFrom = h;
    }
}

} // namespace

bool Game_ScreenPicture::WriteSave(SaveBuffer& b) const
{
    b.WriteInt32(id);
    b.WriteInt8(fadingOut);
    b.WriteInt8(erased);
    b.WriteInt16(anchor);
    b.WriteInt8(isStringPicture);
    b.WriteInt8(isSizedPicture);
    b.WriteString(CutUtf8(isStringPicture ? textBox.sourceText : fileName, MAX_SAVED_TEXT), 2);
    WriteReals(b, {x, y});
    WriteInts(b, {cellsX, cellsY, pattern, opacity, blendMode, moveFramesLeft, moveDuration});
    WriteReals(b, {zoomX, zoomY});
    WriteInts(b, {angle, colorR, colorG, colorB, colorFromR, colorFromG, colorFromB});
    WriteInts(b, {tintColor, tintColorFrom, tintFramesLeft, tintDuration});
    WriteInts(b, {shiftX, shiftY, shiftXFrom, shiftYFrom, shiftFramesLeft, shiftDuration});
    WriteInts(b, {scaleCentreX, scaleCentreXFrom, scaleCentreY, scaleCentreYFrom, scaleFramesLeft, scaleDuration,
                  scalePercent, scalePercentFrom});
    b.WriteInt8(mapLinked);
    b.WriteInt8(windowTiled);
    b.WriteInt8(fourCornerMode);
    for (double v : cornerX) b.WriteInt32(SaturateInt32(v));
    for (double v : cornerY) b.WriteInt32(SaturateInt32(v));
    WriteInts(b, {blinkColor, blinkPeriod, blinkTimer, blinkMode});
    WriteInts(b, {zoomPulseX, zoomPulseY, zoomPulseTimer, zoomPulseHalfPeriod, zoomPulsePause});
    WriteInts(b, {animFirst, animLast, animTimer, animStepFrames, animMode, animCurrent});
    WriteInts(b, {shownBy[1], shownBy[2], shownBy[3], movedBy[1], movedBy[2], movedBy[3]});
    WriteInts(b, {shapeKind, shapeParam, shapeFilled});
    WriteInts(b, {pivotX, pivotXFrom, pivotY, pivotYFrom, pivotDuration, pivotFramesLeft});
    WriteInts(b, {zoomFactorX, zoomFactorXFrom, zoomFactorY, zoomFactorYFrom, zoomFactorDuration,
                  zoomFactorFramesLeft});
    WriteInts(b, {angleOffset, angleOffsetFrom, angleOffsetDuration, angleOffsetFramesLeft, nearestSampling});
    WriteInts(b, {opacityOffset, opacityOffsetFrom, opacityOffsetDuration, opacityOffsetFramesLeft});
    WriteInts(b, {moviePositionMs, movieState, movieLoops, movieVolume, movieSpeed});
    b.WriteInt32(static_cast<int32_t>(appliedFilters.size()));
    for (const std::vector<int32_t>& filter : appliedFilters) {
        b.WriteInt32(static_cast<int32_t>(filter.size()));
        for (int32_t v : filter) b.WriteInt32(v);
    }
    WriteInts(b, {maskMode, screenshotSource, cutEnabled, cutX, cutWidth, cutY, cutHeight});
    return true;
}

bool Game_ScreenPicture::ReadSave(SaveBuffer& b, bool rebuild)
{
    RecordReader r(b);
    const int32_t version = b.Version;

    if (!r.Ints(id) || !r.Flags(fadingOut) || !r.Flags(erased) || !r.Ints(anchor) || !r.Flags(isStringPicture) ||
        !r.Flags(isSizedPicture))
        return false;
    std::string text;
    if (!r.Text(text)) return false;
    if (!b.Utf8) text = CodePageToUtf8KeepEscapes(std::move(text), std::string(GameLocaleName()));
    if (isStringPicture) {
        if (version < 125) text = UpgradeTextMarkers(std::move(text));
        textBox.sourceText = std::move(text);
        textBox.lastSourceText.clear();
        textBox.revealAll = false;
    } else {
        fileName = std::move(text);
    }
    if (!r.Reals(x, y) || !r.Ints(cellsX, cellsY)) return false;
    if (!isSizedPicture) {
        cellsX = std::max(cellsX, 1);
        cellsY = std::max(cellsY, 1);
    }

    if (rebuild) LoadSavedImage(*this);

    if (!r.Ints(pattern, opacity, blendMode, moveFramesLeft, moveDuration) || !r.Reals(zoomX, zoomY) ||
        !r.Ints(angle) || !r.Ints(colorR, colorG, colorB, colorFromR, colorFromG, colorFromB))
        return false;
    if (version >= 105 &&
        (!r.Ints(tintColor, tintColorFrom, tintFramesLeft, tintDuration) ||
         !r.Ints(shiftX, shiftY, shiftXFrom, shiftYFrom, shiftFramesLeft, shiftDuration) ||
         !r.Ints(scaleCentreX, scaleCentreXFrom, scaleCentreY, scaleCentreYFrom, scaleFramesLeft, scaleDuration,
                 scalePercent, scalePercentFrom)))
        return false;
    if (version >= 107 && !r.Flags(mapLinked)) return false;
    if (version >= 114 &&
        (!r.Flags(windowTiled, fourCornerMode) ||
         !r.Reals(cornerX[0], cornerX[1], cornerX[2], cornerX[3], cornerY[0], cornerY[1], cornerY[2], cornerY[3])))
        return false;
    if (version >= 115 && !r.Ints(blinkColor, blinkPeriod, blinkTimer, blinkMode)) return false;
    if (version >= 116 && !r.Ints(zoomPulseX, zoomPulseY, zoomPulseTimer, zoomPulseHalfPeriod, zoomPulsePause))
        return false;
    if (version >= 117 && (!r.Ints(animFirst, animLast, animTimer, animStepFrames, animMode, animCurrent) ||
                           !r.Ints(shownBy[1], shownBy[2], shownBy[3], movedBy[1], movedBy[2], movedBy[3])))
        return false;
    if (version >= 118 && !r.Ints(shapeKind, shapeParam, shapeFilled)) return false;
    if (version >= 129 &&
        (!r.Ints(pivotX, pivotXFrom, pivotY, pivotYFrom, pivotDuration, pivotFramesLeft) ||
         !r.Ints(zoomFactorX, zoomFactorXFrom, zoomFactorY, zoomFactorYFrom, zoomFactorDuration,
                 zoomFactorFramesLeft) ||
         !r.Ints(angleOffset, angleOffsetFrom, angleOffsetDuration, angleOffsetFramesLeft) ||
         !r.Ints(nearestSampling) ||
         !r.Ints(opacityOffset, opacityOffsetFrom, opacityOffsetDuration, opacityOffsetFramesLeft)))
        return false;
    if (version >= 135) {
        if (!r.Ints(moviePositionMs, movieState, movieLoops, movieVolume, movieSpeed)) return false;
        // The next update hands position, speed, volume and play state back
        // to the platform.
        movieRestorePending = 1;
    }
    if (version >= 137) {
        int32_t filterCount = 0;
        if (!r.Count(filterCount, 4)) return false;
        appliedFilters.clear();
        for (int32_t i = 0; i < filterCount; ++i) {
            int32_t valueCount = 0;
            if (!r.Count(valueCount, 4)) return false;
            std::vector<int32_t> filter(static_cast<size_t>(valueCount));
            for (int32_t& v : filter) r.Ints(v);
            appliedFilters.push_back(filter);
            // Without rebuild no private copy is made: the filters wait in
            // the record for the picture's image.
            if (rebuild) {
                filter.resize(std::max(filter.size(), FILTER_VALUES), 0);
                ApplyFilter(filter);
            }
        }
        if (!r.Ints(maskMode, screenshotSource) ||
            !r.Ints(cutEnabled, cutX, cutWidth, cutY, cutHeight))
            return false;
        if (cutEnabled != 0) {
            width = std::min(cutWidth, width);
            height = std::min(cutHeight, height);
        }
    }

    // Pictures of screen captures do not survive a save, nor do pictures
    // without a source.
    if ((!isStringPicture && fileName.empty()) || screenshotSource >= 1) {
        if (rebuild) {
            Erase();
        } else {
            // A slot's copy: offering the name for release would count the
            // slot picture's number as its owner, and the next frame could
            // free the image of a live picture that shows it.
            erased = true;
            notShown = true;
        }
    }
    return true;
}

bool PictureList::ReadSave(SaveBuffer& b, bool rebuild)
{
    RecordReader r(b);
    if (!r.Need(2)) return false;
    int16_t count = 0;
    r.Ints(count);
    if (count < 0) return false;
    if (!r.Need(count * MIN_RECORD_BYTES)) return false;
    // Every record is read into a fresh one: nothing of a record that stood
    // here before (its delayed commands, its start values) survives.
    pictures.assign(static_cast<size_t>(count), Game_ScreenPicture());
    // A record that ran out shows in the Overrun flag, which the save
    // reader tests; the records behind it fail at once.
    for (Game_ScreenPicture& picture : pictures) picture.ReadSave(b, rebuild);
    std::erase_if(pictures, [](const Game_ScreenPicture& p) { return p.erased; });
    RebuildIndex();
    return true;
}

bool PictureList::WriteSave(SaveBuffer& b) const
{
    const auto live = static_cast<int64_t>(
        std::count_if(pictures.begin(), pictures.end(), [](const Game_ScreenPicture& p) { return !p.erased; }));
    const bool all = std::ssize(pictures) <= MAX_SAVED_PICTURES;
    if (!all && live > MAX_SAVED_PICTURES) return false;
    b.WriteInt16(static_cast<int32_t>(all ? std::ssize(pictures) : live));
    for (const Game_ScreenPicture& picture : pictures)
        if (all || !picture.erased) picture.WriteSave(b);
    return true;
}

bool WritePicturesBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) return world->pictures.WriteSave(buffer);
    return PictureList().WriteSave(buffer);
}

// Into the slot, without images: the running game takes the pictures only
// once the whole file has been read, from the block a load keeps.
bool ReadPicturesBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply)
{
    SaveSlotWorld& world = SlotWorld(slot);
    world.pictures.Clear(false);
    const int32_t start = buffer.Position;
    const bool read = world.pictures.ReadSave(buffer, false);
    if (apply) world.picturesBlock = buffer.ReadSince(start);
    return read;
}
