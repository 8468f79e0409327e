// The picture list's save block: the record's bytes against a fixed vector
// and against gamekit's writer, read-back with and without images, the
// version gates, damaged and hostile saves, and the writer's limits.
#include "data/basic_game_data.h"
#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"
#include "data/save_buffer.h"
#include "files/encoding.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_range.h"
#include "picture/save_slot_world.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/file_bytes.h"
#include "text/text_codes.h"
#include "tools/gamekit/save_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t NEUTRAL = 0x646464;

// Writes the record twice, first in a measuring pass and then for real. Both passes must end at
// the same position, and the written bytes are returned.
Bytes Written(const Game_ScreenPicture& p)
{
    SaveBuffer b;
    b.BeginMeasure();
    p.WriteSave(b);
    const int32_t measured = b.Position;
    b.BeginWrite();
    p.WriteSave(b);
    EXPECT_EQ(b.Position, measured);
    return Bytes(b.Data.begin(), b.Data.begin() + b.Position);
}

// Does the same for a whole list. The measuring pass and the writing pass must agree on success,
// and ok receives the result of the writing pass.
Bytes WrittenList(const PictureList& list, bool* ok = nullptr)
{
    SaveBuffer b;
    b.BeginMeasure();
    const bool measured = list.WriteSave(b);
    b.BeginWrite();
    const bool stored = list.WriteSave(b);
    EXPECT_EQ(measured, stored);
    if (ok) *ok = stored;
    return Bytes(b.Data.begin(), b.Data.begin() + b.Position);
}

// Loads the bytes for reading and sets the version and text flags that the readers check. The
// defaults are version 138 with UTF-8 text.
SaveBuffer ForRead(Bytes bytes, int16_t version = 138, bool utf8 = true)
{
    SaveBuffer b;
    b.LoadForRead(std::move(bytes));
    b.Version = version;
    b.Utf8 = utf8 ? 1 : 0;
    return b;
}

// Writes value in width bytes, lowest first. Negative values come out in two's complement, so -2
// in two bytes is FE FF.
void PutLE(Bytes& out, int64_t value, int width)
{
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
}

class PictureSave : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        UsePlainScreen();
        WriteImage("a.png", 64, 32);
        WriteImage("w.png", 100, 20);
        ReleaseCandidateNames.clear();
        ReleaseCandidateOwners.clear();
    }
};

// ---- bytes -------------------------------------------------------------------

TEST_F(PictureSave, EmptyRecordMatchesTheLayoutByteForByte)
{
    Game_ScreenPicture p;
    // 0x01020304 is written as the bytes 04 03 02 01.
    p.id = 0x01020304;
    p.erased = true;
    p.anchor = -2;
    p.x = -7.9;  // written truncated toward zero
    // The zoom is written as the integer 250.
    p.zoomY = 250.5;
    p.moviePositionMs = 1000;

    Bytes want;
    PutLE(want, 0x01020304, 4);
    want.insert(want.end(), {0, 1});  // fading out, erased
    PutLE(want, -2, 2);
    want.insert(want.end(), {0, 0});  // string, sized
    // An empty name is stored as length 1 followed by its closing NUL alone.
    PutLE(want, 1, 2);                // L: the closing NUL only
    want.push_back(0);
    for (int32_t v : {-7, 0, 1, 1, 1, 0, 0, 0, 0, 100, 250, 0, 0, 0, 0, 0, 0, 0}) PutLE(want, v, 4);
    for (int32_t v : {NEUTRAL, NEUTRAL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100}) PutLE(want, v, 4);
    want.insert(want.end(), {0, 0, 0});  // map linked, tiled, four corners
    for (int i = 0; i < 8 + 4 + 5 + 6; ++i) PutLE(want, 0, 4);
    for (int i = 0; i < 6; ++i) PutLE(want, -1, 4);
    for (int32_t v : {-1, -1, 1}) PutLE(want, v, 4);
    // Pivot, zoom factor, angle offset, sampling, opacity offset.
    for (int32_t v : {0, 0, 0, 0, 0, 0, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) PutLE(want, v, 4);
    for (int32_t v : {1000, -1, 0, 100, 100}) PutLE(want, v, 4);
    for (int i = 0; i < 1 + 2 + 5; ++i) PutLE(want, 0, 4);  // filters, mask, capture, cut
    // The fixed head is 4 + 2 + 2 + 2 + 2 + 1 = 13 bytes and the three flags add 3. The 102
    // four-byte values add 408, so 13 + 3 + 408 = 424 in all.
    ASSERT_EQ(want.size(), 424u);
    EXPECT_EQ(Written(p), want);
}

// A record described once, set on the runtime's record and on gamekit's.
struct Pair {
    Game_ScreenPicture ours;
    gamekit::SavePicture kit;
};

TEST_F(PictureSave, GamekitAndTheRuntimeWriteTheSameRecords)
{
    // Each case sets the same fields on both records. The runtime's writer must produce exactly
    // gamekit's bytes at version 138 with UTF-8 text.
    const std::vector<std::pair<const char*, std::function<void(Pair&)>>> cases = {
        {"string",
         [](Pair& c) {
             c.ours.isStringPicture = true;
             c.kit.isStringPicture = 1;
             c.ours.textBox.sourceText = c.kit.text = "Hello \xE3\x81\x82";
             c.ours.x = c.kit.x = 12;
             c.ours.y = c.kit.y = -40;
             c.ours.opacity = c.kit.opacity = 255;
         }},
        {"sized",
         [](Pair& c) {
             c.ours.isSizedPicture = true;
             c.kit.isSizedPicture = 1;
             c.ours.fileName = c.kit.text = "window.png";
             c.ours.cellsX = c.kit.cellsX = 320;
             c.ours.cellsY = c.kit.cellsY = 96;
             c.ours.windowTiled = true;
             c.kit.windowTiled = 1;
             c.ours.shapeKind = c.kit.shapeKind = -1;
         }},
        {"four corners",
         [](Pair& c) {
             c.ours.fileName = c.kit.text = "a.png";
             c.ours.fourCornerMode = true;
             c.kit.fourCornerMode = 1;
             for (int i = 0; i < 4; ++i) {
                 c.ours.cornerX[i] = c.kit.cornerX[i] = 10 * i - 5;
                 c.ours.cornerY[i] = c.kit.cornerY[i] = 300 + i;
             }
             c.ours.angle = c.kit.angle = 450;
             c.ours.blinkPeriod = c.kit.blinkPeriod = 20;
             c.ours.zoomPulseHalfPeriod = c.kit.zoomPulseHalfPeriod = 8;
             c.ours.animLast = c.kit.animLast = 4;
             c.ours.shownBy = {3, 4, 5, 6};
             c.kit.shownBy[0] = 4, c.kit.shownBy[1] = 5, c.kit.shownBy[2] = 6;
         }},
        {"two filters",
         [](Pair& c) {
             c.ours.fileName = c.kit.text = "a.png";
             c.ours.appliedFilters = c.kit.filters = {{2, 10, 0, 0, 0}, {5, -5, 300, 10, 240}};
             c.ours.pivotX = c.kit.pivotX = 7;
             c.ours.zoomFactorY = c.kit.zoomFactorY = 150;
             c.ours.opacityOffset = c.kit.opacityOffset = -30;
             c.ours.nearestSampling = c.kit.nearestSampling = 1;
         }},
        {"cut-out",
         [](Pair& c) {
             c.ours.fileName = c.kit.text = "w.png";
             c.ours.cutEnabled = c.kit.cutEnabled = 1;
             c.ours.cutX = c.kit.cutX = 5;
             c.ours.cutWidth = c.kit.cutWidth = 40;
             c.ours.cutY = c.kit.cutY = 2;
             c.ours.cutHeight = c.kit.cutHeight = 10;
             c.ours.maskMode = c.kit.maskMode = 1;
             c.ours.mapLinked = true;
             c.kit.mapLinked = 1;
         }},
        {"movie",
         [](Pair& c) {
             c.ours.fileName = c.kit.text = "clip_loop.ogv";
             c.ours.moviePositionMs = c.kit.moviePositionMs = 1000;
             c.ours.movieState = c.kit.movieState = 1;
             c.ours.movieLoops = c.kit.movieLoops = 1;
             c.ours.movieVolume = c.kit.movieVolume = 50;
             c.ours.movieSpeed = c.kit.movieSpeed = 200;
             c.ours.moveFramesLeft = c.kit.moveFramesLeft = 10;
             c.ours.moveDuration = c.kit.moveDuration = 30;
         }},
    };
    for (const auto& [name, set] : cases) {
        Pair c;
        c.ours.id = c.kit.id = 42;
        set(c);
        EXPECT_EQ(Written(c.ours), gamekit::SavePictureRecord(c.kit, 138, true, 932)) << name;
        // And what gamekit wrote reads back into a record that writes it again.
        SaveBuffer b = ForRead(gamekit::SavePictureRecord(c.kit, 138, true, 932));
        Game_ScreenPicture back;
        ASSERT_TRUE(back.ReadSave(b, false)) << name;
        EXPECT_EQ(b.Position, b.Size) << name;
        EXPECT_EQ(Written(back), gamekit::SavePictureRecord(c.kit, 138, true, 932)) << name;
    }
}

// ---- reading -----------------------------------------------------------------

TEST_F(PictureSave, ErasedPicturesAndDelayedCommandsDoNotComeBack)
{
    // Of these four saved pictures, only numbers 1 and 3 come back. The erased picture and the
    // capture picture are both skipped.
    std::vector<gamekit::SavePicture> saved(4);
    saved[0].id = 1, saved[0].text = "a.png";
    saved[1].id = 2, saved[1].text = "a.png", saved[1].erased = 1;
    saved[2].id = 3, saved[2].text = "a.png";
    // A picture of the screen capture does not survive a save.
    saved[3].id = 4, saved[3].text = "<SCREENSHOT>", saved[3].screenshotSource = 2;
    for (bool rebuild : {false, true}) {
        PictureList list;
        // The list already holds a picture with a queued erase. Reading must replace the whole
        // content, so no queued command from before survives.
        list.pictures.resize(1);
        list.pictures[0].queuedCommands = {{5, PICTURE_QUEUE_ERASE, 0, 0}};
        list.pictures[0].queuedCommandTexts = {""};
        SaveBuffer b = ForRead(gamekit::SavePictureList(saved, 138, true, 932));
        ASSERT_TRUE(list.ReadSave(b, rebuild));
        EXPECT_EQ(b.Overrun, 0);
        ASSERT_EQ(list.pictures.size(), 2u) << rebuild;
        EXPECT_EQ(list.pictures[0].id, 1);
        EXPECT_EQ(list.pictures[1].id, 3);
        EXPECT_TRUE(list.pictures[0].queuedCommands.empty());
        EXPECT_TRUE(list.pictures[0].queuedCommandTexts.empty());
        // Reading rebuilds the index. The last sample, slot 30, holds the last number, 3.
        EXPECT_EQ(list.indexedCount, 2);
        EXPECT_EQ(list.sampledIds[30], 3);
        // Only a read with rebuild loads images, and so only that read clears notShown.
        EXPECT_EQ(list.pictures[0].notShown, !rebuild);
    }
}

TEST_F(PictureSave, VersionGatesDecideWhatIsRead)
{
    // An old marker of a string picture: upgraded below version 125 only.
    const std::string stored = std::string("x\x01") + "\x01" + "5y";
    const std::string upgraded = UpgradeTextMarkers(stored);
    // The test needs a text that the upgrade actually changes, or versions 124 and 125 could not
    // be told apart.
    ASSERT_NE(upgraded, stored);
    for (int16_t version : {124, 125}) {
        gamekit::SavePicture s;
        s.id = 9, s.isStringPicture = 1, s.text = stored;
        SaveBuffer b = ForRead(gamekit::SavePictureRecord(s, version, true, 932), version);
        Game_ScreenPicture p;
        ASSERT_TRUE(p.ReadSave(b, false));
        EXPECT_EQ(p.textBox.sourceText, version < 125 ? upgraded : stored) << version;
    }

    // Version 116 holds blink and zoom pulse, nothing later; two records
    // show that the reader keeps in step.
    std::vector<gamekit::SavePicture> saved(2);
    for (int i = 0; i < 2; ++i) {
        saved[i].id = i + 1;
        saved[i].text = "a.png";
        saved[i].blinkPeriod = 30 + i;
        saved[i].zoomPulseX = 5 + i;
        saved[i].animLast = 9;  // not in a 116 file
        saved[i].shapeKind = 2;
        saved[i].moviePositionMs = 77;
    }
    // Position reaching Size shows that the reader took exactly the 116 layout for both records.
    // The later fields keep their defaults even though they were set before writing.
    SaveBuffer b = ForRead(gamekit::SavePictureList(saved, 116, true, 932), 116);
    PictureList list;
    ASSERT_TRUE(list.ReadSave(b, false));
    EXPECT_EQ(b.Position, b.Size);
    ASSERT_EQ(list.pictures.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Game_ScreenPicture& p = list.pictures[i];
        EXPECT_EQ(p.blinkPeriod, 30 + i);
        EXPECT_EQ(p.zoomPulseX, 5 + i);
        EXPECT_EQ(p.animLast, 0);
        EXPECT_EQ(p.shapeKind, -1);
        EXPECT_EQ(p.moviePositionMs, -1);
        EXPECT_EQ(p.movieRestorePending, 0);
    }

    // Code-page texts are converted.
    gamekit::SavePicture named;
    named.id = 1, named.text = "\xE3\x81\x82.png";
    // This save's texts are not UTF-8. With GameLanguage 0, reading converts the name so that it
    // equals the UTF-8 name that was written.
    SaveBuffer sjis = ForRead(gamekit::SavePictureRecord(named, 138, false, 932), 138, false);
    GameLanguage = 0;
    Game_ScreenPicture p;
    ASSERT_TRUE(p.ReadSave(sjis, false));
    EXPECT_EQ(p.fileName, "\xE3\x81\x82.png");
}

// w.png is 100 x 20. A 40 x 50 cut reads back as 40 wide and 20 high, the image's own height, and
// widthFrom keeps the full 100.
TEST_F(PictureSave, CutAndRunningMoveResumeFromTheSavedValues)
{
    gamekit::SavePicture cut;
    cut.id = 1, cut.text = "w.png", cut.opacity = 255;
    cut.cutEnabled = 1, cut.cutWidth = 40, cut.cutHeight = 50;
    gamekit::SavePicture moving;
    moving.id = 2, moving.text = "a.png", moving.opacity = 255;
    moving.x = 300, moving.moveFramesLeft = 10, moving.moveDuration = 30;
    SaveBuffer b = ForRead(gamekit::SavePictureList({cut, moving}, 138, true, 932));
    ASSERT_TRUE(Pictures.ReadSave(b, true));
    ASSERT_EQ(Pictures.pictures.size(), 2u);
    const Game_ScreenPicture& c = Pictures.pictures[0];
    EXPECT_FALSE(c.notShown);
    EXPECT_EQ(c.width, 40);
    EXPECT_EQ(c.height, 20);
    EXPECT_EQ(c.widthFrom, 100);

    Game_ScreenPicture& m = Pictures.pictures[1];
    EXPECT_EQ(m.xFrom, 0.0);
    // The move runs from xFrom 0 to 300 with 10 of 30 frames left, so x is 300 - 300 * 10 / 30 =
    // 200. Ten updates bring it to 300.
    EXPECT_EQ(m.GetValue(PV_X), 300 - 300 * 10 / 30);
    for (int frame = 0; frame < 10; ++frame) m.Update();
    EXPECT_EQ(m.GetValue(PV_X), 300);
}

// ---- hostile saves -----------------------------------------------------------

std::vector<gamekit::SavePicture> VariedPictures()
{
    // These three records give the truncation tests a string picture, a file picture with two
    // filters, one of them holding a single value, and a cut.
    std::vector<gamekit::SavePicture> saved(3);
    saved[0].id = 1, saved[0].isStringPicture = 1, saved[0].text = "text";
    saved[1].id = 2, saved[1].text = "a.png", saved[1].filters = {{2, 5, 0, 0, 0}, {3}};
    saved[2].id = 3, saved[2].text = "w.png", saved[2].cutEnabled = 1, saved[2].cutWidth = 10;
    return saved;
}

// Every prefix shorter than the whole block must set Overrun, and Position must never pass Size.
// Clear(true) releases whatever a read with rebuild loaded before the next prefix.
TEST_F(PictureSave, EveryTruncationSetsOverrunWithoutAFault)
{
    const Bytes whole = gamekit::SavePictureList(VariedPictures(), 138, true, 932);
    for (bool rebuild : {false, true}) {
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            PictureList list;
            SaveBuffer b = ForRead(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            list.ReadSave(b, rebuild);
            EXPECT_EQ(b.Overrun, 1) << cut;
            EXPECT_LE(b.Position, b.Size) << cut;
            Pictures.Clear(true);
        }
    }
}

TEST_F(PictureSave, DamagedLengthsAndCountsAreRefusedBeforeAnyAllocation)
{
    const gamekit::SavePicture base = VariedPictures()[1];
    // The name's length follows the 4 byte id and three 2 byte fields, so it sits at byte 10.
    const size_t lengthAt = 10;
    // The offset is 10 to the length, plus 2 for the length itself, the name and its NUL, plus 379
    // fixed bytes. Those 379 are 94 four-byte values and 3 one-byte flags, and they end where the
    // filter count begins.
    const size_t filterCountAt = 10 + 2 + base.text.size() + 1 + 379;
    // The first filter's value count follows its four-byte filter count.
    const size_t firstValueCountAt = filterCountAt + 4;
    struct Case {
        const char* what;
        size_t at;
        int64_t value;
        int width;
        size_t keep;  // bytes of the record kept, 0 = all
    } cases[] = {
        {"L = -5", lengthAt, -5, 2, 0},
        {"L = 32767 with 10 bytes left", lengthAt, 32767, 2, lengthAt + 2 + 10},
        {"F = 0x7FFFFFFF", filterCountAt, 0x7FFFFFFF, 4, 0},
        {"F = -1", filterCountAt, -1, 4, 0},
        {"n = -1", firstValueCountAt, -1, 4, 0},
        {"n = 0x40000000", firstValueCountAt, 0x40000000, 4, 0},
    };
    for (const Case& c : cases) {
        Bytes record = gamekit::SavePictureRecord(base, 138, true, 932);
        // Overwrites width bytes at c.at with the damaged value, lowest byte first.
        for (int i = 0; i < c.width; ++i)
            record[c.at + i] = static_cast<uint8_t>((static_cast<uint64_t>(c.value) >> (8 * i)) & 0xFF);
        if (c.keep) record.resize(c.keep);
        SaveBuffer b = ForRead(record);
        Game_ScreenPicture p;
        EXPECT_FALSE(p.ReadSave(b, true)) << c.what;
        EXPECT_EQ(b.Overrun, 1) << c.what;
        // Each damaged count is refused with at most one filter made, so a huge count never sizes
        // an allocation.
        EXPECT_LE(p.appliedFilters.size(), 1u) << c.what;

        // Inside a list: the list reads on and reports the overrun.
        Bytes list;
        // A list count of 1 as an int16 is followed by the damaged record, padded with zeros to at
        // least 86 bytes.
        PutLE(list, 1, 2);
        list.insert(list.end(), record.begin(), record.end());
        list.resize(std::max<size_t>(list.size(), 2 + 84), 0);
        SaveBuffer lb = ForRead(list);
        PictureList pictures;
        pictures.ReadSave(lb, false);
        EXPECT_EQ(lb.Overrun, 1) << c.what;
    }

    // A count that the bytes left cannot hold: nothing is made.
    Bytes many;
    PutLE(many, 32767, 2);
    many.resize(2 + 84 * 10, 0);
    SaveBuffer b = ForRead(many);
    PictureList list;
    EXPECT_FALSE(list.ReadSave(b, false));
    EXPECT_EQ(b.Overrun, 1);
    EXPECT_TRUE(list.pictures.empty());

    // A negative count: false, no overrun, the list as it was.
    Bytes negative;
    PutLE(negative, -1, 2);
    SaveBuffer nb = ForRead(negative);
    list.pictures.resize(1);
    EXPECT_FALSE(list.ReadSave(nb, false));
    EXPECT_EQ(nb.Overrun, 0);
    EXPECT_EQ(list.pictures.size(), 1u);
}

// cellsX of 0 or -3 reads back as 1. 100000 is kept, but the picture stays hidden, and a pattern
// of 9 on a 1 x 1 grid and 10 frames left with a duration of 0 must also load. Drawing and
// updating each record must not fault.
TEST_F(PictureSave, OddGridsPatternsAndDurationsLoadWithoutATrap)
{
    struct Case {
        int32_t cellsX;
        int32_t pattern;
        int32_t framesLeft;
        int32_t duration;
        bool shown;
        int32_t readCellsX;
    } cases[] = {
        {0, 1, 0, 0, true, 1},       {-3, 1, 0, 0, true, 1},     {100000, 1, 0, 0, false, 100000},
        {1, 9, 0, 0, true, 1},       {1, 1, 10, 0, true, 1},
    };
    for (const Case& c : cases) {
        gamekit::SavePicture s;
        s.id = 1, s.text = "a.png", s.opacity = 255, s.x = 50;
        s.cellsX = c.cellsX, s.pattern = c.pattern;
        s.moveFramesLeft = c.framesLeft, s.moveDuration = c.duration;
        SaveBuffer b = ForRead(gamekit::SavePictureList({s}, 138, true, 932));
        ASSERT_TRUE(Pictures.ReadSave(b, true));
        ASSERT_EQ(Pictures.pictures.size(), 1u);
        Game_ScreenPicture& p = Pictures.pictures[0];
        EXPECT_EQ(p.notShown, !c.shown) << c.cellsX;
        EXPECT_EQ(p.cellsX, c.readCellsX) << c.cellsX;
        // A refused grid is quiet: the save was edited, not the game.
        EXPECT_EQ(TakeReport(), "") << c.cellsX;
        p.Draw();
        const int32_t x = p.GetValue(PV_X);
        if (c.framesLeft == 0) {
            // With no move left, the picture stays at its saved x of 50.
            EXPECT_EQ(x, 50);
        }
        UpdatePictures();
        Pictures.Clear(true);
    }
}

// ---- inspecting a slot -------------------------------------------------------

TEST_F(PictureSave, ReadingASlotLeavesTheLiveImagesAlone)
{
    ShowPictureRange(1, 1, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    ASSERT_EQ(Pictures.pictures.size(), 1u);
    const int32_t liveImage = Pictures.pictures[0].imageHandle;
    ASSERT_GT(liveImage, 0);
    ReleaseCandidateNames.clear();
    ReleaseCandidateOwners.clear();
    // The handle count taken here is what reading the slot must leave unchanged.
    const int handles = GetPictureGraphics().CountImageHandles();

    // Numbered like the live one and showing its file, but a capture's
    // picture; and a filtered picture.
    std::vector<gamekit::SavePicture> saved(2);
    saved[0].id = 1, saved[0].text = "a.png", saved[0].screenshotSource = 2;
    saved[1].id = 2, saved[1].text = "a.png", saved[1].filters = {{2, 10, 0, 0, 0}};
    SaveBuffer b = ForRead(gamekit::SavePictureList(saved, 138, true, 932));
    SaveSlot slot;
    // The block is read into a slot instead of the live list. The capture picture is dropped, and
    // the filtered picture keeps its filter list but gets no private copy, and its image handle
    // stays 0.
    ASSERT_TRUE(ReadPicturesBlock(b, slot, false));
    const PictureList& read = SlotWorld(slot).pictures;
    ASSERT_EQ(read.pictures.size(), 1u);
    EXPECT_EQ(read.pictures[0].appliedFilters.size(), 1u);
    EXPECT_EQ(read.pictures[0].privateImageHandle, -1);
    EXPECT_EQ(read.pictures[0].imageHandle, 0);

    EXPECT_EQ(GetPictureGraphics().CountImageHandles(), handles);
    // Reading the slot names nothing for release.
    EXPECT_TRUE(ReleaseCandidateNames.empty());
    EXPECT_TRUE(ReleaseCandidateOwners.empty());
    // After an update, the live picture still holds its image and the cache still has its one
    // entry.
    UpdatePictures();
    ASSERT_EQ(Pictures.pictures.size(), 1u);
    EXPECT_EQ(Pictures.pictures[0].imageHandle, liveImage);
    EXPECT_EQ(PictureCache.Count(), 1);
    EXPECT_EQ(GetPictureGraphics().CountImageHandles(), handles);
}

// ---- writing -----------------------------------------------------------------

TEST_F(PictureSave, TheWriterKeepsItsInt16ItemsFromWrapping)
{
    PictureList list;
    list.pictures.resize(40'000);
    for (size_t i = 0; i < list.pictures.size(); ++i) {
        list.pictures[i].id = static_cast<int32_t>(i);
        list.pictures[i].fileName = "a.png";
        list.pictures[i].erased = i % 2 == 1;
    }
    bool ok = false;
    Bytes bytes = WrittenList(list, &ok);
    ASSERT_TRUE(ok);
    // The list count is the first two bytes, lowest first.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 20'000);
    PictureList back;
    SaveBuffer b = ForRead(bytes);
    ASSERT_TRUE(back.ReadSave(b, false));
    EXPECT_EQ(b.Overrun, 0);
    ASSERT_EQ(back.pictures.size(), 20'000u);
    EXPECT_EQ(back.pictures[1].id, 2);

    // With all 40000 shown, the count no longer fits an int16, and the writer refuses.
    for (auto& p : list.pictures) p.erased = false;
    WrittenList(list, &ok);
    EXPECT_FALSE(ok);

    // A name too long for its int16 length is cut at a character.
    Game_ScreenPicture p;
    // 13334 three-byte characters make 40002 bytes. The length field holds 32767, the name plus
    // its NUL, and the cut falls at a character boundary: 10922 characters, 32766 bytes.
    for (int i = 0; i < 13'334; ++i) p.fileName += "\xE3\x81\x82";
    bytes = Written(p);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 32'767);
    SaveBuffer pb = ForRead(bytes);
    Game_ScreenPicture read;
    ASSERT_TRUE(read.ReadSave(pb, false));
    EXPECT_EQ(read.fileName.size(), 32'766u);
    EXPECT_EQ(read.fileName, p.fileName.substr(0, 10'922 * 3));
}

TEST_F(PictureSave, TooManyLivePicturesRefuseTheSaveAndKeepTheOldFile)
{
    // The save block table is copied here and restored at the end, after the pictures block is put
    // in its slot.
    const auto blocks = SaveBlocks();
    SaveBlocks()[static_cast<size_t>(SaveBlockId::Pictures)] = {"pictures", WritePicturesBlock, ReadPicturesBlock};
    BasicGameData.StringSettings.assign(3, std::string());
    ShowPictureRange(1, 1, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    // The first save, of slot 1, writes SaveData01.sav under Save/.
    ASSERT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    const auto path = Game() / "Save" / "SaveData01.sav";
    const Bytes old = testsupport::ReadFileBytes(path);
    ASSERT_FALSE(old.empty());

    Pictures.pictures.resize(40'000);
    for (size_t i = 0; i < Pictures.pictures.size(); ++i) Pictures.pictures[i].id = static_cast<int32_t>(i);
    // 40000 shown pictures exceed the int16 count, so the save fails and the file from the first
    // save stays byte for byte the same.
    EXPECT_FALSE(WriteSaveFile(1, true, "Save/SaveData"));
    EXPECT_EQ(testsupport::ReadFileBytes(path), old);
    Pictures.pictures.clear();
    SaveBlocks() = blocks;
}

} // namespace
