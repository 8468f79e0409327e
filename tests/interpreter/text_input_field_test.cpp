// The string-input entry on the platform's real field: what the run stores
// for typed text, Escape and the scripted Enter; and the field's drawing:
// which interpreter's field is drawn, where, in which colours and render
// type.
#include <gtest/gtest.h>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/database.h"
#include "interpreter/text_entry.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_graphics.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/text_input.h"
#include "runtime/frame_services.h"
#include "tests/interpreter/harness.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"
#include "text/fonts.h"

namespace interpreter_test {
namespace {

constexpr int32_t STRING0 = 3000000;
constexpr int ESCAPE = 0x01;
constexpr int ENTER = 0x1C;

void Press(platform::ScriptedInput& input, int key)
{
    input.SetKey(key, true);
    input.SetKey(key, false);
}

// Opens an entry on the interpreter as the string-input command does.
void OpenEntry(Game_Interpreter& in, const std::string& preset, bool cancelAllowed, const std::string& start = "")
{
    in.textInputHandle = GetTextEntryService().Open(12, cancelAllowed, start);
    in.textInputTarget = STRING0;
    in.textInputText = preset;
    in.textInputNoCancel = cancelAllowed ? 0 : 1;
    Display.TextInputOpen = 1;
    SystemState.textInputState = 1;
}

TEST(RealTextEntry, StoresWhatWasTypedOrThePresetAlone)
{
    const struct {
        const char* name;
        int version;
        bool cancelAllowed;
        bool escape;       // Escape pressed (on the field and in the input record)
        bool forcedEnter;  // the automatic input command's Enter
        const char* stored;  // null: still open
        bool vanished = false;  // the field is gone before the frame
    } cases[] = {
        {"typed and confirmed", 250, true, false, false, "pc\x01\x02\x01" "d"},
        {"Escape without cancel at 231 is ignored", 231, false, true, false, nullptr},
        {"Escape without cancel at 202 cancels", 202, false, true, false, "p"},
        {"Escape with cancel", 250, true, true, false, "p"},
        {"a scripted Enter confirms", 250, false, false, true, "pc\x01\x02\x01" "d"},
        {"a field that is gone reads as cancelled", 250, true, false, false, "p", true},
    };
    for (const auto& c : cases) {
        Harness h;
        platform::ScriptedInput input;
        h.SetDataVersion(c.version);
        h.SetCommonEvent(0, {Probe()});
        h.Start();
        h.Main().StartCommonEvent(1, 0);
        OpenEntry(h.Main(), "p", c.cancelAllowed);
        input.TypeText("c\\d");
        if (c.escape) Press(input, ESCAPE);
        if (!c.escape && !c.forcedEnter) Press(input, ENTER);
        Input.EscPressed = c.escape ? 1 : 0;
        Input.ForcedEnter = c.forcedEnter ? 1 : 0;
        const int32_t handle = h.Main().textInputHandle;
        if (c.vanished) platform::DeleteTextInput(handle);
        h.RunFrame();
        if (!c.stored) {
            EXPECT_EQ(h.Main().textInputHandle, handle) << c.name;
            EXPECT_EQ(platform::GetTextInputStatus(handle), platform::TEXT_INPUT_TYPING) << c.name;
            EXPECT_TRUE(h.ProbeLines().empty()) << c.name;
            platform::DeleteTextInput(handle);
            h.Main().textInputHandle = 0;
            continue;
        }
        EXPECT_EQ(h.Text(STRING0), c.stored) << c.name;
        EXPECT_EQ(SystemState.textInputState, c.stored == std::string("p") ? -1 : 0) << c.name;
        EXPECT_EQ(h.Main().textInputHandle, 0) << c.name;
        // The run deleted the field.
        EXPECT_EQ(platform::GetTextInputStatus(handle), -1) << c.name;
        EXPECT_EQ(platform::CountTextInputs(), 0) << c.name;
        EXPECT_EQ(h.ProbeLines().size(), 1u) << c.name;
    }
}

TEST(RealTextEntry, StartTextAndLimitReachTheField)
{
    Harness h;
    Game_Interpreter owner;
    owner.textInputHandle = GetTextEntryService().Open(4, true, "あいう");
    EXPECT_EQ(platform::GetTextInputContent(owner.textInputHandle), "あ");
    EXPECT_TRUE(GetTextEntryService().IsOpen(owner.textInputHandle));
    const int32_t handle = owner.textInputHandle;
    owner.textInputTarget = STRING0;
    owner.textInputText = "kept";
    // Only the owner closes its field, writing the preset alone.
    {
        Game_Interpreter gone(std::move(owner));
    }
    EXPECT_EQ(platform::GetTextInputStatus(handle), -1);
    EXPECT_EQ(h.Text(STRING0), "kept");
    EXPECT_FALSE(GetTextEntryService().IsOpen(handle));
}

// The field's platform calls, in order.
class RecordingField : public PictureGraphics, public FontKit {
public:
    RecordingField()
    {
        SetPictureGraphics(this);
        SetFontKit(this);
    }
    ~RecordingField() override
    {
        SetPictureGraphics(nullptr);
        SetFontKit(nullptr);
    }
    int SetTextInputColours(const platform::TextInputColours& c) override
    {
        colours.push_back(c);
        return 0;
    }
    int DrawTextInput(int x, int y, int handle, int cursorFlag) override
    {
        draws.push_back({x, y, handle, cursorFlag});
        return 0;
    }
    void SetDefaultFontRenderType(int renderType) override { renderTypes.push_back(renderType); }

    std::vector<platform::TextInputColours> colours;
    std::vector<std::array<int, 4>> draws;
    std::vector<int> renderTypes;
};

// The system database's text colours (type 12), rows 0-12.
void SetTextColourRow(int row, int red, int green, int blue)
{
    if (SystemDatabase.typeData.size() <= 12) {
        SystemDatabase.typeData.resize(13);
        SystemDatabase.typeDefs.resize(13);
    }
    DatabaseTypeData& data = SystemDatabase.typeData[12];
    DatabaseTypeDef& def = SystemDatabase.typeDefs[12];
    if (data.itemCodes.size() < 3) {
        data.itemCodes = {NUMBER_ITEM_BASE, NUMBER_ITEM_BASE + 1, NUMBER_ITEM_BASE + 2};
        def.itemNames.resize(3);
        def.itemDefaults.assign(3, 0);
        def.dataNames.resize(13);
        SystemDatabase.SetDataCount(12, 13);
    }
    SystemDatabase.SetNumber(12, row, 0, red);
    SystemDatabase.SetNumber(12, row, 1, green);
    SystemDatabase.SetNumber(12, row, 2, blue);
}

void DrawFields() { FrameServices().DrawTextInputFields(); }

TEST(TextInputField, DrawnAtTheZoomedPlaceInTheTextColours)
{
    Harness h;
    RecordingField kit;
    DrawScreenZoom = 2;
    SystemState.textInputX = 100;
    SystemState.textInputY = 50;
    SetTextColourRow(10, 255, 255, -5);
    SetTextColourRow(11, 300, 1, 2);
    SetTextColourRow(12, 3, 4, 5);
    h.Main().textInputHandle = 77;
    DrawFields();
    ASSERT_EQ(kit.draws.size(), 1u);
    EXPECT_EQ(kit.draws[0], (std::array<int, 4>{200, 100, 77, 1}));
    const int c10 = 0xFFFF00, c11 = 0xFF0102, c12 = 0x030405;
    platform::TextInputColours expected{c10, 0, c10, 0, c11, 0, c10, 0, c12, 0, c10, 0, c12, 0};
    std::fill(expected.begin() + 20, expected.end(), -1);
    ASSERT_EQ(kit.colours.size(), 1u);
    EXPECT_EQ(kit.colours[0], expected);

    // Rows are read again for every drawn frame.
    SetTextColourRow(10, 1, 2, 3);
    DrawFields();
    ASSERT_EQ(kit.colours.size(), 2u);
    EXPECT_EQ(kit.colours[1][0], 0x010203);

    // No field, nothing drawn.
    h.Main().textInputHandle = 0;
    DrawFields();
    EXPECT_EQ(kit.draws.size(), 2u);
}

TEST(TextInputField, ModeChoosesTheRenderType)
{
    Harness h;
    RecordingField kit;
    h.Main().textInputHandle = 5;
    for (int32_t mode : {0, 1, 2, 3, 7, -1}) {
        SystemState.textInputMode = mode;
        DrawFields();
    }
    // 7 and -1 (set directly, past the special value's clamp) keep the
    // render type as it was.
    EXPECT_EQ(kit.renderTypes, (std::vector<int>{0, 0x22, 1, 0x23}));
    EXPECT_EQ(kit.draws.size(), 6u);
}

TEST(TextInputField, TheInnermostFirstChildDraws)
{
    Harness h;
    RecordingField kit;
    // A map event's interpreter that called a common event which opened
    // the field: visited through the map event.
    Game_Event& event = h.AddMapEvent(1, {Probe()});
    event.interpreters.Make();
    Game_Interpreter& mapRun = event.interpreters.front();
    mapRun.textInputHandle = 9;  // the caller's own field is not the one shown
    mapRun.children.resize(1);
    mapRun.children.front().children.resize(1);
    mapRun.children.front().children.front().textInputHandle = 31;
    h.AddParallelCommonEvent(2);
    GameMap.parallelCommonEvents.back().Interpreters.resize(1);
    GameMap.parallelCommonEvents.back().Interpreters.front().textInputHandle = 44;
    SystemState.mainInterpreter.textInputHandle = 12;
    DrawFields();
    std::vector<int> handles;
    for (const auto& d : kit.draws) handles.push_back(d[2]);
    // Main interpreter, map events, then parallel common events.
    EXPECT_EQ(handles, (std::vector<int>{12, 31, 44}));

    // A child without a field hides its caller's.
    mapRun.children.front().children.front().textInputHandle = 0;
    kit.draws.clear();
    DrawFields();
    EXPECT_EQ(kit.draws.size(), 2u);
    SystemState.mainInterpreter.textInputHandle = 0;
    mapRun.textInputHandle = 0;
    GameMap.parallelCommonEvents.back().Interpreters.front().textInputHandle = 0;
}

// The real drawing at the zoomed place: text in row 10's colour, the caret
// by the clock.
TEST(TextInputField, DrawsOnTheScreen)
{
    if (!testsupport::SetUpGraphics(640, 480)) GTEST_SKIP() << "no OpenGL ES 3 context";
    testsupport::UseTestFonts();
    Harness h;
    platform::ChangeDefaultFont("", -1, 24, 0, 5);
    DrawScreenZoom = 2;
    SystemState.textInputX = 100;
    SystemState.textInputY = 50;
    SystemState.textInputMode = 0;
    SetTextColourRow(10, 255, 255, -5);
    SetTextColourRow(11, 0, 0, 0);
    SetTextColourRow(12, 0, 0, 0);
    OpenEntry(h.Main(), "", true, "H");
    const int width = platform::GetDefaultFontTextWidth("H");
    auto draw = [] {
        platform::SelectBlendMode(platform::BLEND_NONE, 0);
        platform::DrawRectangle(0, 0, 640, 480, 0, 1);
        DrawFields();
        return platform::ReadImagePixels(platform::SCREEN_TARGET);
    };
    auto count = [](const std::vector<uint8_t>& rgba, int x1, int y1, int x2, int y2, testsupport::Rgba colour) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (testsupport::PixelAt(rgba, 640, x, y) == colour) ++n;
        return n;
    };
    const testsupport::Rgba yellow{255, 255, 0, 255};
    std::vector<uint8_t> shown = draw();
    const int all = count(shown, 0, 0, 640, 480, yellow);
    // The text and the caret (both row 10's colour), all inside the field.
    EXPECT_GT(all, 2 * 24);
    EXPECT_EQ(count(shown, 200, 100, 200 + width + 2, 100 + 24, yellow), all);
    EXPECT_EQ(count(shown, 200 + width, 100, 200 + width + 2, 100 + 24, yellow), 2 * 24);
    // 600 ms later the caret is hidden.
    h.clock.AdvanceMilliseconds(600);
    std::vector<uint8_t> hidden = draw();
    EXPECT_EQ(count(hidden, 200 + width, 100, 200 + width + 2, 100 + 24, yellow), 0);
    EXPECT_GT(count(hidden, 0, 0, 640, 480, yellow), 0);
    platform::DeleteTextInput(h.Main().textInputHandle);
    h.Main().textInputHandle = 0;
    platform::ReleaseAllFonts();
}

} // namespace
} // namespace interpreter_test
