// The character record of a save file: the hero, each follower and each
// map event write one. Later versions appended fields; a reader of an
// older file stops where that version's record ends.
#include "map/game_character.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/startup.h"
#include "data/save_buffer.h"
#include "files/encoding.h"
#include "map/character_save.h"

namespace {

// Saturates a 64-bit result into the int32 range instead of letting it wrap, so a huge saved cell
// gives INT32_MAX or INT32_MIN as its real position.
int32_t ClampReal(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool ReadByte(SaveBuffer& in, uint8_t& value) { return in.ReadInt8(value); }

} // namespace

// Names are stored with a two-byte length. A stream not marked Utf8 holds text in the game's code
// page, and this converts it before anyone uses the name.
bool ReadSaveName(SaveBuffer& in, std::string& name)
{
    if (!in.ReadString(2, name)) return false;
    if (!in.Utf8) name = DecodeCodePage(name, GameCodePage());
    return true;
}

// The field order here is exactly the order ReadSave reads for the newest version. A new field
// belongs at the end on both sides, with its own version check in ReadSave. The real position is
// not stored; ReadSave rebuilds it from the cell and the pixel offsets.
bool Game_Character::WriteSave(SaveBuffer& out) const
{
    out.WriteInt32(id);
    out.WriteInt32(cellX);
    out.WriteInt32(cellY);
    out.WriteInt32(heightOffset);
    out.WriteInt8(erased);
    out.WriteInt32(chipIndex);
    out.WriteString(graphicName, 2);
    out.WriteInt16(opacity);
    out.WriteInt16(blendMode);
    out.WriteInt16(direction);
    out.WriteInt16(pattern);
    out.WriteInt8(forcedRouteActive);
    out.WriteInt8(passThrough);
    route.WriteSave(out);
    savedRoute.WriteSave(out);
    out.WriteInt16(moveType);
    out.WriteInt16(speed);
    // Frequency before animation speed: the order stored games have.
    out.WriteInt16(frequency);
    out.WriteInt16(animationSpeed);
    out.WriteInt16(routeIndex);
    out.WriteInt16(savedRouteIndex);
    out.WriteInt8(directionFix);
    out.WriteInt8(aboveOthers);
    out.WriteInt8(turnedForEvent);
    // The count comes before the elements, so the reader can check the count against the bytes
    // left before it sizes the list.
    out.WriteInt32(static_cast<int32_t>(extraList.size()));
    for (int32_t v : extraList) out.WriteInt32(v);
    out.WriteInt8(walkAnimation);
    out.WriteInt8(stepAnimation);
    out.WriteInt32(blinkColour);
    out.WriteInt32(blinkPeriod);
    out.WriteInt32(blinkCounter);
    out.WriteInt32(blinkMode);
    out.WriteInt32(stepSize);
    out.WriteInt32(opacityChangeEnd);
    out.WriteInt32(opacityChangeTotal);
    out.WriteInt32(opacityChangeRemaining);
    // At most five overlays exist, so the int16 count always holds them.
    out.WriteInt16(static_cast<int32_t>(overlayNames.size()));
    for (const std::string& name : overlayNames) out.WriteString(name, 2);
    out.WriteInt32(fixedCell);
    out.WriteInt8(masked);
    out.WriteInt32(pixelOffsetX);
    out.WriteInt32(pixelOffsetY);
    return true;
}

bool Game_Character::ReadSave(SaveBuffer& in)
{
    const int32_t v = in.Version;
    if (!in.ReadInt32(id) || !in.ReadInt32(cellX) || !in.ReadInt32(cellY)) return false;
    // A cell is half a tile and the real position counts quarter pixels, so the rest point is cell
    // × 2 × TileSize; cell 3 gives 6 × TileSize. The character loads at rest instead of sliding
    // in.
    realX = ClampReal(int64_t{cellX} * TileSize * 2);
    realY = ClampReal(int64_t{cellY} * TileSize * 2);
    if (!in.ReadInt32(heightOffset) || !ReadByte(in, erased) || !in.ReadInt32(chipIndex)) return false;
    std::string name;
    if (!ReadSaveName(in, name)) return false;
    SetGraphic(name);
    if (!in.ReadInt16(opacity) || !in.ReadInt16(blendMode) || !in.ReadInt16(direction) || !in.ReadInt16(pattern) ||
        !ReadByte(in, forcedRouteActive) || !ReadByte(in, passThrough))
        return false;
    // A route the stream cannot hold is damage as well: the flag says so.
    if (!route.Read(in) || !savedRoute.Read(in)) {
        in.Overrun = 1;
        return false;
    }
    if (!in.ReadInt16(moveType) || !in.ReadInt16(speed) || !in.ReadInt16(frequency) ||
        !in.ReadInt16(animationSpeed) || !in.ReadInt16(routeIndex) || !in.ReadInt16(savedRouteIndex) ||
        !ReadByte(in, directionFix) || !ReadByte(in, aboveOthers) || !ReadByte(in, turnedForEvent))
        return false;
    int32_t n = 0;
    // The count is checked against the data left at four bytes per element before assign sizes the
    // list, so a damaged count cannot ask for a huge vector.
    if (!in.ReadInt32(n) || !in.CountFits(n, 4)) return false;
    extraList.assign(static_cast<size_t>(n), 0);
    for (int32_t& e : extraList)
        if (!in.ReadInt32(e)) return false;
    // Each version gate returns with the later fields untouched. For example, a version-114 record
    // sets walk and step animation but leaves the blink fields, step size and everything after
    // them as they were.
    if (v <= 111) return true;
    if (!ReadByte(in, walkAnimation) || !ReadByte(in, stepAnimation)) return false;
    if (v <= 114) return true;
    if (!in.ReadInt32(blinkColour) || !in.ReadInt32(blinkPeriod) || !in.ReadInt32(blinkCounter) ||
        !in.ReadInt32(blinkMode))
        return false;
    if (v <= 119) return true;
    if (!in.ReadInt32(stepSize)) return false;
    if (v <= 132) return true;
    if (!in.ReadInt32(opacityChangeEnd) || !in.ReadInt32(opacityChangeTotal) || !in.ReadInt32(opacityChangeRemaining))
        return false;
    if (v < 138) return true;
    int16_t m = 0;
    // Each name takes at least its two-byte length.
    if (!in.ReadInt16(m) || !in.CountFits(m, 2)) return false;
    // The record's overlays replace the ones the character had.
    if (!overlayNames.empty()) overlaysChanged = 1;
    overlayNames.clear();
    // Overlay sheets are numbered from 1 because SetOverlayGraphic takes 1-5. A record with m of 0
    // leaves the character with no overlays.
    for (int32_t i = 1; i <= m; ++i) {
        if (!ReadSaveName(in, name)) return false;
        SetOverlayGraphic(name, i);
    }
    if (!in.ReadInt32(fixedCell) || !ReadByte(in, masked) || !in.ReadInt32(pixelOffsetX) ||
        !in.ReadInt32(pixelOffsetY))
        return false;
    // Pixel offsets are in pixels and the real position is in quarter pixels, hence the factor 4.
    // A pixelOffsetX of 3 moves realX on by 12.
    realX = ClampReal(int64_t{realX} + 4 * int64_t{pixelOffsetX});
    realY = ClampReal(int64_t{realY} + 4 * int64_t{pixelOffsetY});
    return true;
}
