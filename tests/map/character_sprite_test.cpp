/*
 * Checks how a CharacterSprite draws a Game_Character. The cell is picked from direction, pattern,
 * movement history and the sheet's kind, bush tiles draw the lower half translucent, and shadows
 * are stretched and inset by height. A flash adds a second tinted pass, opacity is clamped, and
 * overlays are slotted, with mismatched sizes reported. Each test writes generated sheet PNGs
 * whose cells are painted with SheetCellColour and places the character through Place. It then
 * checks either screen pixels or the drawing commands logged by Recorder, so the order and
 * arguments of those calls are part of what is tested.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "data/basic_game_data.h"
#include "data/database.h"
#include "map/character_sprite.h"
#include "tests/map/map_drawing_fixture.h"

namespace {

constexpr int T = 32;

class CharacterSpriteTest : public MapDrawingTest {
public:
    void SetUp() override
    {
        MapDrawingTest::SetUp();
        // When the base drawing fixture skips, no map or database setup must run.
        if (IsSkipped()) return;
        gamekit::ShowMap(gamekit::OpenMap(20, 15), TilesetWithImage());
        BasicGameData.CharacterPatterns() = 3;
        // Shadows only where a test asks for them.
        BasicGameData.CharacterExtraGraphic() = 0;
    }

    // A character standing on tile (x, y) with a sheet of columns x 4 cells.
    Game_Character& Place(const std::string& name, int columns, int cellW, int cellH, int x = 4, int y = 4,
                          bool eight = false)
    {
        // Overwrites the file each time, so a later Place with the same name gets the new sheet.
        WriteData(name, gamekit::CharacterSheetPng(columns, 4, cellW, cellH));
        // Resets the fixture's character so no state leaks from an earlier Place. The returned
        // reference stays valid for the test, but the next Place replaces what it refers to.
        character_ = Game_Character();
        character_.eightDirectionFacing = eight ? 1 : 0;
        character_.SetGraphic(name);
        character_.MoveTo(x, y, 0);
        return character_;
    }

    // Item 0 of system database type 9, row 0: the shadow sheet.
    static void SetShadowName(const std::string& name)
    {
        // Grows typeData only when needed so index 9 exists, then replaces its codes and rows.
        if (SystemDatabase.typeData.size() < 10) SystemDatabase.typeData.resize(10);
        SystemDatabase.typeData[9].itemCodes = {2000};
        SystemDatabase.typeData[9].rows = {DatabaseRow{{}, {name}}};
    }

    Game_Character character_;
};

TEST_F(CharacterSpriteTest, TheCellFollowsDirectionPatternAndSheetKind)
{
    struct Case {
        const char* name;
        int columns;
        bool eight;
        int direction, pattern;
        bool moving;
        int cell;
    };
    // Expected cells are counted across the sheet's rows. In the last case 3 * 4 + 2 is row 3,
    // column 2 of the 4-column sheet.
    for (const Case c : {
             Case{"CharaChip/a.png", 3, false, 4, 1, false, 5},
             Case{"CharaChip/b.png", 6, true, 7, 2, false, 18},
             Case{"CharaChip/b.png", 6, true, 6, 0, false, 13},
             Case{"CharaChip/a.png", 3, false, 9, 0, false, 10},  // a diagonal shows its row without eight facing
             Case{"CharaChip/wT.png", 4, false, 2, 1, false, 1},  // still: the standing column
             Case{"CharaChip/wT.png", 4, false, 2, 1, true, 3},
             Case{"CharaChip/wT.png", 4, false, 8, 0, true, 3 * 4 + 2},
         }) {
        Game_Character& ch = Place(c.name, c.columns, 24, 32, 4, 4, c.eight);
        ch.direction = static_cast<int16_t>(c.direction);
        ch.pattern = static_cast<int16_t>(c.pattern);
        ch.moving = c.moving ? 1 : 0;
        CharacterSprite sprite(&ch);
        ClearScreen();
        sprite.Draw();
        EXPECT_EQ(sprite.imageColumns, c.columns) << c.name;
        EXPECT_EQ(sprite.drawnCell, c.cell) << c.name << " direction " << c.direction;
        // The foot centre is the middle of the tile's bottom edge.
        EXPECT_TRUE(Shows(Screen(), 4 * T + 16, 4 * T + 32 - 5, gamekit::SheetCellColour(c.cell))) << c.name;
        // Drops the loaded sheets so the next case loads its own file; several cases reuse a name
        // with a different sheet.
        ReleaseLoadedGraphics();
    }
}

TEST_F(CharacterSpriteTest, ATSheetShowsItsFirstColumnAfterThreeStillFrames)
{
    Game_Character& ch = Place("CharaChip/hT.png", 4, 24, 32);
    ch.pattern = 1;
    CharacterSprite sprite(&ch);
    // Moving now, one frame ago, two frames ago: the walking columns.
    for (auto flags : {std::array<uint8_t, 3>{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
        ch.moving = flags[0];
        ch.movingOneFrameAgo = flags[1];
        ch.movingTwoFramesAgo = flags[2];
        sprite.Draw();
        EXPECT_EQ(sprite.drawnCell, 3);
    }
    ch.movingTwoFramesAgo = 0;
    sprite.Draw();
    EXPECT_EQ(sprite.drawnCell, 1);
}

TEST_F(CharacterSpriteTest, InABushTheLowerHalfTileIsDrawnAtAThird)
{
    MapData map = gamekit::OpenMap(20, 15);
    map.Layers[0][4][4] = gamekit::FIXTURE_BUSH;
    gamekit::ShowMap(map, TilesetWithImage());
    Game_Character& ch = Place("CharaChip/a.png", 3, 24, 32);
    CharacterSprite sprite(&ch);
    Recorder().log.clear();
    sprite.Draw();
    // The sprite is centred on the tile, so its left edge is 4 x 32 + 16 - 12 = 132 for a 24-pixel
    // cell. The foot is the tile's bottom edge at 160.
    const int left = 4 * T + 16 - 12;
    const int foot = 5 * T;
    // The lower 16 rows are drawn first at alpha 85, a third of 255, and the upper 16 rows after
    // at full alpha.
    const std::vector<std::string> expected = {
        "SelectBlendMode 1 85",
        "DrawImagePart " + std::to_string(left) + " " + std::to_string(foot - 16) + " 0 16 24 16",
        "SelectBlendMode 1 255",
        "DrawImagePart " + std::to_string(left) + " " + std::to_string(foot - 32) + " 0 0 24 16",
    };
    // Blend changes and part draws, without the handle and the
    // transparency flag.
    std::vector<std::string> drawn;
    for (const auto& line : Recorder().log) {
        if (line.rfind("SelectBlendMode", 0) == 0) drawn.push_back(line);
        // Drops the last two space-separated fields of each part draw, which are the image handle
        // and the transparency flag.
        if (line.rfind("DrawImagePart", 0) == 0) drawn.push_back(line.substr(0, line.rfind(' ', line.rfind(' ') - 1)));
    }
    EXPECT_EQ(drawn, expected);
    // Lifted off the ground, or jumping, it leaves the bush.
    ch.heightOffset = 1;
    Recorder().log.clear();
    sprite.Draw();
    // A lift of 1 is enough to draw with a single full-alpha blend.
    EXPECT_EQ(Recorder().Lines("SelectBlendMode"), std::vector<std::string>{"SelectBlendMode 0 255"});
}

TEST_F(CharacterSpriteTest, ALiftedShadowIsInsetByItsHeight)
{
    BasicGameData.CharacterExtraGraphic() = 1;
    SetShadowName("CharaChip/shadow.png");
    WriteData("CharaChip/shadow.png", gamekit::CharacterSheetPng(3, 4, 26, 8));
    Game_Character& ch = Place("CharaChip/a.png", 3, 24, 32);
    // Option byte 0 here, with the shadow setting at 1, shows the shadow. Option byte 1 with the
    // setting at 0 later shows none.
    ch.shadowOptionBytes = {0};
    CharacterSprite sprite(&ch);
    auto shadowRect = [&](int lift) {
        ch.heightOffset = lift;
        Recorder().log.clear();
        sprite.Draw();
        const auto lines = Recorder().Lines("DrawImageStretched");
        EXPECT_EQ(lines.size(), 1u);
        std::array<int, 4> r{};
        // On a missing line the array stays zero, so the comparison fails instead of reading
        // garbage.
        if (!lines.empty())
            std::sscanf(lines[0].c_str(), "DrawImageStretched %d %d %d %d", &r[0], &r[1], &r[2], &r[3]);
        return r;
    };
    const auto rest = shadowRect(0);
    const int x = 4 * T + 16;
    const int foot = 5 * T;
    // At rest the 26 x 8 shadow cell is centred under the foot: x - 13 to x + 13, foot - 8 to
    // foot.
    EXPECT_EQ(rest, (std::array<int, 4>{x - 13, foot - 8, x + 13, foot}));
    const auto lifted = shadowRect(40);
    // Worked numbers: a lift of 40 narrows the shadow by 10 on each side and moves its top down
    // and its bottom up by 5.
    EXPECT_EQ(lifted, (std::array<int, 4>{x - 13 + 10, foot - 8 + 5, x + 13 - 10, foot - 5}));
    // Without the game's shadow setting nothing is drawn under it.
    BasicGameData.CharacterExtraGraphic() = 0;
    ch.shadowOptionBytes = {1};
    Recorder().log.clear();
    sprite.Draw();
    EXPECT_TRUE(Recorder().Lines("DrawImageStretched").empty());
}

TEST_F(CharacterSpriteTest, AFlashAddsASecondPassInItsColour)
{
    Game_Character& ch = Place("CharaChip/a.png", 3, 24, 32);
    ch.flashColour = (200 << 16) | (100 << 8) | 100;
    ch.flashTotal = 10;
    ch.flashRemaining = 10;
    CharacterSprite sprite(&ch);
    Recorder().log.clear();
    sprite.Draw();
    std::vector<std::string> state;
    for (const auto& line : Recorder().log)
        if (line.rfind("Set", 0) == 0 || line.rfind("Select", 0) == 0 || line.rfind("DrawImage ", 0) == 0)
            state.push_back(line.rfind("DrawImage ", 0) == 0 ? "DrawImage" : line);
    // The normal pass comes first, then a second draw with a changed multiplier and blend mode 2.
    // The multiplier is restored to white at the end, so later draws are untouched.
    EXPECT_EQ(state, (std::vector<std::string>{"SelectBlendMode 0 255", "SetColourMultiplier 255 255 255", "DrawImage",
                                               "SetColourMultiplier 255 0 0", "SelectBlendMode 2 255", "DrawImage",
                                               "SetColourMultiplier 255 255 255"}));
}

TEST_F(CharacterSpriteTest, OpacityIsKeptWithinTheKitsRange)
{
    Game_Character& ch = Place("CharaChip/a.png", 3, 24, 32);
    CharacterSprite sprite(&ch);
    // With no steps remaining, the change has ended at its end value. The drawn opacity is clamped
    // to 0 to 255, and every blend call stays at mode 0 with full alpha.
    for (const auto& [end, expected] : {std::pair{400, 255}, {-300, 0}}) {
        ch.opacityChangeStart = 0;
        ch.opacityChangeEnd = end;
        ch.opacityChangeTotal = 10;
        ch.opacityChangeRemaining = 0;
        Recorder().log.clear();
        sprite.Draw();
        EXPECT_EQ(sprite.drawOpacity, expected);
        for (const auto& line : Recorder().Lines("SelectBlendMode")) EXPECT_EQ(line, "SelectBlendMode 0 255");
    }
}

TEST_F(CharacterSpriteTest, OverlaySlotsAreClampedAndTrimmed)
{
    Game_Character ch;
    ch.SetOverlayGraphic("a.png", 9);
    // Slot 9 is clamped to index 4, the fifth entry, and the entries before it are filled with
    // empty names.
    EXPECT_EQ(ch.overlayNames, (std::vector<std::string>{"", "", "", "", "a.png"}));
    EXPECT_EQ(ch.overlaysChanged, 1);
    ch = Game_Character();
    ch.SetOverlayGraphic("a.png", 1);
    ch.SetOverlayGraphic("b.png", 2);
    ch.SetOverlayGraphic("c.png", 3);
    // Clearing the last slot trims the empty tail, so only two names remain.
    ch.SetOverlayGraphic("", 3);
    EXPECT_EQ(ch.overlayNames, (std::vector<std::string>{"a.png", "b.png"}));
    ch.SetOverlayGraphic("z.png", -4);
    // A negative slot lands in index 0.
    EXPECT_EQ(ch.overlayNames[0], "z.png");
}

TEST_F(CharacterSpriteTest, AnOverlayOfAnotherSizeIsReportedAndLeftOut)
{
    Game_Character& ch = Place("CharaChip/a.png", 3, 32, 32);
    WriteData("CharaChip/over.png", gamekit::CharacterSheetPng(3, 4, 16, 16));
    WriteData("CharaChip/fits.png", gamekit::CharacterSheetPng(3, 4, 32, 32));
    ch.SetOverlayGraphic("CharaChip/over.png", 1);
    ch.SetOverlayGraphic("CharaChip/fits.png", 2);
    // Empties the report queue so only reports made while building the sprite are counted.
    testsupport::TakeReports();
    CharacterSprite sprite(&ch);
    const auto reports = testsupport::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The base sheet is 3 x 32 by 4 x 32 = 96 x 128, and the 16-pixel overlay is 48 x 64. The
    // check matches the start of the message up to the file name.
    EXPECT_EQ(reports[0].rfind("重ねキャラチップのサイズがベースと異なります！ > 横48 縦64 (ベース 96 x 128)|CharaChip/over.png|", 0), 0u)
        << reports[0];
    ASSERT_EQ(sprite.overlayImages.size(), 2u);
    // The rejected overlay keeps -1 in its slot, while the fitting one gets an image.
    EXPECT_EQ(sprite.overlayImages[0], -1);
    EXPECT_GE(sprite.overlayImages[1], 0);
    // Once: the base and the fitting overlay are drawn, nothing reported again.
    Recorder().log.clear();
    sprite.Draw();
    sprite.Draw();
    EXPECT_TRUE(testsupport::TakeReports().empty());
    // Two draws, each of the base and the fitting overlay, give four whole-image draws.
    EXPECT_EQ(Recorder().Lines("DrawImage ").size(), 4u);
}

} // namespace
