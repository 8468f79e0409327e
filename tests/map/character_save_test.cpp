// The character record and the hero's block of a save file, against the
// format's own writer (tools/gamekit/save_world_blocks).
#include <gtest/gtest.h>

#include "core/startup.h"
#include "data/save_buffer.h"
#include "files/encoding.h"
#include "map/game_player.h"
#include "tests/map/map_test_support.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/save_world_blocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs WriteSave twice on one buffer, first after BeginMeasure and then after BeginWrite, and
// returns only the Data of the second pass. Tests can then compare it byte for byte with the
// gamekit writer's output.
template <class T>
Bytes Written(const T& object)
{
    SaveBuffer out;
    out.BeginMeasure();
    object.WriteSave(out);
    out.BeginWrite();
    object.WriteSave(out);
    return out.Data;
}

// The version and Utf8 flag are set after LoadForRead, so ReadSave sees them. Passing utf8 false
// stores 0, which the code-page test uses to read a non-UTF-8 record.
SaveBuffer Reading(Bytes bytes, int16_t version, bool utf8 = true)
{
    SaveBuffer in;
    in.LoadForRead(std::move(bytes));
    in.Version = version;
    in.Utf8 = utf8 ? 1 : 0;
    return in;
}

// Every test starts on a fresh 20 x 15 open map with TileSize 32. The realX and realY expectations
// below (cell x 64) depend on that tile size.
class CharacterSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map_test::StartWithMap(gamekit::OpenMap(20, 15));
        TileSize = 32;
    }
};

// A character with every saved field away from its default.
gamekit::SaveCharacter Busy(int32_t id)
{
    gamekit::SaveCharacter c;
    c.id = id;
    c.cellX = 7;
    c.cellY = 9;
    c.heightOffset = 3;
    c.erased = 1;
    c.chipIndex = 12;
    c.graphicName = "Hero.png";
    c.opacity = 128;
    c.blendMode = 2;
    c.direction = 6;
    c.pattern = 0;
    c.forcedRouteActive = 1;
    c.passThrough = 1;
    // The second step carries the arguments {2, 3} and gets a text, so a round trip checks both
    // command parameters and command strings.
    c.route = gamekit::MakeRoute({gamekit::RouteStep(1), gamekit::RouteStep(40, {2, 3})});
    c.route.Commands[1].Text = "sound";
    c.savedRoute = gamekit::MakeRoute({gamekit::RouteStep(4)});
    c.moveType = 1;
    c.speed = 5;
    c.frequency = 2;
    c.animationSpeed = 4;
    c.routeIndex = 1;
    c.savedRouteIndex = 0;
    c.directionFix = 1;
    c.aboveOthers = 1;
    c.turnedForEvent = 1;
    // The negative entry checks that signed values survive the list's encoding.
    c.extraList = {4, -5};
    // These two are the inverse of the defaults a reader leaves when a version lacks them (walk 1,
    // step 0; see OlderVersionsEndEarlier).
    c.walkAnimation = 0;
    c.stepAnimation = 1;
    c.blinkColour = 0xFF0000;
    c.blinkPeriod = 30;
    c.blinkCounter = 7;
    c.blinkMode = 1;
    c.stepSize = 2;
    c.opacityChangeEnd = 10;
    c.opacityChangeTotal = 20;
    c.opacityChangeRemaining = 5;
    c.overlayNames = {"a.png", "b.png"};
    c.fixedCell = 3;
    c.masked = 1;
    // At four real units per pixel these offsets add 12 to realX and 20 to realY.
    c.pixelOffsetX = 3;
    c.pixelOffsetY = 5;
    return c;
}

TEST_F(CharacterSaveTest, RecordReadsBackAndWritesTheSameBytes)
{
    const Bytes record = gamekit::SaveCharacterRecord(Busy(4), 138, true, 932);
    Game_Character c;
    SaveBuffer in = Reading(record, 138);
    ASSERT_TRUE(c.ReadSave(in));
    // Position reaching Size shows that the reader consumed exactly the bytes the writer produced,
    // with nothing left over.
    EXPECT_EQ(in.Position, in.Size);
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.graphicName, "Hero.png");
    EXPECT_EQ(c.frequency, 2);
    EXPECT_EQ(c.animationSpeed, 4);
    ASSERT_EQ(c.route.Commands.size(), 2u);
    EXPECT_EQ(c.route.Commands[1].Text, "sound");
    EXPECT_EQ(c.extraList, (std::vector<int32_t>{4, -5}));
    EXPECT_EQ(c.overlayNames, (std::vector<std::string>{"a.png", "b.png"}));
    // Reading a non-empty overlay list also marks the overlays as changed.
    EXPECT_EQ(c.overlaysChanged, 1);
    EXPECT_EQ(c.blinkColour, 0xFF0000);
    // The cell is in half tiles: real = cell x T x 2, plus 4 per offset pixel.
    EXPECT_EQ(c.realX, 7 * 64 + 12);
    EXPECT_EQ(c.realY, 9 * 64 + 20);
    // Identical bytes on rewrite show that every saved field is read and written in the same order
    // and width.
    EXPECT_EQ(Written(c), record);
    // Unsaved fields keep their defaults.
    EXPECT_EQ(c.jumpCounter, 0);
    EXPECT_EQ(c.stopCounter, 0);
    EXPECT_EQ(c.savedDirection, 0);
}

TEST_F(CharacterSaveTest, OverlayNamesAndOffsets)
{
    // SetOverlayGraphic slots 1 and 2 fill overlayNames[0] and [1].
    Game_Character c;
    c.SetOverlayGraphic("a.png", 1);
    c.SetOverlayGraphic("b.png", 2);
    const Bytes bytes = Written(c);
    // The overlay names sit before fixed cell (4), masked (1) and the two
    // offsets (8) at the record's end.
    const Bytes tail(bytes.end() - 13 - 18, bytes.end() - 13);
    EXPECT_EQ(tail, (Bytes{0x02, 0x00, 0x06, 0x00, 0x61, 0x2E, 0x70, 0x6E, 0x67, 0x00, 0x06, 0x00, 0x62, 0x2E,
                           0x70, 0x6E, 0x67, 0x00}));

    gamekit::SaveCharacter stored;
    stored.cellX = 10;
    stored.cellY = 4;
    stored.pixelOffsetX = 3;
    stored.pixelOffsetY = 5;
    Game_Character read;
    SaveBuffer in = Reading(gamekit::SaveCharacterRecord(stored, 138, true, 932), 138);
    ASSERT_TRUE(read.ReadSave(in));
    // Worked numbers: 10 x 64 + 3 x 4 = 652, and 4 x 64 + 5 x 4 = 276.
    EXPECT_EQ(read.realX, 652);
    EXPECT_EQ(read.realY, 276);
}

TEST_F(CharacterSaveTest, OlderVersionsEndEarlier)
{
    // Each row gives a version and which field groups a record of that version carries. Versions
    // 99 and 111 carry none of them, and 138 carries all of them.
    const struct {
        int16_t version;
        bool animations, blink, step, opacity, newest;
    } cases[] = {
        {99, false, false, false, false, false},  {111, false, false, false, false, false},
        {114, true, false, false, false, false},  {115, true, true, false, false, false},
        {120, true, true, true, false, false},    {137, true, true, true, true, false},
        {138, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        const Bytes record = gamekit::SaveCharacterRecord(Busy(1), c.version, true, 932);
        Game_Character read;
        SaveBuffer in = Reading(record, c.version);
        ASSERT_TRUE(read.ReadSave(in)) << c.version;
        // A full read per version shows the reader stops exactly where that version's writer
        // stopped.
        EXPECT_EQ(in.Position, in.Size) << c.version;
        // Fields of later versions keep what the character had.
        EXPECT_EQ(read.walkAnimation, c.animations ? 0 : 1) << c.version;
        EXPECT_EQ(read.stepAnimation, c.animations ? 1 : 0) << c.version;
        EXPECT_EQ(read.blinkPeriod, c.blink ? 30 : 0) << c.version;
        EXPECT_EQ(read.stepSize, c.step ? 2 : 1) << c.version;
        EXPECT_EQ(read.opacityChangeTotal, c.opacity ? 20 : 0) << c.version;
        EXPECT_EQ(read.overlayNames.size(), c.newest ? 2u : 0u) << c.version;
        EXPECT_EQ(read.fixedCell, c.newest ? 3 : 0) << c.version;
        EXPECT_EQ(read.masked, c.newest ? 1 : 0) << c.version;
        EXPECT_EQ(read.pixelOffsetX, c.newest ? 3 : 0) << c.version;
        // Only a version-138 record carries the pixel offsets, so only then does realX gain the
        // 12.
        EXPECT_EQ(read.realX, 7 * 64 + (c.newest ? 12 : 0)) << c.version;
    }
}

TEST_F(CharacterSaveTest, CodePageNamesAreConverted)
{
    // Together with utf8 false below, the names travel in a non-UTF-8 encoding, and the reader
    // must give them back as the same UTF-8 text.
    GameLanguage = 1;
    gamekit::SaveCharacter stored;
    stored.graphicName = "主人公T.png";
    stored.overlayNames = {"影.png"};
    Game_Character read;
    SaveBuffer in = Reading(gamekit::SaveCharacterRecord(stored, 138, false, 932), 138, false);
    ASSERT_TRUE(read.ReadSave(in));
    EXPECT_EQ(read.graphicName, "主人公T.png");
    // The kind comes from the converted name, whose stem ends in "T" (compare
    // GraphicNamesGiveChipKinds).
    EXPECT_EQ(read.chipKind, 1);
    EXPECT_EQ(read.overlayNames, (std::vector<std::string>{"影.png"}));
}

TEST_F(CharacterSaveTest, CutRecordsFailWithTheOverrunFlag)
{
    const Bytes record = gamekit::SaveCharacterRecord(Busy(4), 138, true, 932);
    // Every prefix, including the empty one, must fail with the overrun flag, and Position must
    // never pass Size.
    for (size_t n = 0; n < record.size(); ++n) {
        Game_Character c;
        SaveBuffer in = Reading(Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n)), 138);
        EXPECT_FALSE(c.ReadSave(in)) << n;
        EXPECT_EQ(in.Overrun, 1) << n;
        EXPECT_LE(in.Position, in.Size) << n;
    }
    // Cut in the saved route: what came before stays read.
    Game_Character c;
    // The first 80 bytes end inside the saved route.
    SaveBuffer in = Reading(Bytes(record.begin(), record.begin() + 80), 138);
    EXPECT_FALSE(c.ReadSave(in));
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.cellX, 7);
    EXPECT_EQ(c.graphicName, "Hero.png");
}

// The byte offset of the extra list's count in a record of Busy's shape.
size_t ExtraCountOffset()
{
    const gamekit::SaveCharacter c = Busy(1);
    return 16 + 1 + 4 + 2 + c.graphicName.size() + 1 + 8 + 2 + gamekit::SaveMoveRoute(c.route).size() +
           gamekit::SaveMoveRoute(c.savedRoute).size() + 12 + 3;
}

// Stores v low byte first at b[at] through b[at + 3]. Negative values go through uint32_t so their
// two's-complement bytes are kept. The caller must make sure at + 3 is inside b, since operator[]
// does not check.
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(CharacterSaveTest, CountsBeyondTheDataAreRefused)
{
    const Bytes record = gamekit::SaveCharacterRecord(Busy(1), 138, true, 932);
    const size_t extra = ExtraCountOffset();
    // The overlay count: after the extra list (2 values), the two animation
    // bytes and eight int32.
    const size_t overlays = extra + 4 + 8 + 2 + 8 * 4;
    // Confirms the computed offset lands on the overlay count (2 for Busy) before the test
    // corrupts it.
    ASSERT_EQ(record[overlays], 2);
    // All three counts exceed the bytes that follow. The reader must refuse them without growing
    // extraList past the two real entries.
    for (int32_t count : {0x7FFFFFFF, -1, 1000}) {
        Bytes bad = record;
        PutI32(bad, extra, count);
        Game_Character c;
        SaveBuffer in = Reading(bad, 138);
        EXPECT_FALSE(c.ReadSave(in)) << count;
        EXPECT_EQ(in.Overrun, 1) << count;
        EXPECT_LE(c.extraList.size(), 2u) << count;
    }
    for (int16_t count : {int16_t{0x7FFF}, int16_t{-1}}) {
        Bytes bad = record;
        // The overlay count is 16 bits wide, written low byte first.
        bad[overlays] = static_cast<uint8_t>(count);
        bad[overlays + 1] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
        Game_Character c;
        SaveBuffer in = Reading(bad, 138);
        EXPECT_FALSE(c.ReadSave(in)) << count;
        EXPECT_EQ(in.Overrun, 1) << count;
    }
    // A name longer than what is left.
    Bytes bad = record;
    // Bytes 21 and 22 hold the graphic name's length; this sets it to 0x7FFF, far past the
    // record's end.
    bad[16 + 1 + 4] = 0xFF;
    bad[16 + 1 + 4 + 1] = 0x7F;
    Game_Character c;
    SaveBuffer in = Reading(bad, 138);
    EXPECT_FALSE(c.ReadSave(in));
    EXPECT_EQ(in.Overrun, 1);
}

// ---- The hero's block ----

gamekit::SaveHero BusyHero()
{
    // The hero gets id -2 and five followers with ids -3 to -7 and cellX 0 to 4. Follower 1 also
    // carries overlays, and the block ends with a 4-entry trail and two pixel-trail pairs.
    gamekit::SaveHero h;
    h.hero = Busy(-2);
    for (int i = 0; i < 5; ++i) {
        gamekit::SaveCharacter f;
        f.id = -3 - i;
        f.cellX = i;
        f.graphicName = "f" + std::to_string(i) + ".png";
        h.followers.push_back(f);
    }
    h.followers[1].overlayNames = {"x.png", "y.png"};
    h.inStepFlag = 1;
    h.trailChanged = 1;
    h.trail = {2, 4, 6, 8};
    h.pixelTrail = {{1, -1}, {2, 0}};
    return h;
}

TEST_F(CharacterSaveTest, HeroBlockRoundTrip)
{
    const Bytes block = gamekit::SaveHeroBlock(BusyHero(), 138, true, 932);
    Game_Player hero;
    SaveBuffer in = Reading(block, 138);
    ASSERT_TRUE(hero.ReadSave(in));
    EXPECT_EQ(in.Position, in.Size);
    ASSERT_EQ(hero.followers.size(), 5u);
    EXPECT_EQ(hero.followers[4].id, -7);
    EXPECT_EQ(hero.followers[1].overlayNames.size(), 2u);
    EXPECT_EQ(hero.inStep, 1);
    EXPECT_EQ(hero.trail, (std::vector<int32_t>{2, 4, 6, 8}));
    // Each stored pixel-trail pair is split into the X and Y vectors in order.
    EXPECT_EQ(hero.heroPixelTrailX, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(hero.heroPixelTrailY, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(Written(hero), block);

    // Version 137: no pixel trail.
    Game_Player old;
    SaveBuffer in137 = Reading(gamekit::SaveHeroBlock(BusyHero(), 137, true, 932), 137);
    ASSERT_TRUE(old.ReadSave(in137));
    EXPECT_EQ(in137.Position, in137.Size);
    EXPECT_TRUE(old.heroPixelTrailX.empty());
}

// Stores 3 and 7 followers and checks that the reader always ends with five. After reading, all
// five slots hold ids -3 - i and isFollower 1, and for 7 the extra followers (id 99) are consumed
// without being kept.
TEST_F(CharacterSaveTest, HeroKeepsFiveFollowers)
{
    for (size_t count : {size_t{3}, size_t{7}}) {
        gamekit::SaveHero stored = BusyHero();
        stored.followers.resize(count);
        for (size_t i = 5; i < count; ++i) stored.followers[i].id = 99;
        Game_Player hero;
        // This value must not survive a block that holds only three followers.
        hero.followers[4].cellX = 55;
        SaveBuffer in = Reading(gamekit::SaveHeroBlock(stored, 138, true, 932), 138);
        ASSERT_TRUE(hero.ReadSave(in)) << count;
        EXPECT_EQ(in.Position, in.Size) << count;
        ASSERT_EQ(hero.followers.size(), 5u) << count;
        // The trail after the follower list is still read, whatever the follower count was.
        EXPECT_EQ(hero.trail.size(), 4u) << count;
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(hero.followers[i].id, -3 - static_cast<int32_t>(i)) << count;
            EXPECT_EQ(hero.followers[i].isFollower, 1) << count;
        }
        // A follower the block did not hold is a fresh one.
        if (count == 3) {
            EXPECT_EQ(hero.followers[4].cellX, 0);
        }
    }
}

TEST_F(CharacterSaveTest, BadHeroBlocks)
{
    const Bytes block = gamekit::SaveHeroBlock(BusyHero(), 138, true, 932);
    for (size_t n = 0; n < block.size(); ++n) {
        Game_Player hero;
        SaveBuffer in = Reading(Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n)), 138);
        EXPECT_FALSE(hero.ReadSave(in)) << n;
        EXPECT_EQ(in.Overrun, 1) << n;
    }
    // F, T and P at the largest and at -1.
    const size_t f = gamekit::SaveCharacterRecord(BusyHero().hero, 138, true, 932).size();
    // Counting back from the end: 16 bytes of pixel pairs, the 4-byte pixel count, 16 bytes of
    // trail values, and the 4-byte trail count T. P is the pixel count.
    const size_t t = block.size() - 4 - 2 * 8 - 4 * 4 - 4;
    const size_t p = block.size() - 4 - 2 * 8;
    for (size_t at : {f, t, p}) {
        for (int32_t count : {0x7FFFFFFF, -1}) {
            Bytes bad = block;
            PutI32(bad, at, count);
            Game_Player hero;
            SaveBuffer in = Reading(bad, 138);
            EXPECT_FALSE(hero.ReadSave(in)) << at << " " << count;
            EXPECT_EQ(in.Overrun, 1) << at << " " << count;
            // Bad counts must not grow the trails beyond their real sizes (4 and 2).
            EXPECT_LE(hero.trail.size(), 4u);
            EXPECT_LE(hero.heroPixelTrailX.size(), 2u);
        }
    }
}

} // namespace
