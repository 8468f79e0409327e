// The text layout over the recording font: what each pass reveals, where
// each glyph lands and with which colours, sizes and scales, and what bad
// marked-up text does.
#include "text/text_box.h"

#include "core/error_message.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "picture/display_state.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "platform/graphics.h"
#include "tests/text/recording_font.h"
#include "text/choice_window.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/markers.h"
#include "text/message_window.h"
#include "text/text_codes.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testtext::RecordingFont;
using testtext::TextDraw;

class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gamekit::StartInMemoryGame();
        const gamekit::DatabaseSpec db = gamekit::DemoSystemDatabase();
        ASSERT_TRUE(SystemDatabase.LoadFromImages(gamekit::WriteDatabaseDat(db), gamekit::WriteDatabaseProject(db),
                                                  "SysDatabase", "SysDatabase.dat"));
        font_ = std::make_unique<RecordingFont>();
        FontCache = FontHandleCache();
        ClearFontHandles();
        TextScale = 100;
        DrawScreenZoom = 1;
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        TileSize = 32;
        BasicGameData.DataVersion() = 230;
        BasicGameData.TileSizeSetting() = 32;
        BasicGameData.TextLetterSpacing() = 0;
        BasicGameData.TextLineSpacing() = 4;
        BasicGameData.TextLineSpacing2() = 8;
        SystemState.defaultFontSize = 20;
        SystemState.textOption = 0;
        SystemState.lineSpacing = 10;
        SystemState.textSpeed = 40;
        Display.ChoiceCount = 0;
        Icons = IconTable();
        LastErrorText.clear();
    }
    void TearDown() override
    {
        font_.reset();
        FontCache = FontHandleCache();
        Icons = IconTable();
        TextScale = 100;
    }

    static std::string Expand(const std::string& escaped) { return ExpandTextCodes(escaped, -1, -1, 1); }

    // A box holding the expanded text, measured once as the owners do.
    TextBox Box(const std::string& escaped, bool revealAll = true) { return Marked(Expand(escaped), revealAll); }

    static TextBox Marked(const std::string& marked, bool revealAll = true)
    {
        TextBox box;
        box.sourceText = marked;
        box.revealAll = revealAll;
        box.Render(false, 0.0, 1.0, 1.0);
        return box;
    }

    std::vector<TextDraw> Draw(TextBox& box, double angle = 0.0, double sx = 1.0, double sy = 1.0)
    {
        font_->draws.clear();
        box.Render(true, angle, sx, sy);
        return font_->draws;
    }

    static std::string Joined(const std::vector<TextDraw>& draws)
    {
        std::string out;
        for (const TextDraw& d : draws) out += d.text;
        return out;
    }

    // How many draws a pass makes with progress p.
    size_t DrawnAt(TextBox& box, double p)
    {
        box.progress = p;
        return Draw(box).size();
    }

    uint32_t Colour(int i) const
    {
        const auto& c = gamekit::DemoTextColours()[static_cast<size_t>(i)];
        return platform::MakeColour(c.red, c.green, c.blue);
    }

    std::unique_ptr<RecordingFont> font_;
};

TEST_F(TextBoxTest, ClampFontSizeFollowsZoomAndVersion)
{
    struct Case {
        int zoom, version, size, expected;
    };
    const Case cases[] = {
        {1, 230, 3, 4},  {1, 230, 8, 7},  {1, 230, 11, 9},  {1, 230, 200, 128}, {1, 230, 22, 21},
        {1, 202, 5, 7},  {1, 219, 300, 128}, {1, 220, 5, 5}, {2, 230, 5, 6},     {2, 230, 9, 8},
        {2, 230, 100, 64}, {2, 230, 1, 2}, {2, 202, 100, 64}, {3, 230, 100, 42},
    };
    for (const Case& c : cases) {
        DrawScreenZoom = c.zoom;
        BasicGameData.DataVersion() = static_cast<int16_t>(c.version);
        EXPECT_EQ(ClampFontSize(c.size), c.expected) << "zoom " << c.zoom << " version " << c.version << " size " << c.size;
    }
}

TEST_F(TextBoxTest, ProgressCostsOfCharactersMarkersAndIcons)
{
    Icons.iconHandles = {0, 0, 0, 0, 0, 77};
    Icons.iconWidths.assign(ICON_COUNT, 0);
    Icons.iconHeights.assign(ICON_COUNT, 0);
    Icons.iconWidths[5] = 16;
    Icons.iconHeights[5] = 16;
    // "a" one unit, "あ" two, the icon three; markers nothing.
    TextBox box = Box("a\\c[2]\\f[30]\\ax[5]あ\\i[5]b", false);
    EXPECT_EQ(DrawnAt(box, 0), 0u);
    EXPECT_EQ(DrawnAt(box, 1), 1u);
    EXPECT_EQ(DrawnAt(box, 2), 1u);
    EXPECT_EQ(DrawnAt(box, 3), 2u);
    font_->images.clear();
    EXPECT_EQ(DrawnAt(box, 4), 2u);
    EXPECT_EQ(font_->images.size(), 1u) << "the icon shows with the character before its digits";
    EXPECT_EQ(DrawnAt(box, 6), 2u);
    EXPECT_EQ(DrawnAt(box, 7), 3u);

    // A marker at the very end needs one unit more than the text before it.
    TextBox end = Box("ab\\^", false);
    EXPECT_EQ(DrawnAt(end, 2), 2u);
    EXPECT_FALSE(end.autoClose);
    DrawnAt(end, 3);
    EXPECT_TRUE(end.autoClose);
}

TEST_F(TextBoxTest, SpeedMarkerRevealsFourOneByteCharactersAFrame)
{
    FrameStep = 1;
    TextBox box = Box("\\sp[120]abcdefghi", false);
    // The first frame reveals no further than the marker and its character.
    EXPECT_DOUBLE_EQ(box.speed, 30.0);
    // The owner's advance: FrameStep x speed / 30 a frame.
    box.progress += FrameStep * box.speed / 30.0;
    EXPECT_EQ(Draw(box).size(), 1u);
    EXPECT_DOUBLE_EQ(box.speed, 120.0);
    box.progress += FrameStep * box.speed / 30.0;
    EXPECT_EQ(Draw(box).size(), 5u);
    box.progress += FrameStep * box.speed / 30.0;
    EXPECT_EQ(Draw(box).size(), 9u);
}

TEST_F(TextBoxTest, WaitsStopAndAutoClose)
{
    TextBox timed = Box("ab\\.cd", true);
    EXPECT_EQ(Joined(Draw(timed)), "ab");
    EXPECT_EQ(timed.waitFrames, 16);
    timed.waitFrames = 0; // the owner counted the wait down
    EXPECT_EQ(Joined(Draw(timed)), "abcd");
    EXPECT_EQ(timed.waitFrames, 0) << "a passed wait is not armed again";

    TextBox input = Box("ab\\!cd", true);
    EXPECT_EQ(Joined(Draw(input)), "ab");
    EXPECT_TRUE(input.stopped);
    input.stopped = false; // a button press
    EXPECT_EQ(Joined(Draw(input)), "abcd");
    EXPECT_FALSE(input.stopped) << "passing the marker again does not halt again";

    TextBox choice = Box("ab\\!cd", true);
    choice.choiceLayout = true;
    EXPECT_EQ(Joined(Draw(choice)), "abcd");
    EXPECT_FALSE(choice.stopped);

    TextBox close = Box("ab\\^", true);
    Draw(close);
    EXPECT_TRUE(close.autoClose);
}

TEST_F(TextBoxTest, AlignmentUsesTheMeasuredWidths)
{
    // Lines of 4, 2 and 1 one-byte characters at 20 px: 40, 20 and 10 wide.
    TextBox box = Marked("abcd\n" + MakeCodeMarker(124, 0) + "ef\n" + MakeCodeMarker(125, 0) + "g");
    EXPECT_EQ(box.maxRawLineWidth, 40);
    const auto draws = Draw(box);
    ASSERT_EQ(draws.size(), 7u);
    EXPECT_EQ(draws[4].x, 10.0) << "centred: half the free width";
    EXPECT_EQ(draws[5].x, 20.0);
    EXPECT_EQ(draws[6].x, 30.0) << "right: all the free width";
    int32_t w = 0;
    int32_t h = 0;
    box.Measure(w, h);
    EXPECT_EQ(w, 40);
}

TEST_F(TextBoxTest, LineEndsAndGaps)
{
    // Font 20 at zoom 1, line spacing 4, tile size setting 32: each line
    // is 20 high plus a gap of 4.
    TextBox box = Box("a\nb\nc");
    EXPECT_EQ(box.lineTops, (std::vector<int32_t>{0, 24, 48}));
    EXPECT_EQ(box.lineHeights, (std::vector<int32_t>{20, 20, 20}));

    // A set line gap, and a set line height.
    TextBox gap = Box("\\space[10]a\nb");
    EXPECT_EQ(gap.lineTops[1], 30);
    TextBox height = Box("a\\m[30]\nb");
    EXPECT_EQ(height.lineTops[1], 34);

    BasicGameData.TileSizeSetting() = 16; // the gap scales with the tile size
    TextBox small = Box("a\nb");
    EXPECT_EQ(small.lineTops[1], 22);

    // Choice layout: an empty line adds no height, and the line table
    // holds one entry per choice.
    BasicGameData.TileSizeSetting() = 32;
    Display.ChoiceCount = 3;
    TextBox choice;
    choice.choiceLayout = true;
    choice.revealAll = true;
    choice.sourceText = Expand("a\n\nb");
    choice.Render(false, 0.0, 1.0, 1.0);
    EXPECT_EQ(choice.lineHeights.size(), 3u);
    const auto draws = Draw(choice);
    ASSERT_EQ(draws.size(), 2u);
    // "a" 20 high plus choice spacing 8; the empty line nothing.
    EXPECT_EQ(draws[1].y, 28.0);
}

TEST_F(TextBoxTest, ColoursOutlineAndShadow)
{
    SystemState.textOption = 2;
    TextBox box = Box("\\c[2]\\cE[3]\\sh+a\\c[300]b\\sh-c");
    const auto draws = Draw(box);
    ASSERT_EQ(draws.size(), 5u);
    // The shadow first, 2 px down and right, in the shadow colour (unset:
    // black), then the glyph in colour 2 with outline colour 3.
    EXPECT_EQ(draws[0].x, 2.0);
    EXPECT_EQ(draws[0].colour, platform::MakeColour(0, 0, 0));
    EXPECT_EQ(draws[1].x, 0.0);
    EXPECT_EQ(draws[1].colour, Colour(2));
    EXPECT_EQ(draws[1].edgeColour, Colour(3));
    // A colour past the table takes its last row.
    EXPECT_EQ(draws[3].colour, Colour(13));
    EXPECT_EQ(draws[4].text, "c");
    EXPECT_EQ(draws[4].colour, Colour(13));
}

TEST_F(TextBoxTest, ColourItemsAreClampedPerChannel)
{
    ASSERT_TRUE(SystemDatabase.SetNumber(12, 1, 0, 300));
    ASSERT_TRUE(SystemDatabase.SetNumber(12, 1, 1, -5));
    ASSERT_TRUE(SystemDatabase.SetNumber(12, 1, 2, 7));
    TextBox box = Box("a");
    EXPECT_EQ(box.GetColor(1), platform::MakeColour(255, 0, 7));
    EXPECT_EQ(box.GetColor(-1), platform::MakeColour(0, 0, 0));
    EXPECT_EQ(box.GetColor(14), platform::MakeColour(0, 0, 0));
}

TEST_F(TextBoxTest, RubyReadingOverItsBase)
{
    SystemState.lineSpacing = 10; // the ruby size
    TextBox box = Box("\\r[漢字,かんじ]");
    const auto draws = Draw(box);
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].text, "漢");
    EXPECT_EQ(draws[1].text, "字");
    EXPECT_EQ(draws[1].x, 20.0);
    // Three cells over the 40 px base, each reading 10 px wide in a cell
    // of 13: centred at 1, 14, 27; drawn 10 px above the line.
    for (int k = 0; k < 3; ++k) {
        const TextDraw& d = draws[static_cast<size_t>(2 + k)];
        EXPECT_EQ(d.colour, Colour(13));
        EXPECT_EQ(font_->SizeOf(d.handle), 10);
        EXPECT_EQ(d.x, 1.0 + 13 * k);
        EXPECT_EQ(d.y, -10.0);
    }

    // A reading wider than its base is drawn whole, centred.
    TextBox wide = Box("\\r[a,かんじ]");
    const auto wideDraws = Draw(wide);
    ASSERT_EQ(wideDraws.size(), 2u);
    EXPECT_EQ(wideDraws[1].text, "かんじ");
    EXPECT_EQ(wideDraws[1].x, 5.0 - 15.0);
}

TEST_F(TextBoxTest, RubyProgressBeforeAndFrom230)
{
    // From 230 the base characters and the comma cost their bytes, the
    // reading nothing; the group is cut at the first base character not
    // yet revealed.
    TextBox box = Box("\\r[漢字,かんじ]c", false);
    EXPECT_EQ(DrawnAt(box, 0), 0u);
    EXPECT_EQ(DrawnAt(box, 1), 1u);
    EXPECT_EQ(DrawnAt(box, 3), 1u);
    EXPECT_EQ(DrawnAt(box, 4), 2u + 3u) << "both base characters and the reading";
    EXPECT_EQ(DrawnAt(box, 5), 6u);

    // Below 230 the group shows whole once reached and raises the progress
    // to its end less the base.
    BasicGameData.DataVersion() = 229;
    TextBox old = Box("\\r[漢字,かんじ]c", false);
    EXPECT_EQ(DrawnAt(old, 0), 0u);
    EXPECT_EQ(DrawnAt(old, 1), 5u);
    EXPECT_DOUBLE_EQ(old.progress, 13.0);
}

TEST_F(TextBoxTest, IconSizeAndSharpPictureSampling)
{
    Icons.iconHandles = {0, 0, 0, 0, 0, 77};
    Icons.iconWidths.assign(ICON_COUNT, 0);
    Icons.iconHeights.assign(ICON_COUNT, 0);
    Icons.iconWidths[5] = 16;
    Icons.iconHeights[5] = 12;
    TextBox box = Box("\\isize[200]\\i[5]a");
    const auto draws = Draw(box);
    ASSERT_EQ(font_->images.size(), 1u);
    const auto& icon = font_->images[0];
    EXPECT_EQ(icon.image, 77);
    EXPECT_EQ(icon.x2 - icon.x1, 32);
    EXPECT_EQ(icon.y2 - icon.y1, 24);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].x, 32.0) << "the character follows the scaled icon";
    EXPECT_EQ(box.lineHeights[0], 24);

    // A sharp icon draws with nearest sampling, then puts the picture's or
    // the global setting back.
    for (int nearest : {0, 1}) {
        SmoothScaling = 1;
        TextBox sharp = Box("\\iS[5]");
        sharp.nearestSampling = nearest;
        font_->images.clear();
        Draw(sharp);
        ASSERT_EQ(font_->images.size(), 3u);
        EXPECT_EQ(font_->images[0].kind, "filter");
        EXPECT_EQ(font_->images[0].mode, 0);
        EXPECT_EQ(font_->images[2].mode, nearest == 1 ? 0 : 1);
    }

    // Numbers outside the table draw nothing.
    TextBox missing = Box("\\i[9]\\i[99999]a");
    font_->images.clear();
    EXPECT_EQ(Draw(missing).size(), 1u);
    EXPECT_TRUE(font_->images.empty());
}

TEST_F(TextBoxTest, RotationScalesAndCulling)
{
    TextBox box = Box("ab");
    box.originX = 100;
    box.originY = 100;
    const double angle = std::acos(0.0); // pi / 2
    const auto draws = Draw(box, angle, 2.0, 0.5);
    ASSERT_EQ(draws.size(), 2u);
    // "b": dx = 10 x 2, dy = 0: x = 100 + cos a dx - sin a dy, y = 100 + sin a dx.
    EXPECT_EQ(draws[1].kind, "rotated");
    EXPECT_EQ(draws[1].x, 100.0);
    EXPECT_EQ(draws[1].y, 120.0);
    EXPECT_EQ(draws[1].scaleX, 2.0);
    EXPECT_EQ(draws[1].scaleY, 0.5);
    EXPECT_DOUBLE_EQ(draws[1].angle, angle);

    // Below 230 the angle is not used.
    BasicGameData.DataVersion() = 229;
    TextBox flat = Box("ab");
    EXPECT_EQ(Draw(flat, angle, 2.0, 0.5)[0].kind, "scaled");

    // Off screen characters are not drawn but still advance.
    BasicGameData.DataVersion() = 230;
    TextBox culled = Box("abc");
    culled.originX = 625;
    const auto shown = Draw(culled);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].x, 635.0);
    culled.originX = -15;
    const auto left = Draw(culled);
    EXPECT_EQ(Joined(left), "abc") << "within two tiles left of the screen still drawn";
    culled.originX = -200;
    EXPECT_TRUE(Draw(culled).empty());
}

TEST_F(TextBoxTest, ZoomAndDoubleSizeText)
{
    DrawScreenZoom = 2;
    TextBox box = Box("a\\ax[100]b");
    const auto draws = Draw(box);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(font_->SizeOf(draws[0].handle), 40) << "fonts at twice the game size";
    // Position markers count window pixels: 100 is 50 game pixels.
    EXPECT_EQ(draws[1].x, 100.0);
    EXPECT_EQ(box.lineWidths[0], 60);

    DrawScreenZoom = 1;
    TextScale = 200;
    TextBox twice = Box("ab");
    const auto big = Draw(twice);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].kind, "scaled");
    EXPECT_EQ(big[0].scaleX, 2.0);
    EXPECT_EQ(font_->SizeOf(big[0].handle), 10) << "made at half size, drawn doubled";
    EXPECT_EQ(big[1].x, 10.0);
}

TEST_F(TextBoxTest, BadTextDrawsWhatItCanWithoutReportFlood)
{
    const std::string markerWithCommaDigit = "\\r[a" + MakeCodeMarker(101, 30) + "b,x]";
    const std::vector<std::string> texts = {
        "\\r[ab,cd",          "\\r[漢字,]",  "\\r[a\\c[30]b,x]", "\\img[x", "\\img[/etc/hostname]", "\\img[../x.png]",
        "\xE3\x81",           "a\x01\x02\x08z", "a\x01\x05\x2A\x10\x10\x10z", "\x01", "\x01\x00",
        std::string("a\x01\xFF\x03", 4),
    };
    for (int32_t rubySize : {0, 100000}) {
        SystemState.lineSpacing = rubySize;
        for (const std::string& raw : texts) {
            TextBox box;
            box.revealAll = true;
            box.sourceText = raw.find('\\') != std::string::npos ? Expand(raw) : raw;
            LastErrorText.clear();
            // A draw pass before any measure pass.
            for (int frame = 0; frame < 3; ++frame) box.Render(true, 0.0, 1.0, 1.0);
            box.Render(false, 0.0, 1.0, 1.0);
            EXPECT_TRUE(LastErrorText.empty()) << raw << ": " << LastErrorText;
        }
    }
    // A ',' digit inside the base does not split it.
    SystemState.lineSpacing = 10;
    TextBox comma;
    comma.revealAll = true;
    comma.sourceText = std::string("\x01\x02\x09", 3) + "a" + MakeCodeMarker(101, 30 * 64 + ',' - 14) + "b,x]";
    const auto draws = Draw(comma);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].text, "b");
    EXPECT_EQ(draws[2].text, "x");

    // Ruby size 100000 draws at the largest font size, 0 not at all.
    SystemState.lineSpacing = 100000;
    TextBox huge = Box("\\r[ab,x]");
    const auto hugeDraws = Draw(huge);
    ASSERT_EQ(hugeDraws.size(), 3u);
    EXPECT_EQ(font_->SizeOf(hugeDraws[2].handle), 128);
    SystemState.lineSpacing = 0;
    TextBox none = Box("\\r[ab,x]");
    EXPECT_EQ(Draw(none).size(), 2u);

    // A cut UTF-8 character is drawn as the bytes left.
    TextBox cut;
    cut.revealAll = true;
    cut.sourceText = "a\xE3\x81";
    const auto cutDraws = Draw(cut);
    ASSERT_EQ(cutDraws.size(), 2u);
    EXPECT_EQ(cutDraws[1].text, "\xE3\x81");

    // Unknown marker codes draw nothing and take no progress.
    TextBox unknown;
    unknown.sourceText = std::string("a\x01\x02\x08z\x01\x02\x2Az", 9);
    unknown.Render(false, 0.0, 1.0, 1.0);
    EXPECT_EQ(Joined(Draw(unknown)), "");
    unknown.progress = 3;
    EXPECT_EQ(Joined(Draw(unknown)), "azz");
}

TEST_F(TextBoxTest, FailedDrawsReportOncePerLayout)
{
    font_->drawResult = -1;
    TextBox box = Box("abc");
    for (int frame = 0; frame < 5; ++frame) Draw(box);
    EXPECT_NE(LastErrorText.find("Can't Draw Message."), std::string::npos);
    LastErrorText.clear();
    Draw(box);
    EXPECT_TRUE(LastErrorText.empty());
    box.sourceText = Expand("abd");
    Draw(box);
    EXPECT_NE(LastErrorText.find("Can't Draw Message."), std::string::npos);
}

TEST_F(TextBoxTest, LargeHandlesDroppedFromTheCacheAreDeleted)
{
    SystemState.defaultFontSize = 100;
    TextBox box = Box("a");
    const auto draws = Draw(box);
    ASSERT_EQ(draws.size(), 1u);
    const int big = draws[0].handle;
    EXPECT_EQ(font_->SizeOf(big), 100);
    box.coloursStale = true;
    Draw(box);
    EXPECT_NE(std::find(font_->deleted.begin(), font_->deleted.end(), big), font_->deleted.end());
}

// The kit's default font as each owner of a text box leaves it.
class DefaultFontKit : public RecordingFont {
public:
    void SetDefaultFontRenderType(int type) override { renderType = type; }
    void SetDefaultFontThickness(int value) override { thickness = value; }
    int renderType = -1;
    int thickness = -1;
};

TEST(TextBoxDefaults, EveryOwnerOfATextBoxSetsTheDefaultFont)
{
    struct Owner {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Owner> owners = {
        {"a text box", [] { TextBox box; }},
        {"the message window", [] { MessageWindow window; }},
        {"the choice window", [] { ChoiceWindow window; }},
        {"a picture", [] { Game_ScreenPicture picture; }},
    };
    for (const Owner& owner : owners) {
        DefaultFontKit kit;
        // As the text-input field leaves it for a game of plain fonts.
        kit.SetDefaultFontRenderType(0);
        kit.SetDefaultFontThickness(1);
        owner.make();
        EXPECT_EQ(kit.renderType, 0x22) << owner.name;
        EXPECT_EQ(kit.thickness, 5) << owner.name;
    }
}

} // namespace
