// The picture command (150): how its argument words choose the operation,
// the source, the range, the colour and the zooms, and what reaches the
// pictures. Window pictures with shapes need no image files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "interpreter/operands.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_list.h"
#include "tests/interpreter/harness.h"

using namespace interpreter_test;

namespace {

constexpr int32_t V1 = 2000001;
constexpr int32_t S1 = 3000001;

constexpr int32_t SHOW = 0;
constexpr int32_t MOVE = 1;
constexpr int32_t ERASE = 2;
constexpr int32_t DELAY_RESET = 3;
constexpr int32_t RANGE = 1 << 24;
constexpr int32_t FOUR_CORNER = 1 << 26;
int32_t Source(int32_t s) { return s << 4; }
int32_t ZoomMode(int32_t m) { return m << 20; }
constexpr int32_t WINDOW = 3 << 4;

// Arguments 1 to count - 1 of a picture command (count includes the code):
// a show of "<SQUARE>" 10 x 10 at (0, 0), opacity 255, colour neutral.
struct PictureArgs {
    std::vector<int32_t> a;
    explicit PictureArgs(int32_t word, int32_t number, size_t count = 26)
    {
        a.assign(25, 0);
        Set(1, word).Set(2, number).Set(4, 10).Set(5, 10).Set(6, 1).Set(7, 255).Set(10, 100).Set(13, 0x646464);
        a.resize(count - 1);
    }
    PictureArgs& Set(size_t i, int32_t v)
    {
        if (a.size() < i) a.resize(i);
        a[i - 1] = v;
        return *this;
    }
    Cmd Command(const std::string& text = "<SQUARE>") const { return {150, a, 0, {text}}; }
};

std::vector<int32_t> Ids()
{
    std::vector<int32_t> ids;
    for (const Game_ScreenPicture& p : Pictures.pictures) ids.push_back(p.id);
    return ids;
}

Game_ScreenPicture* Find(int32_t id)
{
    for (Game_ScreenPicture& p : Pictures.pictures)
        if (p.id == id) return &p;
    return nullptr;
}

struct PictureCommand : ::testing::Test {
    Harness h;
    // Runs the commands as common event 1, with the pictures' update after
    // each frame as the frame loop runs it.
    void Run(const std::vector<Cmd>& script, int frames = 1)
    {
        h.SetCommonEvent(1, script);
        h.Start();
        BookedCommonEventId = 1;
        for (int i = 0; i < frames; ++i) {
            h.RunFrame();
            UpdatePictures();
        }
    }
};

TEST_F(PictureCommand, RangesShowInOrderAndTheOthersTouchOnlyWhatExists)
{
    Run({PictureArgs(SHOW | WINDOW | RANGE, 5).Set(15, 3).Command()});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 4, 5}));

    Pictures.Clear(true);
    Run({PictureArgs(SHOW | WINDOW, 2).Command(), PictureArgs(SHOW | WINDOW, 7).Command(),
         PictureArgs(MOVE | RANGE, 1).Set(15, 10).Set(8, 40).Command(),
         PictureArgs(ERASE | RANGE, 10, 7).Set(3, 5).Set(4, 0).Set(6, 1).Command()});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 7}));
    for (int32_t id : {2, 7}) {
        EXPECT_EQ(Find(id)->x, 40.0) << id;
        EXPECT_TRUE(Find(id)->fadingOut) << id;
        EXPECT_EQ(Find(id)->movedBy[2], 1) << id;
    }

    // The range bit without enough arguments works on operand 2 alone.
    Pictures.Clear(true);
    Run({PictureArgs(SHOW | WINDOW | RANGE, 5, 15).Command()});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5}));
}

TEST_F(PictureCommand, ColourWordAndZoomModes)
{
    // Bit 25: the colour from three operands, each clamped to 0-200; a
    // delay keeps the word as passed in the queue.
    h.SetVar(V1, 250);
    Run({PictureArgs(SHOW | WINDOW, 1).Set(13, 1 << 25).Set(14, 3).Set(16, -5).Set(17, V1).Set(18, 100).Command()});
    ASSERT_EQ(Find(1)->queuedCommands.size(), 1u);
    EXPECT_EQ(Find(1)->queuedCommands[0][14], 0x00C864);

    struct Case {
        int32_t mode;
        double zoomX, zoomY;
    };
    for (const Case& c : std::vector<Case>{{5, 100, 100}, {0, 50, 50}, {1, 100, 50}, {2, 50, 100}, {3, 50, 70}}) {
        Pictures.Clear(true);
        Run({PictureArgs(SHOW | WINDOW | ZoomMode(c.mode), 1).Set(10, 50).Set(19, 70).Command()});
        EXPECT_EQ(Find(1)->zoomX, c.zoomX) << c.mode;
        EXPECT_EQ(Find(1)->zoomY, c.zoomY) << c.mode;
    }
    // Mode 4 leaves both zooms of a moved picture as they are.
    Run({PictureArgs(MOVE | ZoomMode(4), 1).Set(10, 20).Command()});
    EXPECT_EQ(Find(1)->zoomX, 50.0);
    EXPECT_EQ(Find(1)->zoomY, 70.0);
}

TEST_F(PictureCommand, NamesFromStringVariables)
{
    h.SetText(S1, "a\nb");
    Run({PictureArgs(SHOW | Source(1), 1).Set(12, S1).Command()});
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_NE(h.Errors()[0].line2.find("a\\nb"), std::string::npos) << h.Errors()[0].line2;
    h.reports.clear();
    LastErrorText.clear();
    Run({PictureArgs(SHOW | Source(4), 2).Set(12, S1).Command()});
    EXPECT_NE(LastErrorText.find("a\nb"), std::string::npos) << LastErrorText;
}

TEST_F(PictureCommand, TextPictureIsExpandedOnce)
{
    h.SetVar(V1, 42);
    Run({PictureArgs(SHOW | Source(2), 1).Set(14, 2).Command("\\v[1]")});
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->queuedCommandTexts, (std::vector<std::string>{"42"}));
    h.SetVar(V1, 43);
    for (int i = 0; i < 3; ++i) UpdatePictures();
    EXPECT_TRUE(Find(1)->isStringPicture);
    EXPECT_EQ(Find(1)->textBox.sourceText, "42");
}

TEST_F(PictureCommand, DelayedEraseAndItsReset)
{
    Run({PictureArgs(SHOW | WINDOW, 1).Command(), PictureArgs(ERASE, 1, 5).Set(3, 0).Set(4, 30).Command()}, 30);
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->GetValue(PV_SHOWN), 1);
    UpdatePictures();
    EXPECT_EQ(Find(1), nullptr);

    Run({PictureArgs(SHOW | WINDOW, 1).Command(), PictureArgs(ERASE, 1, 5).Set(3, 0).Set(4, 30).Command(),
         PictureArgs(DELAY_RESET, 1, 3).Command()},
        40);
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->GetValue(PV_SHOWN), 1);
}

TEST_F(PictureCommand, WatchedPicturesAreTraced)
{
    DebugWindowOpen = 1;
    PictureWatchIds = {5, 9};
    DebugLogText.clear();
    Run({PictureArgs(7, 5).Command(), PictureArgs(SHOW | WINDOW | RANGE, 1).Set(15, 6).Command()});
    EXPECT_EQ(DebugLogText.rfind("# PictureWatch=> 5 <>\r\n     -->[", 0), 0u) << DebugLogText;
    EXPECT_NE(DebugLogText.find("# PictureWatch=> 5 <New>\r\n"), std::string::npos) << DebugLogText;
    EXPECT_EQ(DebugLogText.find("=> 9"), std::string::npos);
    EXPECT_EQ(DebugLogTextChanged, 1);
    // Operation 7 changed nothing.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(PictureCommand, FourCornerBitForShowAndMove)
{
    Run({PictureArgs(SHOW | FOUR_CORNER, 1)
             .Set(8, 0).Set(9, 0).Set(20, 100).Set(21, 0).Set(22, 0).Set(23, 50).Set(24, 100).Set(25, 50)
             .Command("")});
    // An empty name fails quietly: the picture is erased, and the frame's
    // update removes it.
    EXPECT_EQ(Find(1), nullptr);
    EXPECT_TRUE(h.Errors().empty());
    Pictures.Clear(true);
    Run({PictureArgs(SHOW | WINDOW, 1).Command(),
         PictureArgs(MOVE | FOUR_CORNER, 1).Set(8, 1).Set(9, 2).Set(20, 3).Set(21, 4).Command()});
    // A window picture moved by corners is an ordinary move to corner 1.
    EXPECT_FALSE(Find(1)->fourCornerMode);
    EXPECT_EQ(Find(1)->x, 1.0);
    EXPECT_EQ(Find(1)->y, 2.0);
}

} // namespace
