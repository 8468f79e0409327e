// Golden call logs of the pictures' placement: for each kind of picture
// and every anchor, the platform calls of a picture standing still and of
// one half way through a move, with the rectangle it stores for the mouse
// test and what the kind keeps of its placement (the text origin, the
// drawn corners, the wrap-around of a looping map).
#include "picture/game_screen_picture.h"
#include "picture/picture_range.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/golden_text.h"
#include "tests/text/recording_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/basic_game_data.h"
#include "map/game_map.h"

namespace {

constexpr int32_t NEUTRAL = 0x646464;
constexpr int32_t MAP_LINK = 0x100;
constexpr int32_t MOVE_FRAMES = 10;

struct Spot {
    int32_t x, y;
};

// One kind of picture: how it is shown standing with its top left (or
// first corner) at a spot, and how it is moved to another.
struct LogKind {
    std::string name;
    int16_t dataVersion;
    bool mapLinked;
    Spot at, to;
    std::function<void(int32_t anchor, Spot at, int32_t flags)> show;
    std::function<void(Game_ScreenPicture&, Spot to)> move;
};

// Which argument of a logged call is an image, so that handle numbers
// (which depend on what the platform made before) become names.
const std::map<std::string, size_t>& ImageArguments()
{
    static const std::map<std::string, size_t> arguments = {
        {"DrawImageStretched", 4},       {"DrawImageStretchedF", 4},
        {"DrawImageRotatedScaledF", 4},  {"DrawImageRotatedScaledXYFast", 7},
        {"DrawImageQuadF", 8},           {"FillRectWithImageTiles", 8},
        {"CreateSubImage", 4},           {"ReleaseHandle", 0},
    };
    return arguments;
}

std::string Real(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

class PictureDrawLog : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        UsePlainScreen();
        WriteImage("sheet.png", 64, 32);
        WriteImage("skin.png", 48, 48);
        // Fixed glyph advances, so a string picture's size does not hang
        // on the machine's fonts. The font kit is a picture seam of its
        // own; the pictures' calls go back to the fixture's recorder.
        font_.emplace();
        SetPictureGraphics(&Recorder());
    }
    void TearDown() override
    {
        PictureTest::TearDown();
        font_.reset();
    }

    static void SetDataVersion(int16_t version)
    {
        if (BasicGameData.Int16Settings.size() < 16) BasicGameData.Int16Settings.resize(16);
        BasicGameData.DataVersion() = version;
    }

    static Game_ScreenPicture& Picture()
    {
        for (Game_ScreenPicture& p : Pictures.pictures)
            if (p.id == 1 && !p.erased) return p;
        ADD_FAILURE() << "picture 1 is not shown";
        static Game_ScreenPicture none;
        return none;
    }

    // Draws picture 1 and writes its calls and kept values under `title`.
    void DrawInto(std::ostringstream& out, const std::string& title)
    {
        Game_ScreenPicture& p = Picture();
        Recorder().log.clear();
        font_->draws.clear();
        p.Draw();
        std::map<int, std::string> names;
        for (size_t i = 0; i < p.cellHandles.size(); ++i) names[p.cellHandles[i]] = "cell" + std::to_string(i + 1);
        out << title << "\n";
        for (const std::string& line : Recorder().log) {
            std::vector<std::string> words;
            std::istringstream split(line);
            for (std::string word; split >> word;) words.push_back(word);
            const auto image = ImageArguments().find(words[0]);
            if (image != ImageArguments().end() && words.size() > image->second + 1) {
                std::string& word = words[image->second + 1];
                const auto name = names.find(std::stoi(word));
                word = name != names.end() ? name->second : "image?";
            }
            if (words[0] == "CreateSubImage" && words.size() > 2 && words[words.size() - 2] == "->") {
                names[std::stoi(words.back())] = "cut";
                words.back() = "cut";
            }
            out << " ";
            for (const std::string& word : words) out << " " << word;
            out << "\n";
        }
        for (const testtext::TextDraw& d : font_->draws)
            out << "  DrawText " << d.kind << " " << d.text << " " << Real(d.x) << " " << Real(d.y) << " "
                << Real(d.scaleX) << " " << Real(d.scaleY) << " " << Real(d.angle) << "\n";
        out << "  bounds " << Real(p.boundsLeft) << " " << Real(p.boundsTop) << " " << Real(p.boundsRight) << " "
            << Real(p.boundsBottom) << "\n";
        if (p.isStringPicture) out << "  origin " << Real(p.textBox.originX) << " " << Real(p.textBox.originY) << "\n";
        if (p.fourCornerMode) {
            out << "  corners";
            for (size_t i = 0; i < 4; ++i) out << " " << Real(p.drawnCornerX[i]) << " " << Real(p.drawnCornerY[i]);
            out << "\n";
        }
        if (p.mapLinked) out << "  wrap " << p.wrapOffsetX << " " << p.wrapOffsetY << "\n";
    }

    // Every anchor: the picture standing a frame after its show, then half
    // way through its move.
    std::string Log(const LogKind& kind)
    {
        SetDataVersion(kind.dataVersion);
        std::ostringstream out;
        for (int32_t anchor = 0; anchor <= 6; ++anchor) {
            kind.show(anchor, kind.at, kind.mapLinked ? MAP_LINK : 0);
            UpdatePictures();
            DrawInto(out, "anchor " + std::to_string(anchor) + " standing");
            kind.move(Picture(), kind.to);
            for (int frame = 0; frame < MOVE_FRAMES / 2; ++frame) UpdatePictures();
            DrawInto(out, "anchor " + std::to_string(anchor) + " half way");
            Picture().Erase();
            UpdatePictures();
        }
        return out.str();
    }

private:
    std::optional<testtext::RecordingFont> font_;
};

// Shows of each kind at 100 % (the move changes the zoom), opacity 255,
// neutral colour.
auto ImageShow(const std::string& source, int32_t across, int32_t pattern, int32_t angle)
{
    return [=](int32_t anchor, Spot at, int32_t flags) {
        ShowPictureRange(1, 1, source, across, 1, at.x, at.y, pattern, 255, flags, 0, 100, 100, angle, anchor,
                         NEUTRAL, 0, false, false);
    };
}

auto SizedShow(const std::string& source, int32_t w, int32_t h)
{
    return [=](int32_t anchor, Spot at, int32_t flags) {
        ShowPictureRange(1, 1, source, w, h, at.x, at.y, 1, 255, flags, 0, 100, 100, 0, anchor, NEUTRAL, 0, false,
                         true);
    };
}

void FourCornerShow(int32_t anchor, Spot at, int32_t flags)
{
    ShowFourCornerPictureRange(1, 1, "sheet.png", 2, 1, at.x, at.y, at.x + 90, at.y + 10, at.x + 10, at.y + 70,
                               at.x + 100, at.y + 80, 2, 255, flags, 0, 100, 100, 0, anchor, NEUTRAL, 0, false);
}

void StringShow(int32_t anchor, Spot at, int32_t flags)
{
    ShowStringPictureRange(1, 1, "Zorv", at.x, at.y, 1, 255, flags, 0, 100, 100, 0, anchor, NEUTRAL, 0, false);
}

// Moves to 150 % across and 50 % down, turning on by `angle` tenths.
auto MoveTo(int32_t angle)
{
    return [=](Game_ScreenPicture& p, Spot to) {
        p.Move(to.x, to.y, KEEP_VALUE, KEEP_VALUE, KEEP_BLEND, MOVE_FRAMES, 150, 50, p.angle + angle, NEUTRAL, 0,
               false);
    };
}

void FourCornerMove(Game_ScreenPicture& p, Spot to)
{
    p.MoveFourCorner(to.x, to.y, to.x + 120, to.y - 10, to.x - 10, to.y + 60, to.x + 110, to.y + 90, KEEP_VALUE,
                     KEEP_VALUE, KEEP_BLEND, MOVE_FRAMES, 120, 80, 450, NEUTRAL, 0, false);
}

TEST_F(PictureDrawLog, EachKindAtEveryAnchorMatchesItsGoldenLog)
{
    const Spot at{200, 150};
    const Spot to{120, 90};
    const std::vector<LogKind> kinds = {
        {"plain", 250, false, at, to, ImageShow("sheet.png", 2, 2, 0), MoveTo(0)},
        {"turned_v229", 229, false, at, to, ImageShow("sheet.png", 2, 2, 300), MoveTo(300)},
        {"turned_v230", 230, false, at, to, ImageShow("sheet.png", 2, 2, 300), MoveTo(300)},
        {"sized", 250, false, at, to, SizedShow("skin.png", 151, 91), MoveTo(0)},
        {"four_corner", 250, false, at, to, FourCornerShow, FourCornerMove},
        {"string", 250, false, at, to, StringShow, MoveTo(300)},
        {"cut_out", 250, false, at, to, ImageShow("<CUT/X8-40/Y4-28>sheet.png", 1, 1, 0), MoveTo(0)},
    };
    for (const LogKind& kind : kinds)
        EXPECT_TRUE(testsupport::MatchesGoldenText("picture/draw_log_" + kind.name, Log(kind))) << kind.name;
}

TEST_F(PictureDrawLog, MapLinkedKindsOnALoopingMapMatchTheirGoldenLog)
{
    // A 960 x 640 map that loops both ways, seen from (64, 32): a picture
    // a map width left of the screen comes back once, one two map widths
    // right of it twice.
    GameMap.data.Header.Width = 30;
    GameMap.data.Header.Height = 20;
    GameMap.loopX = GameMap.loopY = 1;
    GameMap.displayX = 4 * 64;
    GameMap.displayY = 4 * 32;
    const Spot at{-800, 100};
    const Spot to{4600, 1800};
    const std::vector<LogKind> kinds = {
        {"map_plain", 250, true, at, to, ImageShow("sheet.png", 2, 2, 0), MoveTo(0)},
        {"map_turned", 250, true, at, to, ImageShow("sheet.png", 2, 2, 300), MoveTo(300)},
        {"map_sized", 250, true, at, to, SizedShow("<SQUARE>", 41, 31), MoveTo(0)},
        {"map_four_corner", 250, true, at, to, FourCornerShow, FourCornerMove},
        {"map_string", 250, true, at, to, StringShow, MoveTo(0)},
    };
    for (const LogKind& kind : kinds)
        EXPECT_TRUE(testsupport::MatchesGoldenText("picture/draw_log_" + kind.name, Log(kind))) << kind.name;
}

} // namespace
