// The picture commands frame by frame: shows, four-corner and string
// shows, moves, erases, delayed commands and the per-frame update, run as
// frame tables at FrameStep 1 and 2, and the values scripts read.
#include "picture/game_screen_picture.h"
#include "picture/picture_range.h"
#include "tests/picture/frame_table.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "platform/log.h"

namespace {

using frame_table::Present;
using frame_table::Row;
using frame_table::Value;

// Packs 100 into each channel as red * 65536 + green * 256 + blue; EraseColourTargets shows that a
// channel of 100 gives a tint of 0, so this colour leaves a picture untinted.
constexpr int32_t NEUTRAL = 0x646464;

// Fixture that writes a.png (64 x 32), b.png (40 x 20) and grid.png (64 x 64) into the data
// folder; the expected widths, centres and clipped cuts below come from these sizes.
class PictureCommands : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        WriteImage("a.png", 64, 32);
        WriteImage("b.png", 40, 20);
        WriteImage("grid.png", 64, 64);
    }

    // Shows `name` on picture `id` at once (or over `duration`), opacity 255.
    static void ShowImage(int32_t id, const std::string& name, int32_t x, int32_t y, int32_t duration = 0,
                          int32_t anchor = 0, int32_t across = 1, int32_t down = 1, int32_t delay = 0)
    {
        // Passes the same id as first and last of the range, pattern 1, a flag word of 0, zoom 100
        // both ways and colour NEUTRAL, neither relative nor sized.
        ShowPictureRange(id, id, name, across, down, x, y, 1, 255, 0, duration, 100, 100, 0, anchor, NEUTRAL, delay,
                         false, false);
    }

    // Returns the first record with that id, so the earlier one when ids repeat; an unknown id
    // records a test failure and hands back a shared static record whose changes persist between
    // such calls.
    static Game_ScreenPicture& Picture(int32_t id)
    {
        for (Game_ScreenPicture& p : Pictures.pictures)
            if (p.id == id) return p;
        ADD_FAILURE() << "no picture " << id;
        static Game_ScreenPicture none;
        return none;
    }

    // The frame of the first update after a command in frame 0 that takes
    // `frames` frames of the game's own rate.
    static int After(int frames) { return (frames + FrameStep - 1) / FrameStep; }
};

// ---- Delayed commands and the update ----

TEST_F(PictureCommands, DelayedShowFiresAfterItsDelayAtBothFrameSteps)
{
    for (int step : {1, 2}) {
        // Clear(true) drops every record so each frame step starts from an empty list.
        Pictures.Clear(true);
        FrameStep = step;
        // Queued in frame 0 with delay 3: fires in the update of frame 3 at
        // step 1 and of frame 2 at step 2.
        const int fires = step == 1 ? 3 : 2;
        // Each row gives a frame, an optional action run in it, and the values picture 7 must have
        // then; Present() 1 means a record exists.
        std::vector<Row> rows = {
            {0, [] { ShowImage(7, "a.png", 10, 20, 0, 0, 1, 1, 3); },
             {{Present(), 1}, {FRAME_TABLE_FIELD(notShown), 1}, {FRAME_TABLE_FIELD(queuedCommands.size()), 1}}},
            {fires - 1, nullptr, {{FRAME_TABLE_FIELD(notShown), 1}}},
            {fires, nullptr, {{FRAME_TABLE_FIELD(notShown), 0}, {FRAME_TABLE_FIELD(queuedCommands.size()), 0},
                              {FRAME_TABLE_FIELD(x), 10}, {FRAME_TABLE_FIELD(width), 64}}},
        };
        frame_table::Run("step " + std::to_string(step), 7, rows);
    }
}

TEST_F(PictureCommands, QueuedCommandsCarryTheirOperandsInTheirLayout)
{
    // A default record outside Pictures, so only its own queue is checked.
    Game_ScreenPicture p;
    // Each command gets a nonzero delay, 1 to 6, passed just after the colour or as an erase's
    // second operand, so all six are queued instead of run.
    p.Show(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, NEUTRAL, 1, true, SHOW_MODE_IMAGE, "a.png");
    p.ShowString(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, NEUTRAL, 2, false, "text");
    p.Move(1, 2, 3, 4, 5, 6, 7, 8, 9, NEUTRAL, 3, true);
    p.EraseWithFade(10, 4, NEUTRAL);
    p.ShowFourCorner(1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 1, 255, 0, 10, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, 0, NEUTRAL, 5,
                     false, SHOW_MODE_FOUR_CORNER, "b.png");
    p.MoveFourCorner(1, 2, 3, 4, 5, 6, 7, 8, 1, 255, 0, 10, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, NEUTRAL, 6, false);
    ASSERT_EQ(p.queuedCommands.size(), 6u);
    // Each queued entry has a fixed length per command kind and starts with its delay, then its
    // type constant.
    const std::vector<size_t> lengths = {16, 14, 13, 4, 22, 19};
    const std::vector<int32_t> types = {PICTURE_QUEUE_SHOW, PICTURE_QUEUE_SHOW_STRING, PICTURE_QUEUE_MOVE,
                                        PICTURE_QUEUE_ERASE, PICTURE_QUEUE_SHOW_FOUR_CORNER,
                                        PICTURE_QUEUE_MOVE_FOUR_CORNER};
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(p.queuedCommands[i].size(), lengths[i]) << i;
        EXPECT_EQ(p.queuedCommands[i][0], static_cast<int32_t>(i) + 1) << i;
        EXPECT_EQ(p.queuedCommands[i][1], types[i]) << i;
    }
    // The show's last operand is its relative flag, passed as true.
    EXPECT_EQ(p.queuedCommands[0].back(), 1);  // relative
    // Texts run parallel to the entries, empty for the kinds that carry no name.
    EXPECT_EQ(p.queuedCommandTexts, (std::vector<std::string>{"a.png", "text", "", "", "b.png", ""}));
    // Nothing else changed.
    EXPECT_TRUE(p.notShown);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.moveFramesLeft, 0);
}

TEST_F(PictureCommands, ShowAndMoveQueuedAlikeFireInOrderInOneUpdate)
{
    // Picture 1 is shown at once so the queued commands act on an existing record.
    ShowImage(1, "a.png", 0, 0);
    Game_ScreenPicture& p = Picture(1);
    // The show and the relative move both carry delay 2: neither fires in the first two updates,
    // both fire in the third, in queue order.
    p.Show(1, 1, 50, 60, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 2, false, SHOW_MODE_IMAGE, "b.png");
    p.Move(5, 6, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 0, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, KEEP_COLOR_BIT, 2, true);
    UpdatePictures();
    UpdatePictures();
    EXPECT_EQ(Picture(1).queuedCommands.size(), 2u);
    UpdatePictures();
    // The show came first, then the relative move from its position.
    EXPECT_TRUE(Picture(1).queuedCommands.empty());
    EXPECT_EQ(Picture(1).fileName, "b.png");
    // The show's 50, 60 plus the move's 5, 6.
    EXPECT_EQ(Picture(1).x, 55.0);
    EXPECT_EQ(Picture(1).y, 66.0);
}

TEST_F(PictureCommands, ErasedPicturesLeaveTheListUnlessACommandWaits)
{
    ShowImage(1, "a.png", 0, 0);
    ShowImage(2, "a.png", 0, 0);
    // Both are erased with no fade; picture 2 then gets a show with delay 2.
    Picture(1).EraseWithFade(0, 0, KEEP_COLOR_BIT);
    Picture(2).EraseWithFade(0, 0, KEEP_COLOR_BIT);
    ShowImage(2, "b.png", 5, 5, 0, 0, 1, 1, 2);
    std::vector<Row> rows = {
        {0, nullptr, {{Present(), 1}, {FRAME_TABLE_FIELD(erased), 1}}},
        {1, nullptr, {{FRAME_TABLE_FIELD(erased), 1}, {Value(PV_SHOWN), 0}}},
        {2, nullptr, {{FRAME_TABLE_FIELD(erased), 0}, {Value(PV_SHOWN), 1}, {FRAME_TABLE_FIELD(x), 5}}},
    };
    // Picture 2 keeps its erased record while its command waits and is shown at frame 2; picture
    // 1, with nothing waiting, is gone from the list.
    frame_table::Run("delayed show", 2, rows);
    EXPECT_EQ(frame_table::Find(1), nullptr);
}

TEST_F(PictureCommands, FadeOutErasesWhenItsFramesRunOut)
{
    for (int step : {1, 2}) {
        Pictures.Clear(true);
        FrameStep = step;
        // Frames count from 0, so frame 28 is the 29th update at step 1 and frame 13 the 14th at
        // step 2.
        const int lastShown = step == 1 ? 28 : 13;
        // Each update takes FrameStep frames off the 30: after frame 0, 30 - step are left, after
        // frame 1, 30 - 2 * step, because the second erase does not restart the count.
        std::vector<Row> rows = {
            {0, [] {
                 ShowImage(3, "a.png", 0, 0);
                 Picture(3).EraseWithFade(30, 0, NEUTRAL);
             },
             {{Value(PV_SHOWN), 1}, {FRAME_TABLE_FIELD(moveFramesLeft), 30 - step}}},
            // A second erase while fading is ignored.
            {1, [] { Picture(3).EraseWithFade(5, 0, 0); }, {{FRAME_TABLE_FIELD(moveFramesLeft), 30 - 2 * step}}},
            {lastShown, nullptr, {{Present(), 1}, {Value(PV_SHOWN), 1}}},
            // The 30th update (15th at step 2) erases it, and the same pass
            // removes it.
            {lastShown + 1, nullptr, {{Present(), 0}}},
        };
        frame_table::Run("step " + std::to_string(step), 3, rows);
    }
}

TEST_F(PictureCommands, EraseColourTargets)
{
    struct Case {
        int32_t colour;
        int32_t r, g, b;
    };
    // Each case pairs an erase colour with the tint the picture fades to: a channel of 0 gives
    // -254, 100 gives 0 and 200 gives 254, as the third case's 200, 100, 0 shows; KEEP_COLOR_BIT
    // keeps the tint 7, 8, 9.
    for (const Case& c : std::vector<Case>{{0, -254, -254, -254},
                                           {NEUTRAL, 0, 0, 0},
                                           {200 * 65536 + 100 * 256 + 0, 254, 0, -254},
                                           {KEEP_COLOR_BIT, 7, 8, 9}}) {
        Game_ScreenPicture p;
        p.colorR = 7;
        p.colorG = 8;
        p.colorB = 9;
        p.EraseWithFade(10, 0, c.colour);
        EXPECT_EQ(p.colorR, c.r) << c.colour;
        EXPECT_EQ(p.colorG, c.g) << c.colour;
        EXPECT_EQ(p.colorB, c.b) << c.colour;
        // The fade starts from the tint held at the time of the erase, and the erase sets the fade
        // flag and takes its frame count as the duration.
        EXPECT_EQ(p.colorFromR, 7);
        EXPECT_TRUE(p.fadingOut);
        EXPECT_EQ(p.moveDuration, 10);
    }
}

TEST_F(PictureCommands, EffectCountersAdvanceOncePerUpdate)
{
    Game_ScreenPicture p;
    // A large shake count with a timer of 1 and a half period of 1, so every update reaches the
    // timer's end.
    p.shakeCount = 100000;
    p.shakeTimer = 1;
    p.shakeHalfPeriod = 1;
    std::vector<int32_t> counts;
    for (int i = 0; i < 4; ++i) {
        p.Update();
        counts.push_back(p.shakeCount);
        // The timer is set back to 1 after each update; the count steps up and back, one change
        // per update.
        p.shakeTimer = 1;
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{100001, 100000, 100001, 100000}));

    struct Case {
        int32_t mode;
        std::vector<int32_t> patterns;
    };
    // Patterns 1 to 4 at five updates each; mode 0 climbs and stops at 4, mode 2 runs up to 4 and
    // back down to 1, then up again.
    for (const Case& c : std::vector<Case>{{0, {2, 3, 4, 4, 4}}, {2, {2, 3, 4, 3, 2, 1, 2}}}) {
        Game_ScreenPicture a;
        a.animFirst = 1;
        a.animLast = 4;
        a.animCurrent = 1;
        a.animMode = c.mode;
        a.animStepFrames = 5;
        a.animTimer = 5;
        std::vector<int32_t> seen;
        for (size_t step = 0; step < c.patterns.size(); ++step) {
            for (int f = 0; f < 5; ++f) a.Update();
            seen.push_back(a.animCurrent);
        }
        EXPECT_EQ(seen, c.patterns) << "mode " << c.mode;
        // Once mode 0 has stopped, the pattern rests at 4 and its step frames drop to 0.
        if (c.mode == 0) {
            EXPECT_EQ(a.pattern, 4);
            EXPECT_EQ(a.animStepFrames, 0);
        }
    }
}

TEST_F(PictureCommands, TimersAtTheirLimitsNeverOverflow)
{
    // Every counter starts at INT32_MIN or next to it, where one more decrement would overflow;
    // the queue holds an unknown type 99 and a one-element entry, with one text for the two
    // entries.
    Game_ScreenPicture p;
    p.animStepFrames = 1;
    p.animTimer = INT32_MIN;
    p.shakeCount = 5;
    p.shakeTimer = INT32_MIN;
    p.moveFramesLeft = INT32_MIN;
    p.moveDuration = 0;
    p.queuedCommands = {{INT32_MIN + 1, 99}, {5}};
    p.queuedCommandTexts = {""};
    p.Update();
    p.Update();
    // The move counter settles at -1 instead of wrapping, one queued entry remains after two
    // updates, and x still reads 0.
    EXPECT_EQ(p.moveFramesLeft, -1);
    EXPECT_EQ(p.queuedCommands.size(), 1u);
    EXPECT_EQ(p.GetValue(PV_X), 0);
}

// ---- Shows ----

TEST_F(PictureCommands, ChangingTheAnchorKeepsThePictureInPlace)
{
    ShowImage(1, "a.png", 100, 100);
    // Changing the anchor from 0 to 1 moves the start so the picture stays where it was: 100 + 64
    // / 2 = 132 and 100 + 32 / 2 = 116 for the 64 x 32 a.png.
    ShowImage(1, "a.png", 100, 100, 10, 1);
    EXPECT_EQ(Picture(1).xFrom, 132.0);
    EXPECT_EQ(Picture(1).yFrom, 116.0);
    EXPECT_EQ(Picture(1).anchor, 1);
    // A first show has nothing to keep in place.
    ShowImage(2, "a.png", 100, 100, 10, 1);
    EXPECT_EQ(Picture(2).xFrom, 100.0);
    // A new record starts at its target, fading in from opacity 0.
    EXPECT_EQ(Picture(2).opacityFrom, 0);
}

TEST_F(PictureCommands, ShowContinuesFromWhatIsOnScreen)
{
    for (int step : {1, 2}) {
        Pictures.Clear(true);
        FrameStep = step;
        ShowImage(1, "a.png", 0, 0);
        // Over 60 frames, from x 0 and zoom 100 to x 100 and zoom 200.
        ShowPictureRange(1, 1, "a.png", 1, 1, 100, 0, 1, 255, 0, 60, 200, 200, 0, 0, NEUTRAL, 0, false, false);
        // Set so the next show can be seen to keep 40 here.
        Picture(1).opacityFrom = 40;
        while (Picture(1).moveFramesLeft > 30 + step) UpdatePictures();
        // f = 30 after the show's own step: half way.
        ShowPictureRange(1, 1, "a.png", 1, 1, 0, 0, 1, 255, 0, 60, 100, 100, 0, 0, NEUTRAL, 0, false, false);
        // With 30 of 60 frames left the values on screen are midway: 100 + (0 - 100) * 30 / 60 =
        // 50 and 200 + (100 - 200) * 30 / 60 = 150.
        EXPECT_EQ(Picture(1).xFrom, 50.0) << step;
        EXPECT_EQ(Picture(1).zoomXFrom, 150.0) << step;
        EXPECT_EQ(Picture(1).opacityFrom, 40) << step;
        // The new show starts its full 60 frames, not yet reduced by an update.
        EXPECT_EQ(Picture(1).moveFramesLeft, 60);
    }
}

TEST_F(PictureCommands, NewPictureStartsAtItsTargetAndFadesIn)
{
    for (int step : {1, 2}) {
        Pictures.Clear(true);
        FrameStep = step;
        // At frame 0 the opacity has already taken one step of FrameStep frames, with integer
        // division truncating toward zero: 255 + (-255 * 29) / 30 = 9 at step 1 and 255 + (-255 *
        // 28) / 30 = 17 at step 2.
        std::vector<Row> rows = {
            {0, [] { ShowImage(4, "a.png", 30, 40, 30); },
             {{Value(PV_X), 30}, {Value(PV_OPACITY), 255 + (-255 * (30 - step)) / 30}}},
            {After(30) - 1, nullptr, {{Value(PV_OPACITY), 255}}},
        };
        frame_table::Run("step " + std::to_string(step), 4, rows);
    }
}

TEST_F(PictureCommands, RelativeAndMapLinkedShows)
{
    ShowImage(1, "a.png", 100, 0);
    // A relative show adds its x to the current one: 100 + 10.
    ShowPictureRange(1, 1, "a.png", 1, 1, 10, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, true, false);
    EXPECT_EQ(Picture(1).x, 110.0);

    GameMap.displayX = 400;
    // Flag 0x100 links picture 2 to the map: with display x 400 the record holds 150 while a
    // script reads the given 50.
    ShowPictureRange(2, 2, "a.png", 1, 1, 50, 0, 1, 255, 0x100, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    EXPECT_EQ(Picture(2).x, 150.0);
    EXPECT_TRUE(Picture(2).mapLinked);
    EXPECT_EQ(Picture(2).GetValue(PV_X), 50);
    // A relative show of 0 without the link starts from the value scripts read, 50, and clears the
    // link.
    ShowPictureRange(2, 2, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, true, false);
    EXPECT_EQ(Picture(2).x, 50.0);
    EXPECT_FALSE(Picture(2).mapLinked);
}

TEST_F(PictureCommands, ShowKeepsWhatTheKeepValuesName)
{
    // On a new record each kept field holds its starting value, zoom 100, pattern 1, opacity 0 and
    // tint 0; only the given vertical zoom of 50 applies.
    ShowPictureRange(1, 1, "a.png", 1, 1, 0, 0, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 0, KEEP_VALUE, 50, KEEP_VALUE, 0,
                     KEEP_COLOR_BIT, 0, false, false);
    const Game_ScreenPicture& p = Picture(1);
    EXPECT_EQ(p.zoomX, 100.0);
    EXPECT_EQ(p.zoomY, 50.0);
    EXPECT_EQ(p.pattern, 1);
    EXPECT_EQ(p.opacity, 0);
    EXPECT_EQ(p.colorR, 0);
}

TEST_F(PictureCommands, ShowCancelsAFadeAndTurnsAStringPictureIntoAnImage)
{
    ShowStringPictureRange(1, 1, "hello", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false);
    EXPECT_TRUE(Picture(1).isStringPicture);
    Picture(1).EraseWithFade(20, 0, NEUTRAL);
    // Showing an image stops the fade and the string mode, while the text box keeps its source
    // text.
    ShowImage(1, "a.png", 0, 0);
    EXPECT_FALSE(Picture(1).fadingOut);
    EXPECT_FALSE(Picture(1).isStringPicture);
    EXPECT_EQ(Picture(1).textBox.sourceText, "hello");
}

TEST_F(PictureCommands, CellChecksAndTheirMessages)
{
    // With TestPlay on, an across count of 0 is reported and replaced by one cell, and the picture
    // still shows; rfind at 0 checks that the report starts with the message.
    TestPlay = 1;
    ShowImage(7, "grid.png", 0, 0, 0, 0, 0, 5);
    std::string report = TakeReport();
    EXPECT_EQ(report.rfind("[Test Error] Picture 7 has vertical split(size) below 0! > W0 H5\n"
                           "May change position if you are using a delay \n",
                           0),
              0u)
        << report;
    EXPECT_EQ(Picture(7).cellsX, 1);
    EXPECT_EQ(Picture(7).cellsY, 5);
    EXPECT_FALSE(Picture(7).erased);

    TestPlay = 0;
    // With TestPlay off the same show reports nothing and keeps its cells.
    ShowImage(8, "grid.png", 0, 0, 0, 0, 0, 5);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Picture(8).cellsY, 5);

    // 100 x 100 is 10,000 cells, which the message refuses, so the picture is erased; 99 x 101 is
    // 9,999 and shows.
    ShowImage(7, "grid.png", 0, 0, 0, 0, 100, 100);
    report = TakeReport();
    EXPECT_EQ(report.rfind("[ERROR] Number of divisions of the pictures 7 is greater than or equal to 10,000!  > "
                           "W100 H100 \nThis picture does not appear. Please be within 10,000 number of divisions!\n",
                           0),
              0u)
        << report;
    EXPECT_TRUE(Picture(7).erased);
    ShowImage(7, "grid.png", 0, 0, 0, 0, 99, 101);
    EXPECT_FALSE(Picture(7).erased);
    TakeReport();

    // With 10 handles left below IMAGE_HANDLE_LIMIT, 10 more cells are refused and erase the
    // picture, while 9 fit.
    Recorder().fakeHandleCount = IMAGE_HANDLE_LIMIT - 10;
    ShowImage(9, "grid.png", 0, 0, 0, 0, 10, 1);
    report = TakeReport();
    EXPECT_EQ(report.rfind("[ERROR] Number of sprites is greater than 32000!\n", 0), 0u) << report;
    EXPECT_EQ(report.back(), '\n');
    EXPECT_TRUE(Picture(9).erased);
    ShowImage(9, "grid.png", 0, 0, 0, 0, 9, 1);
    EXPECT_FALSE(Picture(9).erased);
}

TEST_F(PictureCommands, PatternBeyondTheCellsKeepsTheOldTiming)
{
    // grid.png in 2 x 2 cells, so patterns up to 4, shown over 40 frames.
    ShowImage(7, "grid.png", 0, 0, 40, 0, 2, 2);
    // Pattern 5 is reported; the new show's pattern and x still apply but not its duration of 10,
    // so the first show's 40 frames stay.
    ShowPictureRange(7, 7, "grid.png", 2, 2, 10, 10, 5, 255, 0, 10, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    const std::string report = TakeReport();
    EXPECT_EQ(report.rfind("Error [Picture] Pattern number is too large! > ID7 Pattern 5(Max4)\n*If a delay is set, "
                           "then it will differ from the position below\n",
                           0),
              0u)
        << report;
    EXPECT_EQ(Picture(7).pattern, 5);
    EXPECT_EQ(Picture(7).moveDuration, 40);
    EXPECT_EQ(Picture(7).x, 10.0);
}

TEST_F(PictureCommands, SizedPictureSkipsTheCellChecks)
{
    // When sized, across and down are taken as the size: -20 stays as cellsX with no cell check or
    // message, and the height reads 30 * 150 / 100 = 45.
    ShowPictureRange(1, 1, "<SQUARE>", -20, 30, 0, 0, 1, 255, 0, 0, 150, 150, 0, 0, NEUTRAL, 0, false, true);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Picture(1).cellsX, -20);
    EXPECT_EQ(Picture(1).shapeKind, 0);
    EXPECT_EQ(Picture(1).GetValue(PV_HEIGHT), 45);
}

// ---- Sources ----

TEST_F(PictureCommands, SourceNames)
{
    // face.png, 128 square, for the cuts; window.png for the sized image case.
    WriteImage("face.png", 128, 128);
    WriteImage("window.png", 30, 30);
    struct Case {
        std::string name;
        bool sized;
        int32_t across;
        std::string file;
        int32_t cutEnabled, cutX, cutWidth, cutY, cutHeight, width, height, shapeKind, shapeParam, shapeFilled;
    };
    // Cut names give pixel ranges, and X50-200 on the 128-wide face.png is cut to 128 - 50 = 78
    // wide. Shape names set a kind from 0 to 5; FRAME clears the fill of the square and the left
    // triangle but the line stays filled, and a gradient's two digit groups join into one
    // parameter, 999 and 000 giving 999000.
    const std::vector<Case> cases = {
        {"<CUT/X0-32/Y16-48>face.png", false, 2, "face.png", 1, 0, 32, 16, 32, 32, 32, -1, -1, 1},
        {"<CUT/X50-200/Y0-10>face.png", false, 1, "face.png", 1, 50, 78, 0, 10, 78, 10, -1, -1, 1},
        {"<SQUARE>FRAME", true, 1, "<SQUARE>FRAME", 0, 0, 0, 0, 0, 0, 0, 0, -1, 0},
        {"<LINE>FRAME", true, 1, "<LINE>FRAME", 0, 0, 0, 0, 0, 0, 0, 1, -1, 1},
        {"<CIRCLE>", true, 1, "<CIRCLE>", 0, 0, 0, 0, 0, 0, 0, 2, -1, 1},
        {"<TRI-UP>", true, 1, "<TRI-UP>", 0, 0, 0, 0, 0, 0, 0, 3, 4, 1},
        {"<TRI-LEFT>FRAME", true, 1, "<TRI-LEFT>FRAME", 0, 0, 0, 0, 0, 0, 0, 3, 2, 0},
        {"<GRADX-999-000>", true, 1, "<GRADX-999-000>", 0, 0, 0, 0, 0, 0, 0, 4, 999000, 1},
        {"<GRADY-911-119>", true, 1, "<GRADY-911-119>", 0, 0, 0, 0, 0, 0, 0, 5, 911119, 1},
        {"window.png", true, 1, "window.png", 0, 0, 0, 0, 0, 10, 10, -1, -1, 1},
    };
    for (const Case& c : cases) {
        Pictures.Clear(true);
        // across is passed for both across and down.
        ShowPictureRange(1, 1, c.name, c.across, c.across, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false,
                         c.sized);
        const Game_ScreenPicture& p = Picture(1);
        EXPECT_EQ(TakeReport(), "") << c.name;
        EXPECT_FALSE(p.erased) << c.name;
        EXPECT_EQ(p.fileName, c.file) << c.name;
        EXPECT_EQ(p.cutEnabled, c.cutEnabled) << c.name;
        EXPECT_EQ(p.cutX, c.cutX) << c.name;
        EXPECT_EQ(p.cutWidth, c.cutWidth) << c.name;
        EXPECT_EQ(p.cutY, c.cutY) << c.name;
        EXPECT_EQ(p.cutHeight, c.cutHeight) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        EXPECT_EQ(p.shapeKind, c.shapeKind) << c.name;
        EXPECT_EQ(p.shapeParam, c.shapeParam) << c.name;
        EXPECT_EQ(p.shapeFilled, c.shapeFilled) << c.name;
    }
}

TEST_F(PictureCommands, SourceFailuresAndTheirMessages)
{
    // TRI-DOWN, then lower-case TRI-up; only the second is reported, by name, and the picture
    // stays shown as a triangle.
    ShowPictureRange(1, 1, "<TRI-DOWN>", 10, 10, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, true);
    ShowPictureRange(1, 1, "<TRI-up>", 10, 10, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, true);
    std::string report = TakeReport();
    EXPECT_EQ(report.rfind("[Picture Display] <TRI-?\?\?> Possible input ?\?\?? Is DOWN, LEFT, RIGHT, UP only\n<TRI-up>\n", 0),
              0u)
        << report;
    EXPECT_FALSE(Picture(1).erased);
    EXPECT_EQ(Picture(1).shapeKind, 3);
    EXPECT_EQ(Picture(1).shapeParam, 1);

    // Text after a gradient name matches no shape; this is reported with the list of shapes and
    // erases the picture.
    ShowPictureRange(1, 1, "<GRADY-911-119>x", 10, 10, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, true);
    report = TakeReport();
    EXPECT_EQ(report.rfind("[Picture Display] no corresponding mode shapes >FileName\nSelection list =>[", 0), 0u)
        << report;
    EXPECT_TRUE(Picture(1).erased);

    // Cut-outs with missing or huge numbers read safely.
    for (const char* name : {"<CUT/X", "<CUT/X-/Y>>", "<CUT/X99999999999-1/Y1-2>a.png", "<CUT/X-99999999999-/Y->a.png",
                             "<CUT/X5>", ""}) {
        // Each name is shown and its report discarded; the loop only has to run through these
        // names.
        ShowPictureRange(2, 2, name, 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
        TakeReport();
    }
    ShowPictureRange(2, 2, "<CUT/X99999999999-1/Y1-2>a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0,
                     false, false);
    // The huge X start is held to 63, the last column of the 64-wide a.png, and the file name
    // after the cut is kept.
    EXPECT_EQ(Picture(2).cutX, 63);
    EXPECT_EQ(Picture(2).fileName, "a.png");
    // A cut less than a pixel wide stays as parsed.
    EXPECT_LT(Picture(2).cutWidth, 1);
    // An empty name fails without a message.
    ShowPictureRange(3, 3, "", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_TRUE(Picture(3).erased);
}

// ---- Four corners ----

TEST_F(PictureCommands, FourCornerShowStartsFromTheLastDrawnRectangle)
{
    // Absolute and relative four-corner shows at both frame steps, each from a last drawn
    // rectangle of 10..110 by 20..70.
    for (bool relative : {false, true}) {
        for (int step : {1, 2}) {
            Pictures.Clear(true);
            FrameStep = step;
            ShowImage(1, "a.png", 10, 20);
            Game_ScreenPicture& p = Picture(1);
            p.boundsLeft = 10;
            p.boundsRight = 110;
            p.boundsTop = 20;
            p.boundsBottom = 70;
            // Target corners (0, 0), (200, 0), (0, 100), (200, 100) over 30 frames; a relative
            // show adds each to the matching corner of the drawn rectangle, so the right edge goes
            // to 200 + 110 = 310 and the bottom to 100 + 70 = 170.
            ShowFourCornerPictureRange(1, 1, "a.png", 1, 1, 0, 0, 200, 0, 0, 100, 200, 100, 1, 255, 0, 30, KEEP_VALUE,
                                       KEEP_VALUE, KEEP_VALUE, 0, NEUTRAL, 0, relative);
            const double right = relative ? 310 : 200;
            const double bottom = relative ? 170 : 100;
            const double left = relative ? 10 : 0;
            const double top = relative ? 20 : 0;
            // Frame 0 is one step in from the drawn rectangle, so absolute at step 1 corner 1 x is
            // trunc(0 + 10 * 29 / 30) = 9; at After(30) every corner sits on its target, in
            // four-corner mode with zoom 100.
            std::vector<Row> rows = {
                {0, nullptr, {{Value(PV_CORNER1_X), std::trunc(left + (10 - left) * (30 - step) / 30)},
                              {Value(PV_CORNER4_Y), std::trunc(bottom + (70 - bottom) * (30 - step) / 30)}}},
                {After(30), nullptr, {{Value(PV_CORNER1_X), left}, {Value(PV_CORNER1_Y), top}, {Value(PV_CORNER2_X), right},
                                      {Value(PV_CORNER3_Y), bottom}, {Value(PV_CORNER4_X), right}, {Value(PV_CORNER4_Y), bottom},
                                      {FRAME_TABLE_FIELD(fourCornerMode), 1}, {FRAME_TABLE_FIELD(zoomX), 100}}},
            };
            frame_table::Run(std::string(relative ? "relative" : "absolute") + " step " + std::to_string(step), 1,
                             rows);
        }
    }
}

TEST_F(PictureCommands, FourCornerShowOfANewRecordFadesInAtItsCorners)
{
    // On a new record the corners apply at once and only the opacity fades in: 255 + (-255 * 29) /
    // 30 = 9 after one update.
    ShowFourCornerPictureRange(2, 2, "a.png", 1, 1, 0, 0, 200, 0, 0, 100, 200, 100, 1, 255, 0, 30, KEEP_VALUE,
                               KEEP_VALUE, KEEP_VALUE, 0, NEUTRAL, 0, false);
    UpdatePictures();
    EXPECT_EQ(Picture(2).GetValue(PV_CORNER2_X), 200);
    EXPECT_EQ(Picture(2).GetValue(PV_OPACITY), 255 + (-255 * 29) / 30);
    EXPECT_EQ(Picture(2).angleFrom, 0);
    // Pattern beyond the cells: reported, four-corner mode not entered.
    ShowImage(3, "grid.png", 0, 0, 0, 0, 2, 2);
    // Pattern 9 on the 2 x 2 grid.png.
    ShowFourCornerPictureRange(3, 3, "grid.png", 2, 2, 0, 0, 1, 0, 0, 1, 1, 1, 9, 255, 0, 0, KEEP_VALUE, KEEP_VALUE,
                               KEEP_VALUE, 0, NEUTRAL, 0, false);
    EXPECT_NE(TakeReport().find("Pattern 9(Max4)"), std::string::npos);
    EXPECT_FALSE(Picture(3).fourCornerMode);
}

TEST_F(PictureCommands, AnotherSourceLeavesFourCornerModeAtTheCornersMean)
{
    // Corners spanning 0..100 by 0..50, with their mean at (50, 25).
    ShowFourCornerPictureRange(1, 1, "a.png", 1, 1, 0, 0, 100, 0, 0, 50, 100, 50, 1, 255, 0, 0, KEEP_VALUE,
                               KEEP_VALUE, KEEP_VALUE, 0, NEUTRAL, 0, false);
    // The same file again keeps the mode and moves the corners' mean.
    ShowImage(1, "a.png", 100, 100);
    EXPECT_TRUE(Picture(1).fourCornerMode);
    // The corners shift by the move of their mean to (100, 100): 0 + 50 = 50 and 50 + 75 = 125.
    EXPECT_EQ(Picture(1).cornerX[0], 50.0);
    EXPECT_EQ(Picture(1).cornerY[3], 125.0);
    // A different file leaves four-corner mode; the move starts from the corners' mean, 100, and x
    // lands on 7.
    ShowImage(1, "b.png", 7, 8);
    EXPECT_FALSE(Picture(1).fourCornerMode);
    EXPECT_EQ(Picture(1).x, 7.0);
    EXPECT_EQ(Picture(1).xFrom, 100.0);
}

// ---- Moves ----

TEST_F(PictureCommands, MoveRunsFromTheValuesOnScreen)
{
    for (int step : {1, 2}) {
        Pictures.Clear(true);
        FrameStep = step;
        ShowImage(1, "a.png", 0, 0);
        // Move to x 100 over 10 frames; after frame 0, 10 - step frames are left, and by frame 10
        // / step the move has ended with x on target and the counter at -1.
        std::vector<Row> rows = {
            {0, [] { Picture(1).Move(100, 0, KEEP_VALUE, 255, KEEP_BLEND, 10, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE,
                                     KEEP_COLOR_BIT, 0, false); },
             {{FRAME_TABLE_FIELD(moveFramesLeft), 10 - step}}},
            // 4 of 10 frames left: 100 + (0 - 100) * 4 / 10.
            {(10 - 4) / step - 1, nullptr, {{FRAME_TABLE_FIELD(moveFramesLeft), 4}, {Value(PV_X), 60}}},
            {10 / step, nullptr, {{Value(PV_X), 100}, {FRAME_TABLE_FIELD(moveFramesLeft), -1}}},
        };
        frame_table::Run("step " + std::to_string(step), 1, rows);
    }
}

TEST_F(PictureCommands, MoveTargets)
{
    ShowImage(1, "a.png", 10, 10);
    Game_ScreenPicture& p = Picture(1);
    // Relative move with KEEP_VALUE for the horizontal zoom and 50 for the vertical.
    p.Move(0, 0, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 0, 50, KEEP_VALUE, KEEP_VALUE, NEUTRAL, 0, true);
    EXPECT_EQ(p.zoomX, 100.0);  // one keep value keeps both zooms
    EXPECT_EQ(p.x, 10.0);       // a relative move of (0, 0) stays
    EXPECT_EQ(p.moveFramesLeft, 0);
    // Colour 0 sets the tint to -254, and the zooms given with a duration of -5 read back at once.
    p.Move(0, 0, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, -5, 50, 60, KEEP_VALUE, 0, 0, false);
    EXPECT_EQ(p.GetValue(PV_ZOOM_X), 50);
    EXPECT_EQ(p.GetValue(PV_ZOOM_Y), 60);
    EXPECT_EQ(p.colorR, -254);
    // A pattern of 0 or below, or a picture without cells, passes.
    p.Move(0, 0, 0, KEEP_VALUE, KEEP_BLEND, 0, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, KEEP_COLOR_BIT, 0, false);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureCommands, FourCornerMoveStartsAtTheCurrentRectangle)
{
    struct Case {
        int zoom;
        int32_t zoomPercent;
        int32_t width;
        double right;
    };
    // b.png is 40 x 20, shown centred on (100, 100) with anchor 1; width is set after the update,
    // before a relative four-corner move of zeros over 10 frames.
    for (const Case& c : std::vector<Case>{{1, 100, 40, 120}, {1, 101, 41, 121}, {2, 101, 41, 120}}) {
        Pictures.Clear(true);
        DrawScreenZoom = c.zoom;
        ShowPictureRange(1, 1, "b.png", 1, 1, 100, 100, 1, 255, 0, 0, c.zoomPercent, c.zoomPercent, 0, 1, NEUTRAL, 0,
                         false, false);
        Game_ScreenPicture& p = Picture(1);
        UpdatePictures();
        p.width = c.width;
        p.MoveFourCorner(0, 0, 0, 0, 0, 0, 0, 0, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 10, KEEP_VALUE, KEEP_VALUE,
                         KEEP_VALUE, KEEP_COLOR_BIT, 0, true);
        // The starting right edge is 100 + 40 / 2 = 120, and 121 with width 41 at 101%; at screen
        // zoom 2 the same case gives 120.
        EXPECT_EQ(p.boundsRight, c.right) << c.zoom << " " << c.zoomPercent;
        if (c.zoomPercent == 100) {
            // At 100% the corners start on the centred 40 x 20 box, x 80 to 120 and y 90 to 110.
            EXPECT_EQ(p.cornerXFrom, (std::array<double, 4>{80, 120, 80, 120}));
            EXPECT_EQ(p.cornerYFrom, (std::array<double, 4>{90, 90, 110, 110}));
        }
        EXPECT_TRUE(p.fourCornerMode);
    }
    // Restores the screen zoom for the tests that follow.
    DrawScreenZoom = 1;
}

TEST_F(PictureCommands, FourCornerMovesOfCornersAndOfStringPictures)
{
    // Corner x values 0, 1, 2 and 4.
    ShowFourCornerPictureRange(1, 1, "a.png", 1, 1, 0, 0, 1, 0, 2, 0, 4, 0, 1, 255, 0, 0, KEEP_VALUE, KEEP_VALUE,
                               KEEP_VALUE, 0, NEUTRAL, 0, false);
    // The corners' centre counts as trunc(7 * 0.25) = 1.
    Picture(1).Move(10, 0, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 0, KEEP_VALUE, KEEP_VALUE, KEEP_VALUE, KEEP_COLOR_BIT,
                    0, false);
    // Moving the centre from 1 to 10 shifts each corner by 9, so 0, 1, 2, 4 become 9, 10, 11, 13.
    EXPECT_EQ(Picture(1).cornerX, (std::array<double, 4>{9, 10, 11, 13}));

    ShowStringPictureRange(2, 2, "abc", 5, 5, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false);
    Picture(2).width = 0;
    // A four-corner move of a string picture does not enter four-corner mode; it moves to the
    // first corner, 30, and measures its text again after width was set to 0.
    Picture(2).MoveFourCorner(30, 40, 1, 1, 1, 1, 1, 1, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, 0, KEEP_VALUE, KEEP_VALUE,
                              KEEP_VALUE, KEEP_COLOR_BIT, 0, false);
    EXPECT_FALSE(Picture(2).fourCornerMode);
    EXPECT_EQ(Picture(2).x, 30.0);
    EXPECT_GT(Picture(2).width, 0);  // measured again
}

// ---- String pictures ----

TEST_F(PictureCommands, StringPictureAlwaysStartsAfresh)
{
    ShowStringPictureRange(1, 1, "abc", 100, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false);
    // Finished once the typewriter had reached the end before a frame's
    // advance: from the second update on.
    UpdatePictures();
    EXPECT_EQ(Picture(1).GetValue(PV_TEXT_FINISHED), 0);
    UpdatePictures();
    EXPECT_EQ(Picture(1).GetValue(PV_TEXT_FINISHED), 1);
    // A relative re-show starts like a new picture: x becomes 100 + 5, the move starts from the
    // given 5, and the opacity fades in over 20 frames, 255 + (-255 * 19) / 20 = 13 after one
    // update.
    ShowStringPictureRange(1, 1, "abc", 5, 0, 1, 255, 0, 20, 100, 100, 0, 0, NEUTRAL, 0, true);
    EXPECT_EQ(Picture(1).x, 105.0);
    EXPECT_EQ(Picture(1).xFrom, 5.0);
    EXPECT_EQ(Picture(1).opacityFrom, 0);
    UpdatePictures();
    EXPECT_EQ(Picture(1).GetValue(PV_OPACITY), 255 + (-255 * 19) / 20);
}

// ---- Ranges ----

TEST_F(PictureCommands, RangeShowsFindOrInsertInNumberOrder)
{
    ShowImage(5, "a.png", 0, 0);
    ShowImage(7, "a.png", 0, 0);
    // The range 5..7 reuses 5 and 7 and inserts 6 between them.
    ShowPictureRange(5, 7, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    std::vector<int32_t> ids;
    for (const auto& p : Pictures.pictures) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 7}));
    // A first id above the last shows nothing.
    ShowPictureRange(10, 9, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    EXPECT_EQ(Pictures.pictures.size(), 3u);

    RunningLine = 12;
    ShowPictureRange(20, 22, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 4, false, false);
    for (int32_t id : {20, 21, 22}) {
        EXPECT_TRUE(Picture(id).notShown);
        EXPECT_EQ(Picture(id).queuedCommands.size(), 1u);
        EXPECT_EQ(Picture(id).shownBy[3], 12);
    }
}

TEST_F(PictureCommands, RangeOverAnErasedDuplicateStaysSorted)
{
    ShowImage(2, "a.png", 0, 0);
    ShowImage(4, "a.png", 0, 0);
    // A copy of 2 waits in front of the replaced picture 2, erased.
    Game_ScreenPicture duplicate = Picture(2);
    duplicate.erased = true;
    // The erased copy sits right after the live picture 2.
    Pictures.pictures.insert(Pictures.pictures.begin() + 1, duplicate);
    // The range takes the first, live record with id 2 and puts 3 after the erased copy, so ids
    // stay ascending.
    ShowPictureRange(1, 5, "b.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    std::vector<int32_t> ids;
    for (const auto& p : Pictures.pictures) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 2, 3, 4, 5}));
    EXPECT_FALSE(Pictures.pictures[1].erased);
    EXPECT_TRUE(Pictures.pictures[2].erased);
}

TEST_F(PictureCommands, LargeRangesAreWarnedAboutAndBounded)
{
    // 10,000 ids show without a message; 10,001 are reported but all created.
    ShowStringPictureRange(1, 10000, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 5, false);
    EXPECT_EQ(TakeReport(), "");
    Pictures.Clear(true);
    ShowStringPictureRange(1, 10001, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 5, false);
    const std::string report = TakeReport();
    EXPECT_EQ(report.rfind("PictureControl error: Picture range is exceeded 10,000.\n1 - 10001\n", 0), 0u) << report;
    EXPECT_EQ(Pictures.pictures.size(), 10001u);

    Pictures.Clear(true);
    ShowImage(2000000000, "a.png", 0, 0);
    platform::ClearLog();
    // The range 0 .. INT32_MAX stops at PICTURE_RECORD_LIMIT records, which still include picture
    // 2000000000 at the end with a queued show, and the log names the range once.
    ShowStringPictureRange(0, 2147483647, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 5, false);
    EXPECT_EQ(Pictures.pictures.size(), PICTURE_RECORD_LIMIT);
    // The picture already in the range was shown too.
    EXPECT_EQ(Pictures.pictures.back().id, 2000000000);
    EXPECT_EQ(Pictures.pictures.back().queuedCommands.size(), 1u);
    int lines = 0;
    for (const std::string& line : platform::LogLines()) lines += line.find("Pictures 0 - 2147483647") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// ---- Release of images ----

TEST_F(PictureCommands, ImagesAreReleasedWhenTheirLastPictureIsErased)
{
    ShowImage(1, "a.png", 0, 0);
    ShowImage(2, "a.png", 0, 0);
    // Both pictures use a.png, found at cache index 0.
    ASSERT_EQ(PictureCache.Find("a.png", 1, 1), 0);
    Picture(1).EraseWithFade(2, 0, NEUTRAL);
    // Picture 1's two-frame fade ends within three updates, but picture 2 still holds the image.
    for (int f = 0; f < 3; ++f) UpdatePictures();
    EXPECT_EQ(PictureCache.Find("a.png", 1, 1), 0);
    Picture(2).EraseWithFade(3, 0, NEUTRAL);
    UpdatePictures();
    // A three-frame fade leaves the image cached after two updates.
    UpdatePictures();
    EXPECT_EQ(PictureCache.Find("a.png", 1, 1), 0);
    const size_t before = Recorder().Lines("ReleaseHandle").size();
    UpdatePictures();  // the erase completes in this frame
    EXPECT_EQ(PictureCache.Find("a.png", 1, 1), -1);
    EXPECT_GT(Recorder().Lines("ReleaseHandle").size(), before);
    EXPECT_EQ(Recorder().foreignReleases, 0);

    // An erase with 0 fade frames offers nothing: cached until Clear(true).
    ShowImage(3, "b.png", 0, 0);
    Picture(3).EraseWithFade(0, 0, NEUTRAL);
    UpdatePictures();
    // The record is gone after one update but b.png stays in the cache until Clear(true) empties
    // it.
    EXPECT_EQ(frame_table::Find(3), nullptr);
    EXPECT_EQ(PictureCache.Find("b.png", 1, 1), 0);
    Pictures.Clear(true);
    EXPECT_EQ(PictureCache.Count(), 0);
}

// A game that shows portraits and erases them at once keeps them cached
// (shown again, each is found without a read), but only while the image
// memory has room: 16 x 16 images take 1 KiB, the limit holds three.
TEST_F(PictureCommands, ImagesErasedAtOnceStayCachedOnlyWhileTheImageMemoryHasRoom)
{
    // Room for three 16 x 16 images; kept.png stays in use on picture 2 throughout.
    ImageMemoryLimit = 3 * 1024;
    WriteImage("kept.png", 16, 16);
    ShowImage(2, "kept.png", 0, 0);
    for (int i = 0; i < 12; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        WriteImage(name, 16, 16);
        ShowImage(1, name, 0, 0);
        // Each pN is shown and erased at once; after each update the cache stays within the limit.
        Picture(1).EraseWithFade(0, 0, NEUTRAL);
        UpdatePictures();
        EXPECT_LE(PictureCache.UsedBytes(), ImageMemoryLimit) << name;
    }
    // Only kept.png and the two most recent images remain.
    EXPECT_EQ(PictureCache.names, (std::vector<std::string>{"kept.png", "p10.png", "p11.png"}));
    const size_t reads = Recorder().Lines("LoadImageFile").size();
    ShowImage(1, "p10.png", 0, 0);
    // Showing p10 again reads no file, and picture 2 still holds the first cached image.
    EXPECT_EQ(Recorder().Lines("LoadImageFile").size(), reads);
    EXPECT_EQ(Picture(2).imageHandle, PictureCache.images[0]);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(PictureCommands, ShowingAnotherFileOffersTheOldOne)
{
    ShowImage(1, "a.png", 0, 0);
    ShowImage(1, "b.png", 0, 0);
    UpdatePictures();
    // After the update a.png, no longer shown, has left the cache.
    EXPECT_EQ(PictureCache.Find("a.png", 1, 1), -1);
    // Loading the name again within the frame keeps it.
    ShowImage(1, "a.png", 0, 0);
    ShowImage(1, "b.png", 0, 0);
    // Picture 2 loads a.png again in the same frame, so the update keeps it.
    ShowImage(2, "a.png", 0, 0);
    UpdatePictures();
    EXPECT_NE(PictureCache.Find("a.png", 1, 1), -1);
    // An image picture turned into a string picture gives its image up.
    ShowStringPictureRange(2, 2, "x", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false);
    // The string picture drops its handle, and the next update removes a.png from the cache.
    EXPECT_EQ(Picture(2).imageHandle, 0);
    UpdatePictures();
    EXPECT_EQ(PictureCache.Find("a.png", 1, 1), -1);
}

// ---- Values ----

TEST_F(PictureCommands, ValuesScriptsRead)
{
    ShowImage(1, "a.png", 100, 0);
    Game_ScreenPicture& p = Picture(1);
    p.mapLinked = true;
    GameMap.displayX = 800;
    // With the map link on, the read x moves with the map's display position: 100 reads -100 at
    // display x 800.
    EXPECT_EQ(p.GetValue(PV_X), -100);
    GameMap.displayX = 0;
    p.mapLinked = false;
    struct Zoom {
        double x, y;
        int32_t value;
    };
    // PV_ZOOM reads 50 for zooms of 100 by 50 and 120 for 120 by 50.
    for (const Zoom& z : std::vector<Zoom>{{100, 50, 50}, {120, 50, 120}}) {
        p.zoomX = p.zoomXFrom = z.x;
        p.zoomY = p.zoomYFrom = z.y;
        EXPECT_EQ(p.GetValue(PV_ZOOM), z.value);
    }
    EXPECT_EQ(p.GetValue(PV_WIDTH), 64);
    // An image picture reads -1 for text finished, a picture outside four-corner mode -1 for its
    // corners, and the indices 23 and -1 read -1.
    EXPECT_EQ(p.GetValue(PV_TEXT_FINISHED), -1);
    EXPECT_EQ(p.GetValue(PV_CORNER1_X), -1);
    EXPECT_EQ(p.GetValue(23), -1);
    EXPECT_EQ(p.GetValue(-1), -1);
    // Positions past int32 saturate.
    p.x = 1e12;
    EXPECT_EQ(p.GetValue(PV_X), INT32_MAX);
    p.x = -1e12;
    EXPECT_EQ(p.GetValue(PV_X), INT32_MIN);
}

TEST_F(PictureCommands, MouseTest)
{
    Game_ScreenPicture p;
    p.id = 1;
    p.notShown = false;
    p.boundsLeft = 10;
    p.boundsRight = 50;
    p.boundsTop = 20;
    p.boundsBottom = 40;
    BasicGameData.DataVersion() = 250;
    struct Case {
        int32_t x, y, over;
    };
    // Bounds are inclusive: both corners count, and one pixel past either side does not.
    for (const Case& c : std::vector<Case>{{10, 20, 1}, {50, 40, 1}, {30, 30, 1}, {51, 30, 0}, {9, 20, 0}})
        EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{c.x, c.y}), c.over) << c.x << "," << c.y;
    Input.MouseX = 30;
    Input.MouseY = 30;
    // Without a point the input's mouse position is used.
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER), 1);

    // Turned by 90 degrees about its centre (30, 30): 20 wide, 40 high.
    p.angle = p.angleFrom = 900;
    // The turned box spans x 20..40 and y 10..50, so (30, 48) is over it and (48, 30) is not.
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{30, 48}), 1);
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{48, 30}), 0);
    // With data version 229 the points give the unturned box's answers: (30, 48) falls outside its
    // 20..40 height and (48, 30) inside.
    BasicGameData.DataVersion() = 229;
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{30, 48}), 0);
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{48, 30}), 1);
    BasicGameData.DataVersion() = 250;

    // Four corners: a concave quadrilateral counts over its hull, and a
    // point on a drawn corner counts as over.
    p.angle = p.angleFrom = 0;
    p.fourCornerMode = true;
    p.drawnCornerX = {0, 100, 0, 40};
    p.drawnCornerY = {0, 0, 100, 40};
    // (45, 45) lies in the hull of the four corners though outside the dented shape; (60, 60) and
    // (-1, 50) lie outside.
    for (const Case& c : std::vector<Case>{{0, 0, 1}, {100, 0, 1}, {40, 40, 1}, {45, 45, 1}, {60, 60, 0}, {-1, 50, 0}})
        EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{c.x, c.y}), c.over) << c.x << "," << c.y;
    p.erased = true;
    // An erased picture is never over.
    EXPECT_EQ(p.GetValue(PV_MOUSE_OVER, PicturePoint{0, 0}), 0);
}

} // namespace
