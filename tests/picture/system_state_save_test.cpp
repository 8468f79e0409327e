// The system state's save block: the bytes of a fresh state, the older
// layouts written by gamekit read back, damaged blocks, and the reader's
// effects, which only the live state has.
#include "core/game_ini.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/save_buffer.h"
#include "files/encoding.h"
#include "picture/save_slot_world.h"
#include "tests/picture/picture_fixture.h"
#include "text/text_codes.h"
#include "tools/gamekit/save_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Renders bytes [from, from + count) as uppercase hex, two digits per byte with the high nibble
// first, so 0x3A gives "3A". The loop also stops at the end of the vector, so a range running past
// it yields a shorter string instead of reading out of bounds.
std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Every test here starts from a plain screen, no frame skip, data version 300, and 30 BGM and 9
// BGS rows. The saved sound indices depend on those row counts.
class SystemStateSaveTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        // When the base fixture skipped the test, nothing else is set up.
        if (IsSkipped()) return;
        UsePlainScreen();
        FrameSkip = 0;
        BasicGameData.DataVersion() = 300;
        SetSoundRows(30, 9);
    }

    // Sizes system database types 1 and 2 to the given row counts, and resizing the type list to 4
    // also drops any later types. How WriteSave stores a sound index depends on these counts, as
    // SoundsInTheSpareRowsAreSavedByName shows.
    static void SetSoundRows(int bgm, int bgs)
    {
        SystemDatabase.typeData.resize(4);
        SystemDatabase.typeData[1].rows.assign(static_cast<size_t>(bgm), DatabaseRow());
        SystemDatabase.typeData[2].rows.assign(static_cast<size_t>(bgs), DatabaseRow());
    }

    // Writes in two passes. The measuring pass only advances Position (FreshStateBytes checks that
    // Data stays empty), then BeginWrite stores the bytes. Both passes must succeed, and the
    // result is the written Data.
    static std::vector<uint8_t> Write(const Game_SystemState& state)
    {
        SaveBuffer buffer;
        buffer.BeginMeasure();
        EXPECT_TRUE(state.WriteSave(buffer));
        buffer.BeginWrite();
        EXPECT_TRUE(state.WriteSave(buffer));
        return buffer.Data;
    }

    // Wraps bytes for ReadSave with the format version and the text encoding flag the reader goes
    // by. The version decides which items the block holds.
    static SaveBuffer Reading(std::vector<uint8_t> bytes, int16_t version, bool utf8 = true)
    {
        SaveBuffer buffer;
        buffer.LoadForRead(std::move(bytes));
        buffer.Version = version;
        buffer.Utf8 = utf8 ? 1 : 0;
        return buffer;
    }
};

TEST_F(SystemStateSaveTest, FreshStateBytes)
{
    Game_SystemState state;
    SaveBuffer buffer;
    buffer.BeginMeasure();
    ASSERT_TRUE(state.WriteSave(buffer));
    // The measured length must equal the written one, 542 bytes for a fresh state, so space sized
    // by the measure holds the write.
    EXPECT_EQ(buffer.Position, 542);
    EXPECT_TRUE(buffer.Data.empty()) << "the measuring pass stores nothing";

    const std::vector<uint8_t> bytes = Write(state);
    ASSERT_EQ(bytes.size(), 542u);
    EXPECT_EQ(Hex(bytes, 0, 30), "0000" "00000000" "00000000" "FFFFFFFF" "FDFFFFFF" "0000803F" "00000000"
                                 "00000000");
    // The seven 4-byte fields from offset 30 through 57 are all FF bytes.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Hex(bytes, 30 + 4 * i, 4), "FFFFFFFF") << i;
    EXPECT_EQ(Hex(bytes, 542 - 50, 50),
              "00000000" "0E000000" "0E000000" "FFFFFFFF" "01000000" "00" "05000000" "0100000000" "0100000000"
              "0100000000" "0100000000" "0100000000");
    // The same bytes as the block gamekit writes from the format table
    // (which takes sound numbers as given).
    gamekit::SaveSystemState fresh;
    // gamekit writes sound numbers unchanged, while WriteSave stores the fresh state's BGS index
    // as -3 under the fixture's 9 BGS rows. The table block therefore gets -3 to match, and the
    // version that matches is 138.
    fresh.currentBgsIndex = -3;
    EXPECT_EQ(bytes, gamekit::SaveSystemStateBlock(fresh, 138, true, 932));
}

TEST_F(SystemStateSaveTest, SoundsInTheSpareRowsAreSavedByName)
{
    struct Case {
        int bgmRows, index, saved;
    };
    // With 30 rows the cases put the cut at 20: indices 5 and 19 are stored as they are, while 20
    // and 25 become -3. With no rows even -1 becomes -3.
    for (const Case& c : {Case{30, 5, 5}, Case{30, 25, -3}, Case{30, 19, 19}, Case{30, 20, -3}, Case{0, -1, -3}}) {
        SetSoundRows(c.bgmRows, 9);
        Game_SystemState state;
        state.currentBgmIndex = c.index;
        const auto bytes = Write(state);
        int32_t saved = 0;
        // Offset 10 holds the BGM index as a 4-byte int, read here in native byte order.
        std::memcpy(&saved, bytes.data() + 10, 4);
        EXPECT_EQ(saved, c.saved) << c.bgmRows << " rows, index " << c.index;
    }
}

TEST_F(SystemStateSaveTest, OlderLayoutsReadBack)
{
    struct Case {
        int16_t version;
        size_t size;
    };
    gamekit::SaveSystemState stored;
    stored.playTimeSeconds = 77;
    stored.scrollLocked = 1;
    stored.textOption = 4;
    stored.decideKey = 200;
    stored.moveRouteOption = 9;
    stored.lineSpacing = 3;
    stored.fontFaces = {"A", "B", "C", "D", "E"};
    // Size 0 skips the length check. The given sizes show that an older layout need not be longer,
    // since version 97's block is 4 bytes shorter than version 96's.
    for (const Case& c : {Case{96, 170}, Case{97, 166}, Case{100, 231}, Case{124, 0}, Case{137, 0}, Case{138, 0}}) {
        const auto block = gamekit::SaveSystemStateBlock(stored, c.version, true, 932);
        if (c.size) {
            EXPECT_EQ(block.size(), c.size) << c.version;
        }
        Game_SystemState state;
        SaveBuffer buffer = Reading(block, c.version);
        ASSERT_TRUE(state.ReadSave(buffer)) << c.version;
        // The reader must consume the whole block and no more, whatever the version.
        EXPECT_EQ(buffer.Position, static_cast<int32_t>(block.size())) << c.version;
        EXPECT_FALSE(buffer.Overrun);
        EXPECT_EQ(state.playTimeSeconds, 77);
        EXPECT_EQ(state.scrollLocked, 1) << c.version;
        EXPECT_EQ(state.textOption, c.version >= 98 ? 4 : 0) << c.version;
        // Items a version lacks keep the fresh state's values.
        EXPECT_EQ(state.decideKey, c.version >= 101 ? 200 : 144) << c.version;
        // The stored block leaves cancelKey and subPadButton at its own defaults, and every
        // version reads back 145 and 64.
        EXPECT_EQ(state.cancelKey, 145);
        EXPECT_EQ(state.subPadButton, 64);
        EXPECT_EQ(state.moveRouteOption, c.version >= 124 ? 9 : 0) << c.version;
        EXPECT_EQ(state.lineSpacing, c.version >= 126 ? 3 : 10) << c.version;
        // Only version 138 carries the fifth font face; earlier versions leave it empty.
        EXPECT_EQ(state.fontFaces[4], c.version >= 138 ? "E" : "") << c.version;
    }
}

TEST_F(SystemStateSaveTest, ShortListsLeaveTheRestAndTextsAreConverted)
{
    gamekit::SaveSystemState stored;
    stored.followerIds = {7, 8, 9};
    stored.panoramaName = "テスト";
    stored.reservedText2 = "a\\Cb";
    Game_SystemState state;
    state.followerIds[3] = 40;
    // A version 124 block written in code page 932 instead of UTF-8, read with the Utf8 flag
    // cleared.
    SaveBuffer buffer = Reading(gamekit::SaveSystemStateBlock(stored, 124, false, 932), 124, false);
    GameLanguage = 0;
    ASSERT_TRUE(state.ReadSave(buffer));
    // Only three ids are stored, and they replace the first three. The 40 set before the read
    // survives at index 3, and index 4 keeps the fresh -1.
    EXPECT_EQ(state.followerIds, (std::vector<int32_t>{7, 8, 9, 40, -1}));
    // The non-ASCII name comes back unchanged after the trip through code page 932, and the marker
    // text is passed through UpgradeTextMarkers on the way in.
    EXPECT_EQ(state.panoramaName, "テスト");
    EXPECT_EQ(state.reservedText2, UpgradeTextMarkers("a\\Cb"));
}

TEST_F(SystemStateSaveTest, LanguageOverrideAndCursorOnlyForTheLiveState)
{
    struct Case {
        int32_t override;
        int before, after;
    };
    // From the cases: a positive override sets MessageLanguage to 1, 0 and -5 set it to 0, and -1
    // leaves it as it was.
    for (const Case& c : {Case{7, 0, 1}, Case{-1, 0, 0}, Case{0, 1, 0}, Case{-5, 1, 0}}) {
        gamekit::SaveSystemState stored;
        stored.messageLanguageOverride = c.override;
        const auto block = gamekit::SaveSystemStateBlock(stored, 138, true, 932);

        MessageLanguage = c.before;
        SaveBuffer forSlot = Reading(block, 138);
        SaveSlot slot;
        // Read into a slot with false, the block fills the slot's world, override included, but
        // leaves the global MessageLanguage alone.
        ASSERT_TRUE(ReadSystemStateBlock(forSlot, slot, false));
        EXPECT_EQ(MessageLanguage, c.before) << "a slot copy changes nothing";
        EXPECT_EQ(SlotWorld(slot).systemState.messageLanguageOverride, c.override);

        SaveBuffer forLive = Reading(block, 138);
        ASSERT_TRUE(SystemState.ReadSave(forLive));
        EXPECT_EQ(MessageLanguage, c.after) << c.override;
    }
    // MessageLanguage is global, so it is put back to 1 for later tests.
    MessageLanguage = 1;
}

TEST_F(SystemStateSaveTest, EverySavedMemberRoundTrips)
{
    Game_SystemState a;
    // Each member gets the next counter value, so two members swapped by the writer or reader
    // would show up as a difference.
    int32_t next = 1;
    auto n = [&] { return next++; };
    a.reservedByte1 = 3;
    a.reservedByte2 = 4;
    a.playTimeSeconds = n();
    a.reservedInt1 = n();
    // The sound indices are fixed instead of counted, because WriteSave rewrites an index of 20 or
    // more under 30 rows. 2 and -3 come back as they are.
    a.currentBgmIndex = 2;
    a.currentBgsIndex = -3;
    for (int32_t* f : {&a.reservedInt2, &a.messageWindowX, &a.messageWindowY, &a.choiceWindowX, &a.choiceWindowY,
                       &a.choiceDecideSe, &a.choiceCursorSe, &a.choiceCancelSe, &a.choiceInitialCursor,
                       &a.defaultFontSize, &a.panoramaNumber, &a.panoramaScrollX, &a.panoramaScrollY, &a.fogNumber,
                       &a.fogScrollX, &a.fogScrollY, &a.fogBlend, &a.fogOpacity, &a.keyRepeatDelay,
                       &a.keyRepeatInterval, &a.messageTextSpeed, &a.textSpeed, &a.messageWindowMode, &a.scrollLocked,
                       &a.textOption, &a.messageWindowOption, &a.transitionSettingNumber, &a.transitionSettingFrames,
                       &a.choiceWindowOption, &a.panoramaExtra, &a.fogExtra, &a.keyInputMask, &a.keyInputMode,
                       &a.decideKey, &a.decidePadButton, &a.cancelKey, &a.cancelPadButton, &a.subKey,
                       &a.subPadButton, &a.frameCounter, &a.bgmMasterVolume, &a.bgsMasterVolume, &a.seMasterVolume,
                       &a.currentBgmVolume, &a.currentBgmTempo, &a.currentBgmLoopMs, &a.currentBgsVolume,
                       &a.currentBgsFrequency, &a.currentBgsLoopMs, &a.characterDrawOffset, &a.textInputMode,
                       &a.moveRouteOption, &a.lineSpacing, &a.tileLayerMode, &a.pictureNearestSampling,
                       &a.textDrawParameter, &a.mapSmoothing, &a.mapSaveOption, &a.moveSpeedX, &a.moveSpeedY,
                       &a.cameraOffsetX, &a.cameraOffsetY, &a.drawOrderOption, &a.hueMode1, &a.hueMode2,
                       &a.blur1Target, &a.blur1From, &a.hsb1FramesLeft, &a.hsb1Duration, &a.blur1FramesLeft,
                       &a.blur1Duration, &a.blur2Target, &a.blur2From, &a.hsb2FramesLeft, &a.hsb2Duration,
                       &a.blur2FramesLeft, &a.blur2Duration, &a.mapMaskOn, &a.choiceOffsetX, &a.choiceOffsetY})
        *f = n();
    for (int16_t* f : {&a.toneR, &a.toneG, &a.toneB, &a.toneTargetR, &a.toneTargetG, &a.toneTargetB, &a.toneStartR,
                       &a.toneStartG, &a.toneStartB, &a.toneFramesLeft, &a.toneDuration, &a.flashR, &a.flashG,
                       &a.flashB, &a.flashFramesLeft, &a.flashDuration, &a.partyDisplayValue, &a.messageBaseX,
                       &a.messageBaseY, &a.textInputX, &a.textInputY, &a.followerSpacing})
        *f = static_cast<int16_t>(n());
    for (uint8_t* f : {&a.moveStopFlag, &a.choiceFlag, &a.transitionSettingWait, &a.mouseCursorVisible,
                       &a.followersVisible, &a.inputOption1, &a.inputOption2})
        *f = static_cast<uint8_t>(n());
    for (auto* hsb : {&a.hsb1Target, &a.hsb1From, &a.hsb2Target, &a.hsb2From})
        for (int32_t& v : *hsb) v = n();
    // Each text ends in a non-ASCII character, so the text encoding is exercised too.
    int text = 0;
    for (std::string* f : {&a.messageTextSlot1, &a.messageTextSlot2, &a.currentBgmName, &a.currentBgsName,
                           &a.panoramaName, &a.fogName, &a.reservedText1, &a.reservedText2, &a.reservedText3,
                           &a.reservedText4})
        *f = "text " + std::to_string(++text) + " é";
    a.partyStrings = {"x", "", "yz"};
    a.followerIds = {1, 2, 3, 4, 5, 6};
    a.fontFaces = {"f1", "f2", "f3", "f4", "f5"};
    a.messageLanguageOverride = 1;
    a.frameSkipRate = 0.5f;
    a.frameSkipMode = 1;

    Game_SystemState b;
    SaveBuffer buffer = Reading(Write(a), 138);
    ASSERT_TRUE(b.ReadSave(buffer));
    // Position reaching Size means the reader consumed every byte the writer wrote.
    EXPECT_EQ(buffer.Position, buffer.Size);
    // Item 5 is not read back: the running game's frame skip stays.
    EXPECT_EQ(b.frameSkipMode, 0);
    // Copying the skip settings over lets one byte comparison of the two writes cover every other
    // saved member.
    b.frameSkipRate = a.frameSkipRate;
    b.frameSkipMode = a.frameSkipMode;
    EXPECT_EQ(Write(b), Write(a));
    EXPECT_EQ(b.panoramaName, a.panoramaName);
    EXPECT_EQ(b.followerIds, a.followerIds);
    EXPECT_EQ(b.hsb2From, a.hsb2From);
}

TEST_F(SystemStateSaveTest, LongShortTextsAreCutAtACharacter)
{
    // A text with an int16 length keeps that length a positive int16.
    Game_SystemState a;
    // The two-byte character would push the length past the limit, so the cut drops it whole,
    // leaving 32,765 bytes. The single-byte text is cut at 32,766.
    a.messageTextSlot1 = std::string(32'765, 'a') + "é";  // the last character would end at 32,767
    a.fogName = std::string(40'000, 'b');
    Game_SystemState b;
    SaveBuffer buffer = Reading(Write(a), 138);
    ASSERT_TRUE(b.ReadSave(buffer));
    EXPECT_EQ(b.messageTextSlot1, std::string(32'765, 'a'));
    EXPECT_EQ(b.fogName, std::string(32'766, 'b'));
}

TEST_F(SystemStateSaveTest, DamagedBlocksStopWithOverrun)
{
    gamekit::SaveSystemState stored;
    stored.currentBgmName = "music";
    stored.partyStrings = {"a", "b"};
    const auto block = gamekit::SaveSystemStateBlock(stored, 138, true, 932);
    // Every truncation, one of them inside item 28's name.
    for (size_t size = 0; size < block.size(); ++size) {
        Game_SystemState state;
        SaveBuffer buffer = Reading(std::vector<uint8_t>(block.begin(), block.begin() + static_cast<long>(size)), 138);
        EXPECT_FALSE(state.ReadSave(buffer)) << size;
        EXPECT_TRUE(buffer.Overrun) << size;
    }

    // Bad string lengths (messageTextSlot1's, an int16 at a fixed offset
    // in a version 103 block) and a list count no bytes can back.
    const size_t slotLength = gamekit::SaveSystemStateBlock(stored, 102, true, 932).size();
    for (int16_t length : {int16_t{0}, int16_t{-5}}) {
        auto bad = gamekit::SaveSystemStateBlock(stored, 103, true, 932);
        std::memcpy(bad.data() + slotLength, &length, 2);
        Game_SystemState state;
        SaveBuffer buffer = Reading(bad, 103);
        EXPECT_FALSE(state.ReadSave(buffer)) << length;
        EXPECT_TRUE(buffer.Overrun) << length;
    }
    // The version 99 block's length plus 9 is used as the offset of partyStrings' count in a
    // version 138 block. 0x7FFFFFFF there claims more entries than the remaining bytes could hold,
    // and the list must stay empty.
    const size_t listAt = gamekit::SaveSystemStateBlock(stored, 99, true, 932).size() + 9;
    auto bad = block;
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + listAt, &huge, 4);
    Game_SystemState state;
    SaveBuffer buffer = Reading(bad, 138);
    EXPECT_FALSE(state.ReadSave(buffer));
    EXPECT_TRUE(buffer.Overrun);
    EXPECT_EQ(state.partyStrings.size(), 0u) << "refused before the list grows";
}

TEST_F(SystemStateSaveTest, FilterStateReadIntoTheLiveStateMakesTheWorkScreen)
{
    gamekit::SaveSystemState stored;
    stored.screenFilterOn = 1;
    stored.hsb1Target[0] = 30;
    SaveBuffer forSlot = Reading(gamekit::SaveSystemStateBlock(stored, 137, true, 932), 137);
    SaveSlot slot;
    ASSERT_TRUE(ReadSystemStateBlock(forSlot, slot, false));
    // The slot read keeps the filter settings but makes no work screen: filterScreen stays -1 and
    // no render target is created.
    EXPECT_EQ(SlotWorld(slot).systemState.filterScreen, -1);
    EXPECT_TRUE(Recorder().Lines("CreateRenderTargetImage").empty());

    SaveBuffer forLive = Reading(gamekit::SaveSystemStateBlock(stored, 137, true, 932), 137);
    ASSERT_TRUE(SystemState.ReadSave(forLive));
    // Only the live state's read creates the work screen, a single 640 by 480 render target whose
    // handle is stored in filterScreen.
    EXPECT_NE(SystemState.filterScreen, -1);
    EXPECT_EQ(Recorder().Lines("CreateRenderTargetImage"),
              (std::vector<std::string>{"CreateRenderTargetImage 640 480 0 -> " +
                                        std::to_string(SystemState.filterScreen.Get())}));
}

} // namespace
