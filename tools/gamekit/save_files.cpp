/*
 * Builds save-file bytes field by field with ByteWriter. The block functions each write one
 * section (system state, pictures, variables, database types). Most gate fields on the save
 * version, so a block for version N holds every field added up to N. SaveBody joins the sections
 * between the opening and closing markers, using prebuilt blocks from the spec where given.
 * SaveFile puts a 20-byte header in front, stores a sum of the body in it, and passes the file to
 * ScrambleBody. Texts are written as given in UTF-8 mode and through EncodeForCodePage otherwise.
 */
#include "tools/gamekit/save_files.h"

#include <cstring>
#include <utility>

#include "tools/gamekit/byte_writer.h"
#include "tools/gamekit/scramble.h"

namespace gamekit {
namespace {

// A text whose length has the given width (2 or 4 bytes), counting its NUL.
void SizedText(ByteWriter& out, const std::string& text, int width, int codePage)
{
    // The length is taken from the encoded bytes, not the UTF-8 input, so a text that changes size
    // when encoded still gets the right count.
    const std::string bytes = out.Utf8() ? text : EncodeForCodePage(text, codePage);
    // "ab" with width 2 is written as length 3, then a, b, 0.
    if (width == 2) out.I16(static_cast<int>(bytes.size()) + 1);
    else out.I32(static_cast<int64_t>(bytes.size()) + 1);
    out.Raw(bytes).U8(0);
}

// A text of the variables block: before version 111 its length is an int16.
void VariableText(ByteWriter& out, const std::string& text, int16_t version, int codePage)
{
    // Version 110 gets a 2-byte length; version 111 and later get 4 bytes.
    SizedText(out, text, version < 111 ? 2 : 4, codePage);
}

} // namespace

std::vector<uint8_t> SaveSystemStateBlock(const SaveSystemState& s, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    auto ints = [&](std::initializer_list<int64_t> values) {
        for (int64_t v : values) out.I32(v);
    };
    auto shorts = [&](std::initializer_list<int> values) {
        for (int v : values) out.I16(v);
    };
    // text2 always uses a 2-byte length, whatever the version.
    auto text2 = [&](const std::string& text) { SizedText(out, text, 2, codePage); };
    // A text list is a 4-byte count, then each text with a 4-byte length.
    auto textList = [&](const std::vector<std::string>& texts) {
        out.I32(static_cast<int64_t>(texts.size()));
        for (const auto& text : texts) SizedText(out, text, 4, codePage);
    };

    out.U8(s.reservedByte1).U8(s.reservedByte2);
    ints({s.playTimeSeconds, s.reservedInt1, s.currentBgmIndex, s.currentBgsIndex});
    // frameSkipRate is written as its raw bit pattern in an int32. The static_assert ties the copy
    // to the field's size.
    uint32_t rateBits = 0;
    static_assert(sizeof(rateBits) == sizeof(s.frameSkipRate));
    std::memcpy(&rateBits, &s.frameSkipRate, sizeof(rateBits));
    out.I32(static_cast<int32_t>(rateBits)).I32(s.frameSkipMode);
    ints({s.reservedInt2, s.messageWindowX, s.messageWindowY, s.choiceWindowX, s.choiceWindowY, s.choiceDecideSe,
          s.choiceCursorSe, s.choiceCancelSe, s.choiceInitialCursor});
    shorts({s.toneR, s.toneG, s.toneB, s.toneTargetR, s.toneTargetG, s.toneTargetB, s.toneStartR, s.toneStartG,
            s.toneStartB, s.toneFramesLeft, s.toneDuration, s.flashR, s.flashG, s.flashB, s.flashFramesLeft,
            s.flashDuration});
    ints({s.defaultFontSize, s.panoramaNumber, s.panoramaScrollX, s.panoramaScrollY, s.fogNumber, s.fogScrollX,
          s.fogScrollY, s.fogBlend, s.fogOpacity});
    out.U8(s.moveStopFlag).I16(s.partyDisplayValue);
    ints({s.keyRepeatDelay, s.keyRepeatInterval});
    shorts({s.messageBaseX, s.messageBaseY, s.textInputX, s.textInputY});
    ints({s.messageTextSpeed, s.textSpeed, s.messageWindowMode});
    out.U8(s.choiceFlag);
    // From here fields come and go by version: version96Extra appears only up to 96, and the two
    // option ints appear from 98.
    if (version <= 96) out.I32(s.version96Extra);
    out.I32(s.scrollLocked);
    if (version >= 98) ints({s.textOption, s.messageWindowOption});
    // Saves before version 100 end here, so no later field is written even if set.
    if (version < 100) return out.bytes;
    ints({s.transitionSettingNumber, s.transitionSettingFrames});
    out.U8(s.transitionSettingWait);
    textList(s.partyStrings);
    // Follower ids are a 4-byte count followed by one int each.
    out.I32(static_cast<int64_t>(s.followerIds.size()));
    for (int32_t id : s.followerIds) out.I32(id);
    ints({s.choiceWindowOption, s.panoramaExtra, s.fogExtra, s.keyInputMask, s.keyInputMode});
    if (version >= 101)
        ints({s.decideKey, s.decidePadButton, s.cancelKey, s.cancelPadButton, s.subKey, s.subPadButton});
    if (version >= 102) out.I16(s.followerSpacing);
    if (version >= 103) {
        text2(s.messageTextSlot1);
        text2(s.messageTextSlot2);
    }
    if (version >= 104) out.I32(s.frameCounter);
    if (version >= 106) ints({s.bgmMasterVolume, s.bgsMasterVolume, s.seMasterVolume});
    if (version >= 108) {
        text2(s.currentBgmName);
        ints({s.currentBgmVolume, s.currentBgmTempo, s.currentBgmLoopMs});
        text2(s.currentBgsName);
        ints({s.currentBgsVolume, s.currentBgsFrequency, s.currentBgsLoopMs});
    }
    if (version >= 109) {
        text2(s.panoramaName);
        text2(s.fogName);
        out.U8(s.mouseCursorVisible);
    }
    if (version >= 110) out.U8(s.followersVisible);
    // The three reserved texts are written in the order 1, 3, 2.
    if (version >= 119) {
        text2(s.reservedText1);
        text2(s.reservedText3);
        text2(s.reservedText2);
    }
    // Each of these is one int added at its own version. A version-125 block gets
    // characterDrawOffset, textInputMode and moveRouteOption, but not lineSpacing or
    // tileLayerMode.
    const std::pair<int, int32_t> singles[] = {
        {121, s.characterDrawOffset}, {122, s.textInputMode}, {124, s.moveRouteOption},
        {126, s.lineSpacing},         {128, s.tileLayerMode},
    };
    for (const auto& [since, value] : singles)
        if (version >= since) out.I32(value);
    if (version >= 129) ints({s.pictureNearestSampling, s.textDrawParameter});
    if (version >= 130) out.I32(s.mapSmoothing);
    if (version >= 131) out.I32(s.mapSaveOption);
    if (version >= 132) ints({s.moveSpeedX, s.moveSpeedY, s.cameraOffsetX, s.cameraOffsetY});
    if (version >= 134) out.U8(s.inputOption1);
    if (version >= 136) out.U8(s.inputOption2);
    if (version >= 137) {
        ints({s.drawOrderOption, s.screenFilterOn, s.hueMode1, s.hueMode2});
        // Targets and frames left come first for both channels, then the start values and
        // durations in a second group.
        ints({s.hsb1Target[0], s.hsb1Target[1], s.hsb1Target[2], s.blur1Target, s.hsb1FramesLeft, s.blur1FramesLeft,
              s.hsb2Target[0], s.hsb2Target[1], s.hsb2Target[2], s.blur2Target, s.hsb2FramesLeft, s.blur2FramesLeft});
        ints({s.hsb1From[0], s.hsb1From[1], s.hsb1From[2], s.blur1From, s.hsb1Duration, s.blur1Duration,
              s.hsb2From[0], s.hsb2From[1], s.hsb2From[2], s.blur2From, s.hsb2Duration, s.blur2Duration});
    }
    if (version >= 138) {
        ints({s.mapMaskOn, s.choiceOffsetX, s.choiceOffsetY, s.messageLanguageOverride});
        // Unlike the other single texts, this one has a 4-byte length.
        SizedText(out, s.reservedText4, 4, codePage);
        textList(s.fontFaces);
    }
    return out.bytes;
}

std::vector<uint8_t> SavePictureRecord(const SavePicture& p, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    auto ints = [&](std::initializer_list<int64_t> values) {
        for (int64_t v : values) out.I32(v);
    };
    // The record begins with id, flags and anchor, then its text with a 2-byte length in every
    // version.
    out.I32(p.id).U8(p.fadingOut).U8(p.erased).I16(p.anchor).U8(p.isStringPicture).U8(p.isSizedPicture);
    SizedText(out, p.text, 2, codePage);
    ints({p.x, p.y, p.cellsX, p.cellsY, p.pattern, p.opacity, p.blendMode, p.moveFramesLeft, p.moveDuration,
          p.zoomX, p.zoomY, p.angle, p.colorR, p.colorG, p.colorB, p.colorFromR, p.colorFromG, p.colorFromB});
    if (version >= 105) {
        ints({p.tintColor, p.tintColorFrom, p.tintFramesLeft, p.tintDuration});
        ints({p.shiftX, p.shiftY, p.shiftXFrom, p.shiftYFrom, p.shiftFramesLeft, p.shiftDuration});
        ints({p.scaleCentreX, p.scaleCentreXFrom, p.scaleCentreY, p.scaleCentreYFrom, p.scaleFramesLeft,
              p.scaleDuration, p.scalePercent, p.scalePercentFrom});
    }
    if (version >= 107) out.U8(p.mapLinked);
    if (version >= 114) {
        // All four X corners are written before the Y corners.
        out.U8(p.windowTiled).U8(p.fourCornerMode);
        for (int32_t v : p.cornerX) out.I32(v);
        for (int32_t v : p.cornerY) out.I32(v);
    }
    if (version >= 115) ints({p.blinkColor, p.blinkPeriod, p.blinkTimer, p.blinkMode});
    if (version >= 116) ints({p.zoomPulseX, p.zoomPulseY, p.zoomPulseTimer, p.zoomPulseHalfPeriod, p.zoomPulsePause});
    if (version >= 117) {
        ints({p.animFirst, p.animLast, p.animTimer, p.animStepFrames, p.animMode, p.animCurrent});
        ints({p.shownBy[0], p.shownBy[1], p.shownBy[2], p.movedBy[0], p.movedBy[1], p.movedBy[2]});
    }
    if (version >= 118) ints({p.shapeKind, p.shapeParam, p.shapeFilled});
    if (version >= 129) {
        ints({p.pivotX, p.pivotXFrom, p.pivotY, p.pivotYFrom, p.pivotDuration, p.pivotFramesLeft});
        ints({p.zoomFactorX, p.zoomFactorXFrom, p.zoomFactorY, p.zoomFactorYFrom, p.zoomFactorDuration,
              p.zoomFactorFramesLeft});
        ints({p.angleOffset, p.angleOffsetFrom, p.angleOffsetDuration, p.angleOffsetFramesLeft, p.nearestSampling});
        ints({p.opacityOffset, p.opacityOffsetFrom, p.opacityOffsetDuration, p.opacityOffsetFramesLeft});
    }
    if (version >= 135) ints({p.moviePositionMs, p.movieState, p.movieLoops, p.movieVolume, p.movieSpeed});
    if (version >= 137) {
        // Filters nest: a count of filters, then each filter's own count and values.
        out.I32(static_cast<int64_t>(p.filters.size()));
        for (const auto& filter : p.filters) {
            out.I32(static_cast<int64_t>(filter.size()));
            for (int32_t v : filter) out.I32(v);
        }
        ints({p.maskMode, p.screenshotSource, p.cutEnabled, p.cutX, p.cutWidth, p.cutY, p.cutHeight});
    }
    return out.bytes;
}

std::vector<uint8_t> SavePictureList(const std::vector<SavePicture>& pictures, int16_t version, bool utf8,
                                     int codePage)
{
    ByteWriter out(utf8, codePage);
    // The count is a 2-byte field. Each record uses the same version and text settings as the
    // list.
    out.I16(static_cast<int>(pictures.size()));
    for (const SavePicture& p : pictures) out.Raw(SavePictureRecord(p, version, utf8, codePage));
    return out.bytes;
}

std::vector<uint8_t> SaveVariablesBlock(const SaveVariables& v, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    // The seed comes first, then map, event and value lists, each with its own count.
    out.I32(v.seed).I32(static_cast<int64_t>(v.mapSelf.size()));
    for (const auto& map : v.mapSelf) {
        out.I32(static_cast<int64_t>(map.size()));
        for (const auto& event : map) {
            // Per-event counts, and the per-row counts below, are single bytes, unlike the 4-byte
            // counts of the outer lists.
            out.U8(static_cast<int>(event.size()));
            for (int32_t value : event) out.I32(value);
        }
    }
    out.I32(static_cast<int64_t>(v.numberSets.size()));
    for (const auto& set : v.numberSets) {
        out.I32(static_cast<int64_t>(set.size()));
        for (int32_t value : set) out.I32(value);
    }
    out.I32(static_cast<int64_t>(v.strings.size()));
    // These texts use the version-dependent length, unlike the 4-byte lengths of database rows.
    for (const auto& text : v.strings) VariableText(out, text, version, codePage);
    out.I32(static_cast<int64_t>(v.commonNumbers.size()));
    for (const auto& row : v.commonNumbers) {
        out.U8(static_cast<int>(row.size()));
        for (int32_t value : row) out.I32(value);
    }
    out.I32(static_cast<int64_t>(v.commonStrings.size()));
    for (const auto& row : v.commonStrings) {
        out.U8(static_cast<int>(row.size()));
        for (const auto& text : row) VariableText(out, text, version, codePage);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveDatabaseTypeBlock(const SaveDatabaseType& type, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    // Each type starts with -2, then the name mode and the item code count.
    out.I32(-2).I32(type.dataNameMode).I32(static_cast<int64_t>(type.itemCodes.size()));
    for (int32_t code : type.itemCodes) out.I32(code);
    out.I32(static_cast<int64_t>(type.rows.size()));
    // Rows carry no count of their own: each row's numbers, then its texts, are written back to
    // back.
    for (const auto& [numbers, texts] : type.rows) {
        for (int32_t value : numbers) out.I32(value);
        // Row texts have a 4-byte length in every version.
        for (const auto& text : texts) SizedText(out, text, 4, codePage);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveBody(const SaveFileSpec& spec)
{
    // Only the flag value 'U' selects UTF-8 mode; any other byte means code-page texts.
    const bool utf8 = spec.utf8Flag == 'U';
    ByteWriter out(utf8, spec.codePage);
    out.U8(spec.openingMarker);
    const std::string title = utf8 ? spec.title : EncodeForCodePage(spec.title, spec.codePage);
    // The title has a 2-byte length that counts its NUL.
    out.I16(static_cast<int>(title.size()) + 1).Raw(title).U8(0);
    out.I16(spec.version);
    out.Raw(spec.mapBlock).Raw(spec.systemStateBlock);
    // A non-empty rawVariables replaces the built block entirely. An empty one means the block is
    // built from spec.variables.
    out.Raw(spec.rawVariables.empty() ? SaveVariablesBlock(spec.variables, spec.version, utf8, spec.codePage)
                                      : spec.rawVariables);
    out.Raw(spec.heroBlock);
    // pictureCount is written as given, separately from whatever pictureBlocks holds.
    out.I16(spec.pictureCount).Raw(spec.pictureBlocks);
    if (!spec.rawDatabase.empty()) {
        out.Raw(spec.rawDatabase);
    } else {
        // The built database is the marker 111, then a 4-byte type count, then each type block.
        out.U8(111).I32(static_cast<int64_t>(spec.database.size()));
        for (const auto& type : spec.database)
            out.Raw(SaveDatabaseTypeBlock(type, utf8, spec.codePage));
    }
    out.U8(spec.replayFlag);
    // Replay entries follow only when the flag is exactly 1.
    if (spec.replayFlag == 1) {
        out.I32(static_cast<int64_t>(spec.replayEntries.size()));
        for (const auto& [code, value] : spec.replayEntries) {
            out.U8(code);
            // Codes 250 and above take a 4-byte value. Lower codes keep only the low byte, so
            // value 300 with code 10 is written as 44.
            if (code >= 250) out.I32(value);
            else out.U8(value & 0xFF);
        }
    }
    out.U8(spec.closingMarker);
    return out.bytes;
}

std::vector<uint8_t> SaveFile(const SaveFileSpec& spec)
{
    // The 20-byte header starts as filler, then named bytes overwrite it: seeds at 0, 3 and 9, the
    // UTF-8 flag at 6, a zero at 8, and the sum at 2.
    std::vector<uint8_t> file(20, spec.filler);
    file[0] = spec.seeds[0];
    file[3] = spec.seeds[1];
    file[9] = spec.seeds[2];
    file[6] = spec.utf8Flag;
    file[8] = 0;
    const std::vector<uint8_t> body = SaveBody(spec);
    file.insert(file.end(), body.begin(), body.end());
    const bool seeded = spec.seeds[0] || spec.seeds[1] || spec.seeds[2];
    // The sum is taken over the body alone, before trailing bytes are appended and before
    // scrambling. With all three seeds zero, byte 2 stays 0.
    file[2] = seeded ? BodySum(file, 20, file.size()) : 0;
    file.insert(file.end(), spec.trailing.begin(), spec.trailing.end());
    // The range handed to ScrambleBody runs from byte 20 to the end, which now includes the
    // trailing bytes.
    ScrambleBody(file, 20, file.size(), spec.seeds);
    return file;
}

} // namespace gamekit
