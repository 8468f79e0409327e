// The test-play overlays of F7 (pictures) and F9 (variables): their pages
// and columns as drawn, and their modal input loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "runtime/debug_overlays.h"
#include "runtime/game_state.h"
#include "runtime/run_game.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "tests/picture/recording_graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"
#include "tests/runtime/recording_services.h"

namespace {

// One scripted input per poll. HoldDecide sets Buttons[0] without ButtonsPressed, a held rather
// than a fresh press. Click sets both clicked and held on mouse button 0, and Right holds mouse
// button 1.
enum class Act { None, Down, Up, Decide, Click, Ctrl, Cancel, Right, HoldDecide };

// Each test starts from reset program state with test play on, a 640 x 480 screen at zoom 1 and
// scene state 1. The recording services hand onPoll each poll's number, and the recording graphics
// keep every text and rectangle drawn, in order.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so it cannot undo the settings below; TearDown resets again so no
        // global carries into the next test.
        ResetProgramState();
        // Outside test play the overlays draw nothing, as NothingOutsideTestPlay checks.
        TestPlay = 1;
        MessageLanguage = 1;
        Display.SceneState = 1;
        SetScreen(640, 480, 1);
        services.onPoll = [this](int poll) {
            // Every input field is cleared before the act is applied, so an act lasts exactly one
            // poll; holding Decide takes HoldDecide on each poll.
            Input.DirPressed = Input.Dir4 = Input.Wheel = 0;
            Input.ButtonsPressed = {};
            Input.Buttons = {};
            Input.MouseClicked = {};
            Input.MouseHeld = {};
            Input.CtrlPressed = 0;
            // Past the script the loop is closed, so no test runs on.
            const Act act = static_cast<size_t>(poll - firstPoll) < script.size()
                                ? script[static_cast<size_t>(poll - firstPoll)]
                                : Act::None;
            // Once the script is used up the window reports closed, which ends the overlay's loop;
            // an empty script closes it at the first poll.
            if (static_cast<size_t>(poll - firstPoll) >= script.size()) services.closed = true;
            switch (act) {
            case Act::Down: Input.DirPressed = 2; break;
            case Act::Up: Input.DirPressed = 8; break;
            case Act::Decide: Input.ButtonsPressed[0] = Input.Buttons[0] = 1; break;
            case Act::HoldDecide: Input.Buttons[0] = 1; break;
            case Act::Click: Input.MouseClicked[0] = Input.MouseHeld[0] = 1; break;
            case Act::Ctrl: Input.CtrlPressed = 1; break;
            case Act::Cancel: Input.Buttons[1] = 1; break;
            case Act::Right: Input.MouseHeld[1] = 1; break;
            case Act::None: break;
            }
        };
    }
    void TearDown() override { ResetProgramState(); }

    static void SetScreen(int width, int height, int zoom)
    {
        DrawScreenWidth = width;
        DrawScreenHeight = height;
        DrawScreenZoom = zoom;
    }
    // The acts of the next polls, one a poll.
    void Script(std::vector<Act> acts)
    {
        // The first act belongs to the next poll after the services' current count, and closed is
        // cleared so the last script's end does not close the new loop at once.
        script = std::move(acts);
        firstPoll = services.pollCount;
        services.closed = false;
    }
    // Texts come back in drawing order, so front() is the first drawing and a second match comes
    // from a later screen.
    std::vector<RecordingPictureGraphics::DrawnText> TextsStartingWith(const std::string& prefix) const
    {
        std::vector<RecordingPictureGraphics::DrawnText> out;
        for (const auto& t : graphics.texts)
            if (t.text.starts_with(prefix)) out.push_back(t);
        return out;
    }
    std::vector<std::string> Footers() const
    {
        std::vector<std::string> out;
        // Each page ends in one footer that starts with four stars and two spaces, so this lists
        // the pages shown, in order.
        for (const auto& t : TextsStartingWith("****  ")) out.push_back(t.text);
        return out;
    }
    int Presents() const
    {
        int n = 0;
        for (const auto& c : services.calls) n += c == "present" ? 1 : 0;
        return n;
    }

    RecordingServices services;
    RecordingPictureGraphics graphics;
    std::vector<Act> script;
    int firstPoll = 0;
};

// ---- F7 ----

class PictureOverlayTest : public OverlayTest {
protected:
    static void AddPictures(int count)
    {
        // Ids run from 1 to count, each with its own file name; all other fields keep their
        // defaults.
        for (int i = 1; i <= count; ++i) {
            Game_ScreenPicture p;
            p.id = i;
            p.fileName = "pic" + std::to_string(i) + ".png";
            Pictures.pictures.push_back(p);
        }
    }
};

TEST_F(PictureOverlayTest, PagesOfTenWithTheirFootersAndTheLastPageKept)
{
    AddPictures(25);
    // Three Downs walk pages one, two and three. The third Down meets the last page, which stays
    // without being drawn again, so there are three footers and three presents. Ctrl then closes
    // with page index 2 kept.
    Script({Act::Down, Act::Down, Act::Down, Act::Ctrl});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  10 / 25 ****", "****  20 / 25 ****", "****  25 / 25 ****"}));
    // A page draws entries while the next would start above H - 28: the
    // eleventh of a page is the first of the next.
    EXPECT_EQ(TextsStartingWith("*ID: ").size(), 27u);
    const auto eleventh = TextsStartingWith("*ID: 11 ");
    ASSERT_EQ(eleventh.size(), 2u);
    // Entries stand 40 pixels apart from y 20, so the eleventh of page one lands at 20 + 10 × 40 =
    // 420 and leads page two at 20.
    EXPECT_EQ(eleventh[0].y, 420);
    EXPECT_EQ(eleventh[1].y, 20);
    EXPECT_EQ(Presents(), 3);
    // Ctrl keeps the page for the next opening.
    EXPECT_EQ(PictureOverlayPage, 2);
    EXPECT_EQ(Display.SceneState, 1);

    graphics.texts.clear();
    // The second opening starts on the kept last page, and Up goes back one page before Cancel
    // closes.
    Script({Act::Up, Act::Cancel});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  25 / 25 ****", "****  20 / 25 ****"}));
    EXPECT_EQ(PictureOverlayPage, 1);
}

TEST_F(PictureOverlayTest, DecideOnTheLastPageClosesAndTheNextOpeningStartsOnTheFirst)
{
    AddPictures(25);
    PictureOverlayPage = 7;  // beyond the last page: the last is shown
    // The first poll does nothing. The Click, on the last page, closes the overlay and resets the
    // page to 0, so the next opening starts on the first page.
    Script({Act::None, Act::Click});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  25 / 25 ****"}));
    EXPECT_EQ(PictureOverlayPage, 0);

    graphics.texts.clear();
    Script({Act::Right});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  10 / 25 ****"}));
}

TEST_F(PictureOverlayTest, NoPicturesShowTheTitleAndAnEmptyFooter)
{
    // With no pictures the title and a 0 / 0 footer still draw, and Decide closes.
    Script({Act::Decide});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  0 / 0 ****"}));
    EXPECT_EQ(TextsStartingWith("*Picture").size(), 1u);
    EXPECT_EQ(PictureOverlayPage, 0);
}

TEST_F(PictureOverlayTest, SmallTilesAtZoomOneUseNinePixelLines)
{
    AddPictures(25);
    TileSize = 16;
    Script({Act::Ctrl});
    DrawPictureDebugOverlay();
    // E = (480 - 18 - 28) / 36 = 12.
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  12 / 25 ****"}));
    // The first entry stands two lines down at 18 = 2 × 9 and its Opacity line one line lower at
    // 27; four 9-pixel lines make the 36-pixel entry.
    EXPECT_EQ(TextsStartingWith("*ID: 1 ").front().y, 18);
    EXPECT_EQ(TextsStartingWith("  Opacity").front().y, 27);

    // A doubled 320 x 240 game keeps ten-pixel lines.
    graphics.texts.clear();
    DrawScreenZoom = 2;
    Script({Act::Ctrl});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  10 / 25 ****"}));
}

TEST_F(PictureOverlayTest, ShiftAtOpeningListsOnlyThePicturesUnderTheMouse)
{
    AddPictures(5);
    // Indices 1 and 3, ids 2 and 4, get bounds 50 to 150 on both axes, which hold the mouse at
    // (100, 120).
    for (int i : {1, 3}) {
        Game_ScreenPicture& p = Pictures.pictures[static_cast<size_t>(i)];
        p.boundsLeft = 50;
        p.boundsRight = 150;
        p.boundsTop = 50;
        p.boundsBottom = 150;
    }
    Input.MouseX = 100;
    Input.MouseY = 120;
    Input.ShiftHeld = 1;
    Script({Act::Ctrl});
    DrawPictureDebugOverlay();
    EXPECT_EQ(Footers(), (std::vector<std::string>{"****  2 / 2 ****"}));
    EXPECT_EQ(TextsStartingWith("*ID: 2 ").size(), 1u);
    EXPECT_EQ(TextsStartingWith("*ID: 4 ").size(), 1u);
    // The overlay's own mouse test leaves the input as it was.
    EXPECT_EQ(Input.MouseX, 100);
    EXPECT_EQ(Input.MouseY, 120);
}

TEST_F(PictureOverlayTest, OneEntryShowsTheLiveValuesAndWhoShowedAndMovedIt)
{
    Game_ScreenPicture p;
    p.id = 7;
    p.x = 100;
    p.xFrom = 0;
    p.y = 50;
    p.yFrom = 50;
    p.moveDuration = 10;
    p.moveFramesLeft = 5;
    p.opacity = 255;
    p.opacityFrom = 55;
    p.anchor = 1;
    p.width = 64;
    p.height = 32;
    p.fileName = "a.png";
    // Fields of -1 are left out of the text: {3, 5, -1, 14} reads Map3 Ev5 / 14index and {-1, -1,
    // 2, 8} reads Common2 / 8index.
    p.shownBy = {3, 5, -1, 14};
    p.movedBy = {-1, -1, 2, 8};
    p.queuedCommands = {{4, 2}, {9, 2}};
    Pictures.pictures.push_back(p);
    Script({Act::Ctrl});
    DrawPictureDebugOverlay();
    ASSERT_EQ(TextsStartingWith("*ID: 7 ").size(), 1u);
    // With 5 of 10 move frames left the values are halfway: X = 0 + (100 - 0) × 5 / 10 = 50 and
    // opacity 55 + (255 - 55) × 5 / 10 = 155. Y stays 50, and anchor 1 reads [Center].
    EXPECT_EQ(TextsStartingWith("*ID: 7 ").front().text, "*ID: 7 / X:50 Y:50 [Center] Size=X:64 Y:32 / File:a.png");
    ASSERT_EQ(TextsStartingWith("  Opacity").size(), 1u);
    EXPECT_EQ(TextsStartingWith("  Opacity").front().text,
              "  Opacity:155 / Angle:0 / Zoom X100％ Y100％ /Frame:rest 5 (Delay:4)");
    ASSERT_EQ(TextsStartingWith("  Final").size(), 1u);
    EXPECT_EQ(TextsStartingWith("  Final").front().text,
              "  Final [Show] Ev [ Map3 Ev5 / 14index ] / Final [Move] Ev [ Common2 / 8index ]");
}

TEST_F(PictureOverlayTest, TheFirstPageMatchesItsGoldenFrame)
{
    // Only this test sets up real graphics and the test fonts, because it compares rendered pixels
    // with a stored golden frame.
    ASSERT_TRUE(testsupport::SetUpGraphics(640, 480));
    testsupport::UseTestFonts();
    AddPictures(25);
    for (size_t i = 0; i < Pictures.pictures.size(); ++i) {
        Game_ScreenPicture& p = Pictures.pictures[i];
        const int n = static_cast<int>(i);
        p.x = p.xFrom = 20 * n;
        p.y = p.yFrom = 15 * n;
        p.width = 64;
        p.height = 48;
        p.opacity = p.opacityFrom = 255;
        p.boundsLeft = 20 * n;
        p.boundsRight = 20 * n + 64;
        p.boundsTop = 15 * n;
        p.boundsBottom = 15 * n + 48;
        p.shownBy = {1, 2, -1, 3};
    }
    Game_ScreenPicture& corners = Pictures.pictures[3];
    corners.fourCornerMode = true;
    corners.cornerX = corners.cornerXFrom = {100, 300, 120, 280};
    corners.cornerY = corners.cornerYFrom = {100, 120, 300, 260};
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    Script({Act::Ctrl});
    DrawPictureDebugOverlay();
    const auto pixels = platform::ReadImagePixels(platform::SCREEN_TARGET);
    EXPECT_TRUE(testsupport::MatchesGolden("picture_debug_overlay", pixels, 640, 480, 8));
    // The game's font size is back.
    EXPECT_EQ(platform::GetDefaultFontSize(), SystemState.defaultFontSize);
}

TEST_F(PictureOverlayTest, AClosedWindowEndsTheSceneAtOnce)
{
    AddPictures(3);
    // A close at the first pump ends the scene with state -1 before any poll is taken.
    services.closeAtNextPump = true;
    DrawPictureDebugOverlay();
    EXPECT_EQ(Display.SceneState, -1);
    EXPECT_EQ(services.pollCount, 0);
}

TEST_F(PictureOverlayTest, NothingOutsideTestPlay)
{
    TestPlay = 0;
    Script({});
    DrawPictureDebugOverlay();
    EXPECT_TRUE(graphics.texts.empty());
}

// ---- F9 ----

class VariableOverlayTest : public OverlayTest {
protected:
    // System-database types with the given row counts (-1 leaves a type
    // out); the variable store sizes itself after them.
    static void MakeSystemDatabase(const std::vector<std::pair<int, int>>& typeRows)
    {
        // All 30 types start with no rows, so a type missing from typeRows has none; each given
        // type gets its rows and the names n0, n1 and so on.
        SystemDatabase.typeData.assign(30, DatabaseTypeData());
        SystemDatabase.typeDefs.assign(30, DatabaseTypeDef());
        for (auto& t : SystemDatabase.typeData) t.rows.clear();
        for (const auto& [type, rows] : typeRows) {
            auto& data = SystemDatabase.typeData[static_cast<size_t>(type)];
            data.rows.assign(static_cast<size_t>(rows), DatabaseRow());
            auto& def = SystemDatabase.typeDefs[static_cast<size_t>(type)];
            def.dataNames.assign(static_cast<size_t>(rows), std::string());
            for (int j = 0; j < rows; ++j) def.dataNames[static_cast<size_t>(j)] = "n" + std::to_string(j);
        }
        // The session reset sizes the variable store from these types, and the scene state is set
        // after it.
        ResetGameState(ResetScope::Session);
        Display.SceneState = 1;
    }
    std::vector<Act> Decides(int n) { return std::vector<Act>(static_cast<size_t>(n), Act::Decide); }
};

TEST_F(VariableOverlayTest, TwoColumnsAScreenAndAFreshColumnOfFortySixRows)
{
    // 100 rows of type 14 give V0-00 to V0-99. Column one holds the header at y 10 and rows 0 to
    // 43 from y 20 in steps of ten (20 + 43 × 10 = 450). Column two, at x 320, holds the 46 rows
    // 44 to 89 from y 0. The second screen takes rows 90 to 99 from y 0.
    MakeSystemDatabase({{14, 100}});
    Script(Decides(2));
    DrawVariableDebugOverlay(true);
    auto at = [&](const std::string& prefix) {
        const auto found = TextsStartingWith(prefix);
        return found.empty() ? std::pair{-1, -1} : std::pair{found.front().x, found.front().y};
    };
    EXPECT_EQ(at("* Normal Value"), (std::pair{0, 10}));
    EXPECT_EQ(at("* V0-00:"), (std::pair{0, 20}));
    EXPECT_EQ(at("* V0-43:"), (std::pair{0, 450}));
    EXPECT_EQ(at("* V0-44:"), (std::pair{320, 0}));
    EXPECT_EQ(at("* V0-89:"), (std::pair{320, 450}));
    EXPECT_EQ(at("* V0-90:"), (std::pair{0, 0}));
    EXPECT_EQ(at("* V0-99:"), (std::pair{0, 90}));
    EXPECT_EQ(Presents(), 2);
    EXPECT_EQ(VariableOverlayOffset, 0);
}

TEST_F(VariableOverlayTest, OnlyDecideOrAClickGoesOn)
{
    MakeSystemDatabase({{14, 100}});
    // Cancel, Ctrl, the right button, nothing and Up leave the screen up. Decide moves to the
    // second screen and the Click ends it, after all seven polls, with two presents.
    Script({Act::Cancel, Act::Ctrl, Act::Right, Act::None, Act::Decide, Act::Up, Act::Click});
    DrawVariableDebugOverlay(true);
    EXPECT_EQ(services.pollCount, 7);
    EXPECT_EQ(Presents(), 2);
    EXPECT_EQ(Display.SceneState, 1);
}

TEST_F(VariableOverlayTest, AHeldDecideGoesOnAfterThirtyPolls)
{
    MakeSystemDatabase({{14, 100}});
    // Thirty held polls pass before poll 31 goes on to the second screen; the kept count lets poll
    // 32 end it at once.
    std::vector<Act> acts(31, Act::HoldDecide);
    acts.push_back(Act::HoldDecide);  // the count is kept: the next screen goes on at once
    Script(acts);
    DrawVariableDebugOverlay(true);
    EXPECT_EQ(services.pollCount, 32);
    EXPECT_EQ(Presents(), 2);
}

TEST_F(VariableOverlayTest, LongStringsAreCutAtAWholeCharacter)
{
    MakeSystemDatabase({{4, 1}});
    std::string text;
    // Each あ is three UTF-8 bytes, so the 40-byte string shows cut to ten of them, 30 bytes, with
    // no partial character. String variable 3000000 shows as S00 with the name n0 from type 4, row
    // 0.
    for (int i = 0; i < 13; ++i) text += "あ";
    text += "a";  // 40 bytes
    Variables.SetStringVariable(3000000, nullptr, text);
    Script(Decides(1));
    DrawVariableDebugOverlay(true);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "あ";
    ASSERT_EQ(TextsStartingWith("* S00:").size(), 1u);
    EXPECT_EQ(TextsStartingWith("* S00:").front().text, "* S00:" + ten + "(n0)");
}

TEST_F(VariableOverlayTest, TheProgressBarCountsAMissingTypeAsMinusOne)
{
    // Nine spare sets of one row, the last (type 23) missing: T = 10 + 8 - 1 - 3.
    std::vector<std::pair<int, int>> types{{14, 10}};
    for (int t = 15; t <= 22; ++t) types.push_back({t, 1});
    MakeSystemDatabase(types);
    Script(Decides(1));
    DrawVariableDebugOverlay(true);
    // Types 14 to 22 give 10 + 8 × 1 = 18 rows, so the bar runs from x 5 to 5 + 630 × 18 / 14 = 5
    // + 810 = 815.
    const int rows = 18;
    const int total = rows - 1 - 3;
    const uint32_t bar = platform::MakeColour(125, 125, 255);
    std::vector<RecordingPictureGraphics::DrawnRectangle> bars;
    for (const auto& r : graphics.rectangles)
        if (r.colour == bar) bars.push_back(r);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x1, 5);
    EXPECT_EQ(bars[0].x2, 5 + 630 * rows / total);
}

TEST_F(VariableOverlayTest, AnEmptySystemDatabaseDrawsTheOutlineOnly)
{
    // With no types there is no bar rectangle, one screen, and only the four header texts.
    MakeSystemDatabase({});
    Script(Decides(1));
    DrawVariableDebugOverlay(true);
    for (const auto& r : graphics.rectangles) EXPECT_NE(r.colour, platform::MakeColour(125, 125, 255));
    EXPECT_EQ(Presents(), 1);
    EXPECT_EQ(TextsStartingWith("* ").size(), 4u);  // the four headers
}

TEST_F(VariableOverlayTest, AWideListRunsASecondTimeShiftedLeft)
{
    SetScreen(1280, 720, 1);
    MakeSystemDatabase({{14, 220}});
    Script(Decides(2));
    DrawVariableDebugOverlay(true);
    // 68 + 70 + 70 rows fill three columns; the rest and the headers stand
    // in the fourth, at x 960.
    const auto last = TextsStartingWith("* V0-219:");
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].x, 960);
    // The second run is shifted left by VariableOverlayOffset, min(960 + 6 × 32 × 1, 1280) = 1152,
    // so the fourth column's x 960 lands at -192.
    EXPECT_EQ(last[1].x, 960 - 1152);
    EXPECT_EQ(VariableOverlayOffset, std::min(960 + 6 * 32 * 1, 1280));
    const auto first = TextsStartingWith("Ev-1 CommonEv-1");
    ASSERT_EQ(first.size(), 2u);
    // The first row, drawn at the left edge in the first run, stands at -1152 in the second.
    EXPECT_EQ(first[1].x, -1152);
    EXPECT_EQ(Presents(), 2);
}

TEST_F(VariableOverlayTest, AClosedWindowEndsTheSceneAtOnce)
{
    MakeSystemDatabase({{14, 200}});
    // As with F7, a close at the first pump ends the scene before any poll.
    services.closeAtNextPump = true;
    DrawVariableDebugOverlay(true);
    EXPECT_EQ(Display.SceneState, -1);
    EXPECT_EQ(services.pollCount, 0);
}

} // namespace
