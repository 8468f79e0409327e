/*
 * Serializes a save's map block, hero block and their character records into byte vectors for one
 * save version. SaveMapBlock writes one SaveCharacterRecord per event, and SaveHeroBlock writes
 * one for the hero and one for each follower; each record embeds two routes from SaveMoveRoute.
 * Version tests drop the fields a version lacks, and texts are converted to the code page unless
 * utf8.
 */
#include "tools/gamekit/save_world_blocks.h"

#include "tools/gamekit/byte_writer.h"

namespace gamekit {

std::vector<uint8_t> SaveMoveRoute(const MoveRoute& route)
{
    // Step texts are written as given, with no code-page conversion, whatever the caller's utf8
    // setting.
    ByteWriter out;
    out.U8(route.AnimationSpeed).U8(route.Speed).U8(route.Frequency).U8(route.MoveType).U8(route.Flags).U8(route.Options);
    out.I32(static_cast<int64_t>(route.Commands.size()));
    for (const auto& step : route.Commands) {
        out.U8(step.Code).U8(static_cast<int>(step.Arguments.size()));
        for (int32_t a : step.Arguments) out.I32(a);
        // The one-byte length counts the closing 0: a text "ab" writes 3, 'a', 'b', 0.
        out.U8(static_cast<int>(step.Text.size()) + 1).Raw(step.Text).U8(0);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveCharacterRecord(const SaveCharacter& c, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    // The two-byte length is taken from the encoded bytes plus the closing 0, so a name is counted
    // after conversion.
    auto name = [&](const std::string& text) {
        const std::string bytes = utf8 ? text : EncodeForCodePage(text, codePage);
        out.I16(static_cast<int>(bytes.size()) + 1).Raw(bytes).U8(0);
    };
    out.I32(c.id).I32(c.cellX).I32(c.cellY).I32(c.heightOffset).U8(c.erased).I32(c.chipIndex);
    name(c.graphicName);
    out.I16(c.opacity).I16(c.blendMode).I16(c.direction).I16(c.pattern).U8(c.forcedRouteActive).U8(c.passThrough);
    out.Raw(SaveMoveRoute(c.route)).Raw(SaveMoveRoute(c.savedRoute));
    out.I16(c.moveType).I16(c.speed).I16(c.frequency).I16(c.animationSpeed).I16(c.routeIndex).I16(c.savedRouteIndex);
    out.U8(c.directionFix).U8(c.aboveOthers).U8(c.turnedForEvent);
    out.I32(static_cast<int64_t>(c.extraList.size()));
    for (int32_t v : c.extraList) out.I32(v);
    // The tests are strict: version 112 is the first with the animation bytes, and version 115
    // writes the blink group but not stepSize (from 120) or the opacity change (from 133).
    if (version > 111) out.U8(c.walkAnimation).U8(c.stepAnimation);
    if (version > 114) out.I32(c.blinkColour).I32(c.blinkPeriod).I32(c.blinkCounter).I32(c.blinkMode);
    if (version > 119) out.I32(c.stepSize);
    if (version > 132) out.I32(c.opacityChangeEnd).I32(c.opacityChangeTotal).I32(c.opacityChangeRemaining);
    if (version >= 138) {
        out.I16(static_cast<int>(c.overlayNames.size()));
        for (const auto& overlay : c.overlayNames) name(overlay);
        out.I32(c.fixedCell).U8(c.masked).I32(c.pixelOffsetX).I32(c.pixelOffsetY);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveHeroBlock(const SaveHero& h, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    // Followers are written at the same version as the hero record.
    out.Raw(SaveCharacterRecord(h.hero, version, utf8, codePage));
    out.I32(static_cast<int64_t>(h.followers.size()));
    for (const auto& f : h.followers) out.Raw(SaveCharacterRecord(f, version, utf8, codePage));
    out.U8(h.inStepFlag).U8(h.trailChanged);
    out.I32(static_cast<int64_t>(h.trail.size()));
    for (int32_t d : h.trail) out.I32(d);
    if (version >= 138) {
        out.I32(static_cast<int64_t>(h.pixelTrail.size()));
        for (const auto& [x, y] : h.pixelTrail) out.I32(x).I32(y);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveMapBlock(const SaveMap& m, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    // Map texts take a four-byte length, unlike the two-byte names in character records.
    auto text = [&](const std::string& t) {
        const std::string bytes = utf8 ? t : EncodeForCodePage(t, codePage);
        out.I32(static_cast<int64_t>(bytes.size()) + 1).Raw(bytes).U8(0);
    };
    out.I32(m.mapId).I32(m.displayX).I32(m.displayY);
    if (version >= 105) {
        out.I32(m.width).I32(m.height);
        // No layer count is written: an empty layer list writes a single -1, otherwise every chip
        // of every layer in order.
        if (m.layers.empty()) {
            out.I32(-1);
        } else {
            for (const auto& layer : m.layers)
                for (int32_t chip : layer) out.I32(chip);
        }
    }
    text(m.tilesetImageName);
    // Version 120 writes 15 names; names the list lacks are written empty and any beyond the count
    // are dropped.
    const size_t names = version >= 138 ? 31 : version >= 115 ? 15 : 7;
    for (size_t i = 0; i < names; ++i) text(i < m.autotileImageNames.size() ? m.autotileImageNames[i] : "");
    out.I32(static_cast<int64_t>(m.tileFlags.size()));
    // Below version 100 a flag keeps only its low byte: 0x1234 writes 0x34.
    for (int32_t f : m.tileFlags) {
        if (version >= 100) out.I32(f);
        else out.U8(f & 0xFF);
    }
    out.I32(static_cast<int64_t>(m.events.size()));
    for (const auto& e : m.events) out.Raw(SaveCharacterRecord(e, version, utf8, codePage));
    // Written without a count, so every value zoom holds is stored.
    if (version >= 114)
        for (int32_t v : m.zoom) out.I32(v);
    out.I32(static_cast<int64_t>(m.spareList.size()));
    for (int32_t v : m.spareList) out.I32(v);
    return out.bytes;
}

} // namespace gamekit
