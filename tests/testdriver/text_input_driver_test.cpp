// Text-entry fields driven by the driver's input script, as a player's
// keyboard and IME would drive them in the running game.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/system_services.h"
#include "platform/text_input.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

struct Field {
    int maxBytes = 4;
    bool cancelAllowed = true;
    std::string start;
};

struct Outcome {
    std::string content;
    int status = -1;
    bool textInputBefore = true;  // SDL's text input before the field opened
    bool textInputAfter = true;   // and after it was deleted
};

// Runs the demo for a few frames (its own entry opens much later): the
// field is made at frame 1, the script applies from frame 2, and the field
// is read and deleted at the frame after the script's last event.
Outcome RunField(const Field& field, const std::string& script)
{
    testsupport::TempFolder game("field");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    std::string error;
    EXPECT_TRUE(testdriver::ParseInputScript(script, o.input, error)) << error;
    int lastFrame = 1;
    for (const auto& e : o.input) lastFrame = std::max(lastFrame, e.frame);
    o.frames = lastFrame + 2;
    Outcome out;
    int handle = 0;
    o.onFrame = [&](int frame) {
        if (frame == 1) {
            out.textInputBefore = SDL_IsTextInputActive();
            handle = platform::CreateTextInput(field.maxBytes, field.cancelAllowed ? 1 : 0, 0, 0, 0, 0);
            platform::SetTextInputContent(handle, field.start);
            platform::ActivateTextInput(handle);
        }
        if (frame == lastFrame + 1) {
            out.content = platform::GetTextInputContent(handle);
            out.status = platform::GetTextInputStatus(handle);
            platform::DeleteTextInput(handle);
            out.textInputAfter = SDL_IsTextInputActive();
        }
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    return out;
}

TEST(TextInputDriver, ScriptedTypingEditingAndIme)
{
    const struct {
        const char* name;
        Field field;
        const char* script;
        const char* content;
        int status;
    } cases[] = {
        {"typed and confirmed", {}, "2 text \"ab\\c\"\n3 key 28 down\n4 key 28 up\n", "ab\\c",
         platform::TEXT_INPUT_CONFIRMED},
        {"a character that does not fit", {}, "2 text \"あb\"\n3 text \"c\"\n", "あb", platform::TEXT_INPUT_TYPING},
        {"start text cut", {4, true, "あいう"}, "", "あ", platform::TEXT_INPUT_TYPING},
        {"Escape cancels", {}, "2 key 1 down\n3 key 1 up\n", "", platform::TEXT_INPUT_CANCELLED},
        {"Escape without cancel", {4, false, ""}, "2 key 1 down\n3 key 1 up\n", "", platform::TEXT_INPUT_TYPING},
        {"Left then Backspace", {9, true, "あいう"}, "2 key 203 down\n3 key 203 up\n4 key 14 down\n5 key 14 up\n",
         "あう", platform::TEXT_INPUT_TYPING},
        {"Ctrl+V", {}, "2 key 29 down\n3 key 47 down\n4 key 47 up\n5 key 29 up\n", "xy", platform::TEXT_INPUT_TYPING},
        {"text after confirming", {}, "2 key 28 down\n3 key 28 up\n4 text \"z\"\n", "", platform::TEXT_INPUT_CONFIRMED},
        {"composition stays out", {12, true, ""}, "2 compose \"にほん\" 0 3\n3 key 28 down\n4 key 28 up\n", "",
         platform::TEXT_INPUT_TYPING},
        {"composition committed", {12, true, ""}, "2 compose \"にほん\" 0 3\n3 text \"日本\"\n", "日本",
         platform::TEXT_INPUT_TYPING},
    };
    for (const auto& c : cases) {
        platform::SetClipboardText("x\ny");
        const Outcome out = RunField(c.field, c.script);
        EXPECT_EQ(out.content, c.content) << c.name;
        EXPECT_EQ(out.status, c.status) << c.name;
        EXPECT_FALSE(out.textInputBefore) << c.name;
        EXPECT_FALSE(out.textInputAfter) << c.name;
    }
}

} // namespace
