// The text-entry field: typing, the byte limit, editing keys, paste, the
// IME's composition, how it ends, SDL's text input following the active
// field, and its drawing.
#include "platform/clock.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/system_services.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::Rgba;

namespace {

// Key numbers as ScriptedInput::SetKey takes them, one for each key the tests press.
constexpr int ESCAPE = 0x01;
constexpr int BACKSPACE = 0x0E;
constexpr int ENTER = 0x1C;
constexpr int CTRL = 0x1D;
constexpr int SHIFT = 0x2A;
constexpr int V = 0x2F;
constexpr int KEYPAD_ENTER = 0x9C;
constexpr int HOME = 0xC7;
constexpr int LEFT = 0xCB;
constexpr int RIGHT = 0xCD;
constexpr int END = 0xCF;
constexpr int DEL = 0xD3;

void Press(platform::ScriptedInput& input, int key)
{
    // A full press, down then up, so no key stays held into the next step.
    input.SetKey(key, true);
    input.SetKey(key, false);
}

void PressWith(platform::ScriptedInput& input, int modifier, int key)
{
    // The modifier is held only around this one press and released afterwards, so later presses
    // are unmodified.
    input.SetKey(modifier, true);
    Press(input, key);
    input.SetKey(modifier, false);
}

// An active field of the given maximum with a starting text.
int OpenField(int maxBytes, bool cancelAllowed, const std::string& start = "")
{
    // The content is set before activation. Activating a field gives it the keyboard and takes it
    // from any field activated earlier, as OnlyTheActiveFieldTakesInput checks.
    const int handle = platform::CreateTextInput(maxBytes, cancelAllowed ? 1 : 0, 0, 0, 0, 0);
    EXPECT_GT(handle, 0);
    platform::SetTextInputContent(handle, start);
    platform::ActivateTextInput(handle);
    return handle;
}

TEST(TextInput, TypingEditingAndEnding)
{
    using Steps = std::function<void(platform::ScriptedInput&)>;
    // Each row gives a field's byte limit, its cancel permission and starting text, the input
    // applied, and the content and status expected afterwards.
    const struct {
        const char* name;
        int maxBytes;
        bool cancelAllowed;
        const char* start;
        Steps steps;
        const char* content;
        int status;
    } cases[] = {
        {"typed text keeps its backslash", 4, true, "",
         [](auto& in) {
             in.TypeText("ab\\c");
             Press(in, ENTER);
         },
         "ab\\c", platform::TEXT_INPUT_CONFIRMED},
        {"keypad Enter confirms", 4, true, "", [](auto& in) { Press(in, KEYPAD_ENTER); }, "",
         platform::TEXT_INPUT_CONFIRMED},
        {"a character that does not fit whole is refused", 4, true, "",
         [](auto& in) {
             // あ takes three UTF-8 bytes and b one, filling the 4-byte limit. The c typed
             // afterwards is refused.
             in.TypeText("あb");
             in.TypeText("c");
         },
         "あb", platform::TEXT_INPUT_TYPING},
        {"the first refused character ends the insertion", 4, true, "",
         [](auto& in) { in.TypeText("abあc"); }, "ab", platform::TEXT_INPUT_TYPING},
        {"a start text is cut at a character boundary", 4, true, "あいう", [](auto&) {}, "あ",
         platform::TEXT_INPUT_TYPING},
        {"Escape cancels when allowed", 4, true, "", [](auto& in) { Press(in, ESCAPE); }, "",
         platform::TEXT_INPUT_CANCELLED},
        {"Escape is ignored otherwise", 4, false, "", [](auto& in) { Press(in, ESCAPE); }, "",
         platform::TEXT_INPUT_TYPING},
        {"Left then Backspace removes one character", 9, true, "あいう",
         [](auto& in) {
             // Left puts the caret before う, and Backspace removes the whole three-byte い rather
             // than one byte of it.
             Press(in, LEFT);
             Press(in, BACKSPACE);
         },
         "あう", platform::TEXT_INPUT_TYPING},
        {"Home then Delete, End then typing", 9, true, "abc",
         [](auto& in) {
             Press(in, HOME);
             Press(in, DEL);
             Press(in, END);
             in.TypeText("d");
         },
         "bcd", platform::TEXT_INPUT_TYPING},
        {"Right stops at the end, Backspace at the start", 9, true, "aい",
         [](auto& in) {
             // Right at the end does nothing, and Backspace at the start does nothing. Right then
             // steps over a, so x lands between a and い.
             Press(in, RIGHT);
             Press(in, HOME);
             Press(in, BACKSPACE);
             Press(in, RIGHT);
             in.TypeText("x");
         },
         "axい", platform::TEXT_INPUT_TYPING},
        {"Shift selects and typing replaces the selection", 9, true, "abcd",
         [](auto& in) {
             // The caret starts between c and d. Two Shift+Left presses select b and c, and Z
             // replaces both.
             Press(in, LEFT);
             PressWith(in, SHIFT, LEFT);
             PressWith(in, SHIFT, LEFT);
             in.TypeText("Z");
         },
         "aZd", platform::TEXT_INPUT_TYPING},
        {"a selection goes with Backspace", 9, true, "abcd",
         [](auto& in) {
             // Shift+Home selects everything. Right collapses the selection at its end, so
             // Shift+Left then selects only d and Backspace removes just that.
             PressWith(in, SHIFT, HOME);
             Press(in, RIGHT);  // back to the selection's end, unselected
             PressWith(in, SHIFT, LEFT);
             Press(in, BACKSPACE);
         },
         "abc", platform::TEXT_INPUT_TYPING},
        {"Ctrl+V pastes one line", 4, true, "",
         [](auto& in) {
             // The newline is dropped rather than ending the paste: both lines arrive, joined.
             platform::SetClipboardText("x\ny");
             PressWith(in, CTRL, V);
         },
         "xy", platform::TEXT_INPUT_TYPING},
        {"paste drops CR and the marker byte, within the limit", 5, true, "a",
         [](auto& in) {
             // The limit is 5 bytes and a takes 1. b adds 1, CR and the marker bytes are dropped,
             // and あ adds 3, reaching 5, so c no longer fits.
             platform::SetClipboardText("b\r\x01\x01あc");
             PressWith(in, CTRL, V);
         },
         "abあ", platform::TEXT_INPUT_TYPING},
        {"V without Ctrl does not paste", 4, true, "",
         [](auto& in) {
             platform::SetClipboardText("zz");
             Press(in, V);
         },
         "", platform::TEXT_INPUT_TYPING},
        {"text after confirming is ignored", 4, true, "",
         [](auto& in) {
             // After Enter the field ignores typing, Backspace and Escape, keeping both its
             // content and the confirmed status.
             in.TypeText("a");
             Press(in, ENTER);
             in.TypeText("b");
             Press(in, BACKSPACE);
             Press(in, ESCAPE);
         },
         "a", platform::TEXT_INPUT_CONFIRMED},
    };
    // Every row gets a fresh field and input source, and the field is deleted at the end, so the
    // next row's field is the only one open.
    for (const auto& c : cases) {
        platform::ScriptedInput input;
        const int handle = OpenField(c.maxBytes, c.cancelAllowed, c.start);
        c.steps(input);
        EXPECT_EQ(platform::GetTextInputContent(handle), c.content) << c.name;
        EXPECT_EQ(platform::GetTextInputStatus(handle), c.status) << c.name;
        platform::DeleteTextInput(handle);
    }
}

TEST(TextInput, CompositionStaysOutOfTheContentUntilCommitted)
{
    platform::ScriptedInput input;
    const int handle = OpenField(12, true);
    // The composition is shown but not stored: the content stays empty until the IME commits.
    input.Compose("にほん", 0, 3);
    EXPECT_EQ(platform::GetTextInputContent(handle), "");
    // The IME owns Enter and the editing keys while it composes.
    Press(input, ENTER);
    Press(input, ESCAPE);
    EXPECT_EQ(platform::GetTextInputStatus(handle), platform::TEXT_INPUT_TYPING);
    // Committed text enters the content and ends the composition, so the next Enter confirms
    // again.
    input.TypeText("日本");
    EXPECT_EQ(platform::GetTextInputContent(handle), "日本");
    Press(input, ENTER);
    EXPECT_EQ(platform::GetTextInputStatus(handle), platform::TEXT_INPUT_CONFIRMED);
    platform::DeleteTextInput(handle);

    // Switched off, the IME's compositions are not taken.
    const int other = OpenField(12, true);
    // With the IME switched off, the composition is not taken, so Enter reaches the field and
    // confirms the empty content. The switch is global and is turned back on afterwards.
    platform::EnableImeInput(0);
    input.Compose("にほん", 0, 3);
    Press(input, ENTER);
    EXPECT_EQ(platform::GetTextInputStatus(other), platform::TEXT_INPUT_CONFIRMED);
    platform::EnableImeInput(1);
    platform::DeleteTextInput(other);
}

TEST(TextInput, OnlyTheActiveFieldTakesInput)
{
    platform::ScriptedInput input;
    const int first = OpenField(8, true);
    const int second = OpenField(8, true);
    // The field opened last holds the keyboard.
    input.TypeText("a");
    EXPECT_EQ(platform::GetTextInputContent(first), "");
    EXPECT_EQ(platform::GetTextInputContent(second), "a");
    // Deleting the active one leaves no field with the keyboard.
    platform::DeleteTextInput(second);
    input.TypeText("b");
    EXPECT_EQ(platform::GetTextInputContent(first), "");
    platform::DeleteTextInput(first);
}

TEST(TextInput, BadHandlesAndDoubleDeletesAreHarmless)
{
    // A byte limit of 0 is rejected.
    EXPECT_EQ(platform::CreateTextInput(0, 1, 0, 0, 0, 0), -1);
    const int handle = OpenField(4, true);
    EXPECT_EQ(platform::DeleteTextInput(handle), 0);
    EXPECT_EQ(platform::DeleteTextInput(handle), -1);
    EXPECT_EQ(platform::DrawTextInput(0, 0, handle, 1), -1);
    EXPECT_EQ(platform::GetTextInputStatus(handle), -1);
    // A dead handle reads as empty content rather than failing.
    EXPECT_EQ(platform::GetTextInputContent(handle), "");
    EXPECT_EQ(platform::SetTextInputContent(handle, "x"), -1);
    EXPECT_EQ(platform::ActivateTextInput(handle), -1);
    EXPECT_EQ(platform::ActivateTextInput(0), -1);
    // A handle made again from the freed slot is not the old one.
    const int again = OpenField(4, true);
    // Reusing the freed slot yields a different handle value, and the old one stays invalid.
    EXPECT_NE(again, handle);
    EXPECT_EQ(platform::GetTextInputStatus(handle), -1);
    platform::DeleteTextInput(again);
}

TEST(TextInput, ColourSlotsKeepWhatIsGivenAsNegative)
{
    const platform::TextInputColours before = platform::GetTextInputColours();
    platform::TextInputColours change;
    // Slots given as -1 keep their current colour. Only slots 0 and 3 change, and the saved set is
    // restored because the colours are global.
    change.fill(-1);
    change[0] = 0x123456;
    change[3] = 0x654321;
    platform::SetTextInputColours(change);
    platform::TextInputColours expected = before;
    expected[0] = 0x123456;
    expected[3] = 0x654321;
    EXPECT_EQ(platform::GetTextInputColours(), expected);
    platform::SetTextInputColours(before);
}

// SDL's text input (and the IME) runs only while a field is active.
TEST(TextInputWindow, SdlTextInputFollowsTheActiveField)
{
    // StartUp on a headless screen provides the SDL state needed to query text input.
    platform::SetHeadless(true);
    ASSERT_EQ(platform::ConfigureScreen(320, 240, 32, 60), 0);
    ASSERT_EQ(platform::StartUp(), 0);
    EXPECT_FALSE(SDL_IsTextInputActive());
    const int first = OpenField(8, true);
    const int second = OpenField(8, true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The first field was not the active one, so deleting it leaves text input on for the second.
    platform::DeleteTextInput(first);
    EXPECT_TRUE(SDL_IsTextInputActive());
    platform::DeleteTextInput(second);
    EXPECT_FALSE(SDL_IsTextInputActive());
    // A second delete of the same handle changes nothing.
    platform::DeleteTextInput(second);
    EXPECT_FALSE(SDL_IsTextInputActive());

    // Committed text and compositions arrive as SDL events.
    const int field = OpenField(16, true);
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, "か", sizeof e.edit.text);
    e.edit.start = 0;
    e.edit.length = 1;
    // A composition begins, so the Enter queued after it goes to the IME and the field keeps
    // typing.
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
    platform::PumpMessages();
    EXPECT_EQ(platform::GetTextInputStatus(field), platform::TEXT_INPUT_TYPING);
    e = {};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "下", sizeof e.text.text);
    // The committed text ends the composition; keypad Enter then confirms. Both events are queued
    // before one pump and handled in order.
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    e.key.keysym.sym = SDLK_KP_ENTER;
    SDL_PushEvent(&e);
    platform::PumpMessages();
    EXPECT_EQ(platform::GetTextInputContent(field), "下");
    EXPECT_EQ(platform::GetTextInputStatus(field), platform::TEXT_INPUT_CONFIRMED);

    // The platform's end takes every field with it.
    platform::ShutDown();
    EXPECT_EQ(platform::GetTextInputStatus(field), -1);
    EXPECT_EQ(platform::CountTextInputs(), 0);
}

class TextInputDrawing : public ::testing::Test {
protected:
    static constexpr int W = 160;
    static constexpr int H = 40;

    void SetUp() override
    {
        // Without an OpenGL ES 3 context the tests are skipped, not failed.
        if (!testsupport::SetUpGraphics(W, H)) GTEST_SKIP() << "no OpenGL ES 3 context";
        testsupport::UseTestFonts();
        // Sets the default font to the height of 16 that the caret and underline checks below
        // count in.
        platform::ChangeDefaultFont("", -1, 16, 0, 5);
        saved_ = platform::GetTextInputColours();
        platform::TextInputColours colours;
        // Unset slots are 0, so only the colours listed below can match the counts.
        colours.fill(0);
        colours[0] = 0xFFFF00;   // text
        colours[2] = 0x00FF00;   // caret
        colours[4] = 0xFF0000;   // composition underline
        colours[6] = 0x00FFFF;   // composition text
        colours[8] = 0x0000FF;   // clause background
        colours[10] = 0xFFFFFF;  // selected text
        colours[12] = 0x808080;  // selection background
        platform::SetTextInputColours(colours);
    }
    void TearDown() override
    {
        platform::SetTextInputColours(saved_);
        platform::ReleaseAllFonts();
    }

    static std::vector<uint8_t> Draw(int handle, int cursorFlag)
    {
        // Blending is off so the rectangle overwrites the previous frame entirely, and each draw
        // starts from a cleared screen. The field is drawn at (10, 8).
        platform::SelectBlendMode(platform::BLEND_NONE, 0);
        platform::DrawRectangle(0, 0, W, H, 0, 1);
        EXPECT_EQ(platform::DrawTextInput(10, 8, handle, cursorFlag), 0);
        return platform::ReadImagePixels(platform::SCREEN_TARGET);
    }
    // How many pixels of a colour lie in columns [x1, x2).
    static int Count(const std::vector<uint8_t>& rgba, int x1, int x2, Rgba colour)
    {
        // Only exact colour matches count, so antialiased edge pixels are missed. That is why the
        // text checks use lower bounds.
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = x1; x < x2; ++x)
                if (testsupport::PixelAt(rgba, W, x, y) == colour) ++n;
        return n;
    }

    platform::TextInputColours saved_{};
};

TEST_F(TextInputDrawing, TextCaretAndBlink)
{
    // The fake clock drives the caret blink, so timing is set exactly by the advances below.
    platform::FakeClock clock;
    const int handle = OpenField(8, true, "AB");
    const int width = platform::GetDefaultFontTextWidth("AB");
    const Rgba yellow{255, 255, 0, 255};
    const Rgba green{0, 255, 0, 255};
    std::vector<uint8_t> shown = Draw(handle, 1);
    EXPECT_GT(Count(shown, 10, 10 + width, yellow), 20);
    // The caret: 2 px wide after the text, one font height tall.
    EXPECT_EQ(Count(shown, 0, W, green), 2 * 16);
    // Top-left corner at the text's end, bottom-right one column over and 15 rows down.
    EXPECT_EQ(testsupport::PixelAt(shown, W, 10 + width, 8), green);
    EXPECT_EQ(testsupport::PixelAt(shown, W, 10 + width + 1, 8 + 15), green);
    // Hidden from 500 ms to 1000 ms after the last edit; never with flag 0.
    clock.AdvanceMilliseconds(600);
    EXPECT_EQ(Count(Draw(handle, 1), 0, W, green), 0);
    clock.AdvanceMilliseconds(500);
    EXPECT_EQ(Count(Draw(handle, 1), 0, W, green), 2 * 16);
    EXPECT_EQ(Count(Draw(handle, 0), 0, W, green), 0);
    platform::DeleteTextInput(handle);
}

TEST_F(TextInputDrawing, CompositionAtTheCaretAndSelection)
{
    platform::FakeClock clock;
    platform::ScriptedInput input;
    const int handle = OpenField(16, true, "AB");
    // The caret moves between A and B, so the composition is inserted there.
    Press(input, LEFT);
    // The clause under conversion is ほ, spanning from the width of に to the width of にほ.
    input.Compose("にほん", 1, 1);
    const int before = platform::GetDefaultFontTextWidth("A");
    const int composition = platform::GetDefaultFontTextWidth("にほん");
    const int clauseFrom = platform::GetDefaultFontTextWidth("に");
    const int clauseTo = platform::GetDefaultFontTextWidth("にほ");
    const std::vector<uint8_t> pixels = Draw(handle, 1);
    const Rgba red{255, 0, 0, 255};
    // The underline runs under the whole composition, on its last row.
    for (int x = 10 + before; x < 10 + before + composition; x += 3)
        EXPECT_EQ(testsupport::PixelAt(pixels, W, x, 8 + 15), red) << x;
    EXPECT_NE(testsupport::PixelAt(pixels, W, 10 + before - 1, 8 + 15), red);
    EXPECT_GT(Count(pixels, 10 + before, 10 + before + composition, Rgba{0, 255, 255, 255}), 10);
    // The clause being converted sits on its background, the caret at its start.
    EXPECT_GT(Count(pixels, 10 + before + clauseFrom + 2, 10 + before + clauseTo, Rgba{0, 0, 255, 255}), 20);
    EXPECT_EQ(testsupport::PixelAt(pixels, W, 10 + before + clauseFrom, 8 + 2), (Rgba{0, 255, 0, 255}));
    // The content after the caret follows the composition.
    EXPECT_GT(Count(pixels, 10 + before + composition, W, Rgba{255, 255, 0, 255}), 10);

    // Empty text and an empty composition end the composition without adding anything.
    input.TypeText("");
    input.Compose("", 0, 0);
    // Shift+Left from between A and B selects A. Drawing with flag 0 keeps the caret out of the
    // counted pixels.
    PressWith(input, SHIFT, LEFT);
    const std::vector<uint8_t> selected = Draw(handle, 0);
    EXPECT_GT(Count(selected, 10, 10 + before, Rgba{128, 128, 128, 255}), 20);
    EXPECT_GT(Count(selected, 10, 10 + before, Rgba{255, 255, 255, 255}), 5);
    // Selected text is drawn only in the selection colour, with no ordinary text colour left over.
    EXPECT_EQ(Count(selected, 10, 10 + before, Rgba{255, 255, 0, 255}), 0);
    platform::DeleteTextInput(handle);
}

} // namespace
