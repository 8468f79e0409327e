// The system state's block of a save file. Items follow each other without
// gaps, little-endian; each later save version appended items, so the
// reader stops at the last item the file's version has and leaves the
// fields after it as they were.
#include "picture/game_system_state.h"

#include <cstring>

#include "data/database.h"
#include "data/save_buffer.h"
#include "data/save_item_reader.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "picture/save_slot_world.h"
#include "platform/window.h"
#include "text/text_codes.h"

namespace {

// The last rows of the sound lists are the spare rows that sounds played
// by file name take; a sound there is saved as this, its name travelling
// beside it. Stored files rely on the rule, "none" included.
constexpr int32_t SAVED_SOUND_BY_NAME = -3;
// With a list of 50 rows the bound is 40: indices 40 and up are saved as SAVED_SOUND_BY_NAME, 39
// stays as it is.
constexpr int32_t SPARE_SOUND_ROWS = 10;
// Type numbers handed to SystemDatabase.GetDataCount to pick the BGM or BGS list.
constexpr int32_t BGM_TYPE = 1;
constexpr int32_t BGS_TYPE = 2;

// Texts whose length is an int16 are cut so that the length stays a
// positive int16.
constexpr int64_t MAX_SHORT_TEXT = 32'766;

// Compares in 64 bits, so a list with fewer rows than SPARE_SOUND_ROWS cannot overflow the bound.
// With 5 rows the bound is -5, so even -1 (none) is saved as -3.
int32_t SavedSoundIndex(int32_t index, int32_t type)
{
    const int32_t rows = SystemDatabase.GetDataCount(type);
    return int64_t{index} >= int64_t{rows} - SPARE_SOUND_ROWS ? SAVED_SOUND_BY_NAME : index;
}

void WriteShortText(SaveBuffer& buffer, const std::string& text)
{
    // The 2-byte length counts the NUL the reader expects, so 32,766 bytes plus the NUL make
    // 32,767, the largest int16.
    buffer.WriteString(CutUtf8(text, MAX_SHORT_TEXT), 2);
}

void WriteTextList(SaveBuffer& buffer, const std::vector<std::string>& texts)
{
    // Same layout as BlockReader::TextList: an int32 count, then each text with a 4-byte length.
    buffer.WriteInt32(static_cast<int32_t>(texts.size()));
    for (const std::string& text : texts) buffer.WriteString(text, 4);
}

// Reads with the block's rules: an item is read only when all its bytes
// are there (tested as bytes left, so no sum overflows), a text's length
// counts its NUL and is at least 1, a list's count is tested against the
// bytes left before the list grows. Any failure sets Overrun.
class BlockReader : public SaveItemReader {
public:
    using SaveItemReader::SaveItemReader;

    // Returns false with Overrun set on any failure. The target text is assigned only on success,
    // so a failed read leaves the field as it was.
    bool Text(int lengthBytes, std::string& text, bool upgradeMarkers = false)
    {
        int32_t length = 0;
        if (lengthBytes == 2) {
            int16_t shortLength = 0;
            if (!Need(2)) return false;
            Read(shortLength);
            // An int16 length above 32,767 was stored as a negative number; it stays negative here
            // and is rejected below.
            length = shortLength;
        } else {
            if (!Need(4)) return false;
            Read(length);
        }
        // A length of 0 or less is malformed: every stored text carries at least its NUL.
        if (length < 1 || !Need(length)) return Fail();
        const char* bytes = reinterpret_cast<const char*>(b_.Data.data() + b_.Position);
        // The text ends at the first NUL inside the stored length, but the position still moves
        // past all `length` bytes. For example, 6 bytes "ab", NUL, "xyz" give "ab" and advance 6.
        const void* nul = std::memchr(bytes, 0, static_cast<size_t>(length));
        std::string read(bytes, nul ? static_cast<const char*>(nul) - bytes : length);
        b_.Position += length;
        // Saves not written as UTF-8 hold text in the game locale's code page; they are converted
        // here so that fields always hold UTF-8.
        if (!b_.Utf8) read = CodePageToUtf8KeepEscapes(std::move(read), std::string(GameLocaleName()));
        // Only files older than version 125 hold the old markers; newer files are taken as they
        // are.
        if (upgradeMarkers && b_.Version < 125) read = UpgradeTextMarkers(std::move(read));
        text = std::move(read);
        return true;
    }

    // A stored list overwrites the first elements; a shorter one leaves the
    // rest as they were.
    bool TextList(std::vector<std::string>& texts)
    {
        int32_t count = 0;
        // Each text needs at least 5 bytes (a 4-byte length and a NUL). So a crafted count larger
        // than a fifth of the bytes left fails before the vector grows.
        if (!Ints(count) || !CountFits(count, 5)) return false;
        if (texts.size() < static_cast<size_t>(count)) texts.resize(static_cast<size_t>(count));
        // A failure partway leaves the texts before it already overwritten.
        for (int32_t i = 0; i < count; ++i)
            if (!Text(4, texts[static_cast<size_t>(i)])) return false;
        return true;
    }

    bool IntList(std::vector<int32_t>& values)
    {
        int32_t count = 0;
        // Each int needs exactly 4 bytes. Once CountFits passes, all the plain Reads below have
        // their bytes, so they are not checked one by one.
        if (!Ints(count) || !CountFits(count, 4)) return false;
        if (values.size() < static_cast<size_t>(count)) values.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) Read(values[static_cast<size_t>(i)]);
        return true;
    }

    bool Skip(int32_t bytes)
    {
        // Moves the position only when the bytes are there; a short skip fails like any other
        // item.
        if (!Need(bytes)) return false;
        b_.Position += bytes;
        return true;
    }

private:
    bool CountFits(int32_t count, int64_t eachAtLeast)
    {
        // A negative count is malformed and sets Overrun, as Need would for a short buffer.
        if (count < 0) return Fail();
        // An int32 count times 5 fits easily in int64, so this product cannot overflow.
        return Need(count * eachAtLeast);
    }
};

} // namespace

// Writes in exactly the order ReadSave reads, oldest items first, with newer versions' items
// appended at the end. Any change here needs the matching change there and a new version
// threshold.
bool Game_SystemState::WriteSave(SaveBuffer& buffer) const
{
    buffer.WriteInt8(reservedByte1);
    buffer.WriteInt8(reservedByte2);
    buffer.WriteInt32(playTimeSeconds);
    buffer.WriteInt32(reservedInt1);
    buffer.WriteInt32(SavedSoundIndex(currentBgmIndex, BGM_TYPE));
    buffer.WriteInt32(SavedSoundIndex(currentBgsIndex, BGS_TYPE));
    // The float's raw 4 bytes and the mode make the 8 bytes ReadSave skips, so a load never
    // changes the running frame skip.
    buffer.WriteBytes(&frameSkipRate, 4);
    buffer.WriteInt32(frameSkipMode);
    for (int32_t v : {reservedInt2, messageWindowX, messageWindowY, choiceWindowX, choiceWindowY, choiceDecideSe,
                      choiceCursorSe, choiceCancelSe, choiceInitialCursor})
        buffer.WriteInt32(v);
    for (int16_t v : {toneR, toneG, toneB, toneTargetR, toneTargetG, toneTargetB, toneStartR, toneStartG, toneStartB,
                      toneFramesLeft, toneDuration, flashR, flashG, flashB, flashFramesLeft, flashDuration})
        buffer.WriteInt16(v);
    for (int32_t v : {defaultFontSize, panoramaNumber, panoramaScrollX, panoramaScrollY, fogNumber, fogScrollX,
                      fogScrollY, fogBlend, fogOpacity})
        buffer.WriteInt32(v);
    buffer.WriteInt8(moveStopFlag);
    buffer.WriteInt16(partyDisplayValue);
    // The key repeat and key fields come from the InputSettings base; they are saved here all the
    // same.
    buffer.WriteInt32(keyRepeatDelay);
    buffer.WriteInt32(keyRepeatInterval);
    for (int16_t v : {messageBaseX, messageBaseY, textInputX, textInputY}) buffer.WriteInt16(v);
    for (int32_t v : {messageTextSpeed, textSpeed, messageWindowMode}) buffer.WriteInt32(v);
    buffer.WriteInt8(choiceFlag);
    buffer.WriteInt32(scrollLocked);
    buffer.WriteInt32(textOption);
    buffer.WriteInt32(messageWindowOption);
    buffer.WriteInt32(transitionSettingNumber);
    buffer.WriteInt32(transitionSettingFrames);
    buffer.WriteInt8(transitionSettingWait);
    WriteTextList(buffer, partyStrings);
    // The same count-then-values layout that BlockReader::IntList reads.
    buffer.WriteInt32(static_cast<int32_t>(followerIds.size()));
    for (int32_t id : followerIds) buffer.WriteInt32(id);
    for (int32_t v : {choiceWindowOption, panoramaExtra, fogExtra, keyInputMask, keyInputMode, decideKey,
                      decidePadButton, cancelKey, cancelPadButton, subKey, subPadButton})
        buffer.WriteInt32(v);
    buffer.WriteInt16(followerSpacing);
    WriteShortText(buffer, messageTextSlot1);
    WriteShortText(buffer, messageTextSlot2);
    buffer.WriteInt32(frameCounter);
    for (int32_t v : {bgmMasterVolume, bgsMasterVolume, seMasterVolume}) buffer.WriteInt32(v);
    WriteShortText(buffer, currentBgmName);
    for (int32_t v : {currentBgmVolume, currentBgmTempo, currentBgmLoopMs}) buffer.WriteInt32(v);
    WriteShortText(buffer, currentBgsName);
    for (int32_t v : {currentBgsVolume, currentBgsFrequency, currentBgsLoopMs}) buffer.WriteInt32(v);
    WriteShortText(buffer, panoramaName);
    WriteShortText(buffer, fogName);
    buffer.WriteInt8(mouseCursorVisible);
    buffer.WriteInt8(followersVisible);
    // The order is text 1, text 3, text 2, and the reader keeps that order.
    WriteShortText(buffer, reservedText1);
    WriteShortText(buffer, reservedText3);
    WriteShortText(buffer, reservedText2);
    for (int32_t v : {characterDrawOffset, textInputMode, moveRouteOption, lineSpacing, tileLayerMode,
                      pictureNearestSampling, textDrawParameter, mapSmoothing, mapSaveOption, moveSpeedX,
                      moveSpeedY, cameraOffsetX, cameraOffsetY})
        buffer.WriteInt32(v);
    buffer.WriteInt8(inputOption1);
    buffer.WriteInt8(inputOption2);
    for (int32_t v : {drawOrderOption, screenFilterOn, hueMode1, hueMode2}) buffer.WriteInt32(v);
    // Targets and counters of both stages come first, then starts and durations, all as one
    // version-137 group in the reader.
    for (int32_t v : hsb1Target) buffer.WriteInt32(v);
    for (int32_t v : {blur1Target, hsb1FramesLeft, blur1FramesLeft}) buffer.WriteInt32(v);
    for (int32_t v : hsb2Target) buffer.WriteInt32(v);
    for (int32_t v : {blur2Target, hsb2FramesLeft, blur2FramesLeft}) buffer.WriteInt32(v);
    for (int32_t v : hsb1From) buffer.WriteInt32(v);
    for (int32_t v : {blur1From, hsb1Duration, blur1Duration}) buffer.WriteInt32(v);
    for (int32_t v : hsb2From) buffer.WriteInt32(v);
    for (int32_t v : {blur2From, hsb2Duration, blur2Duration}) buffer.WriteInt32(v);
    for (int32_t v : {mapMaskOn, choiceOffsetX, choiceOffsetY, messageLanguageOverride}) buffer.WriteInt32(v);
    // Not cut like the short texts: its length is an int32.
    buffer.WriteString(reservedText4, 4);
    WriteTextList(buffer, fontFaces);
    return true;
}

// Returns false on a malformed or short block. Fields read before the failure keep their new
// values, and the rest keep their old ones.
bool Game_SystemState::ReadSave(SaveBuffer& buffer)
{
    BlockReader r(buffer);
    const int16_t version = buffer.Version;
    // Only the live state may touch the mouse cursor, the filter work image and the message
    // language. A slot's copy just holds values.
    const bool live = this == &SystemState;

    // These items exist in every version the reader takes, so they are read before any version
    // test.
    bool ok = r.Ints(reservedByte1, reservedByte2) && r.Ints(playTimeSeconds, reservedInt1) &&
              r.Ints(currentBgmIndex) && r.Ints(currentBgsIndex) &&
              // The frame skip of the running game is not taken from a save.
              r.Skip(8) &&
              r.Ints(reservedInt2, messageWindowX, messageWindowY, choiceWindowX, choiceWindowY, choiceDecideSe,
                     choiceCursorSe, choiceCancelSe, choiceInitialCursor) &&
              r.Ints(toneR, toneG, toneB, toneTargetR, toneTargetG, toneTargetB, toneStartR, toneStartG,
                     toneStartB) &&
              r.Ints(toneFramesLeft, toneDuration) &&
              r.Ints(flashR, flashG, flashB, flashFramesLeft, flashDuration) &&
              r.Ints(defaultFontSize, panoramaNumber, panoramaScrollX, panoramaScrollY, fogNumber, fogScrollX,
                     fogScrollY, fogBlend, fogOpacity) &&
              r.Ints(moveStopFlag) && r.Ints(partyDisplayValue) && r.Ints(keyRepeatDelay, keyRepeatInterval) &&
              r.Ints(messageBaseX, messageBaseY, textInputX, textInputY) &&
              r.Ints(messageTextSpeed, textSpeed, messageWindowMode) && r.Ints(choiceFlag) &&
              // Files up to version 96 (and older, read with its layout)
              // carry four more bytes here.
              (version > 96 || r.Skip(4)) && r.Ints(scrollLocked);
    if (!ok) return false;

    // Versions 98 and 99 add only these two items.
    if (version >= 98 && !r.Ints(textOption, messageWindowOption)) return false;
    if (version < 100) return true;
    if (!r.Ints(transitionSettingNumber, transitionSettingFrames) || !r.Ints(transitionSettingWait) ||
        !r.TextList(partyStrings) || !r.IntList(followerIds) ||
        !r.Ints(choiceWindowOption, panoramaExtra, fogExtra, keyInputMask, keyInputMode))
        return false;
    if (version < 101) return true;
    if (!r.Ints(decideKey, decidePadButton, cancelKey, cancelPadButton, subKey, subPadButton)) return false;
    if (version < 102) return true;
    if (!r.Ints(followerSpacing)) return false;
    if (version < 103) return true;
    if (!r.Text(2, messageTextSlot1) || !r.Text(2, messageTextSlot2)) return false;
    if (version < 104) return true;
    if (!r.Ints(frameCounter)) return false;
    if (version < 106) return true;
    if (!r.Ints(bgmMasterVolume, bgsMasterVolume, seMasterVolume)) return false;
    if (version < 108) return true;
    if (!r.Text(2, currentBgmName) || !r.Ints(currentBgmVolume, currentBgmTempo, currentBgmLoopMs) ||
        !r.Text(2, currentBgsName) || !r.Ints(currentBgsVolume, currentBgsFrequency, currentBgsLoopMs))
        return false;
    if (version < 109) return true;
    if (!r.Text(2, panoramaName, true) || !r.Text(2, fogName, true) || !r.Ints(mouseCursorVisible)) return false;
    // Applied at once, so the cursor matches the loaded setting before the rest of the block is
    // read.
    if (live) platform::ShowMouseCursor(mouseCursorVisible);
    if (version < 110) return true;
    if (!r.Ints(followersVisible)) return false;
    if (version < 119) return true;
    if (!r.Text(2, reservedText1, true) || !r.Text(2, reservedText3, true) || !r.Text(2, reservedText2, true))
        return false;
    if (version < 121) return true;
    if (!r.Ints(characterDrawOffset)) return false;
    if (version < 122) return true;
    if (!r.Ints(textInputMode)) return false;
    if (version < 124) return true;
    if (!r.Ints(moveRouteOption)) return false;
    if (version < 126) return true;
    if (!r.Ints(lineSpacing)) return false;
    if (version < 128) return true;
    if (!r.Ints(tileLayerMode)) return false;
    if (version < 129) return true;
    if (!r.Ints(pictureNearestSampling, textDrawParameter)) return false;
    if (version < 130) return true;
    if (!r.Ints(mapSmoothing)) return false;
    if (version < 131) return true;
    if (!r.Ints(mapSaveOption)) return false;
    if (version < 132) return true;
    if (!r.Ints(moveSpeedX, moveSpeedY, cameraOffsetX, cameraOffsetY)) return false;
    if (version < 134) return true;
    if (!r.Ints(inputOption1)) return false;
    if (version < 136) return true;
    if (!r.Ints(inputOption2)) return false;
    if (version < 137) return true;
    if (!r.Ints(drawOrderOption, screenFilterOn, hueMode1, hueMode2) ||
        !r.Ints(hsb1Target[0], hsb1Target[1], hsb1Target[2], blur1Target, hsb1FramesLeft, blur1FramesLeft,
                hsb2Target[0], hsb2Target[1], hsb2Target[2], blur2Target, hsb2FramesLeft, blur2FramesLeft) ||
        !r.Ints(hsb1From[0], hsb1From[1], hsb1From[2], blur1From, hsb1Duration, blur1Duration, hsb2From[0],
                hsb2From[1], hsb2From[2], blur2From, hsb2Duration, blur2Duration))
        return false;
    // A save that was written with the filter on needs the work image before the next frame draws
    // through it. This is only done for the live state, since a copy never makes platform objects.
    if (live && screenFilterOn != 0 && filterScreen == -1) CreateWorkScreen();
    if (version < 138) return true;
    if (!r.Ints(mapMaskOn, choiceOffsetX, choiceOffsetY, messageLanguageOverride)) return false;
    // A language the game chose overrides Game.dat's and the system's.
    if (live && messageLanguageOverride != -1) MessageLanguage = messageLanguageOverride <= 0 ? 0 : 1;
    // The last items: a text with an int32 length, then the font list, which overwrites only as
    // many of the five faces as the file holds.
    return r.Text(4, reservedText4) && r.TextList(fontFaces);
}

// Finds the slot's world, or makes an empty one when the slot has none yet.
SaveSlotWorld& SlotWorld(SaveSlot& slot)
{
    if (auto* world = slot.world.Find<SaveSlotWorld>()) return *world;
    return slot.world.Emplace<SaveSlotWorld>();
}

// Null when the slot holds no world; the slot is left unchanged.
const SaveSlotWorld* FindSlotWorld(const SaveSlot& slot) { return slot.world.Find<SaveSlotWorld>(); }

bool WriteSystemStateBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    // A slot without a world writes a freshly constructed state, so the block always has the full
    // current layout.
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) return world->systemState.WriteSave(buffer);
    return Game_SystemState().WriteSave(buffer);
}

// Always into the slot: the running game takes the state only once the
// whole file has been read.
bool ReadSystemStateBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    // The slot's state is never SystemState, so the live effects in ReadSave are skipped here; the
    // unnamed flag is ignored.
    return SlotWorld(slot).systemState.ReadSave(buffer);
}
