// The message and choice commands with their windows, frame by frame in the
// order the frame update runs them (interpreters, choice window, message
// window), over the recording font: what is handed over, when the windows
// open, reveal and close, what the player's input answers, and what the
// waiting scripts get back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/system_services.h"
#include "runtime/game_state.h"
#include "sound/sound_manager.h"
#include "tests/interpreter/harness.h"
#include "tests/support/sound_recorder.h"
#include "tests/text/recording_font.h"
#include "text/choice_window.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/message_window.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"

namespace {

using namespace interpreter_test;
using testsupport::SoundRecorder;

constexpr int32_t V0 = 2000000;

struct Keys {
    bool decide = false;
    bool cancel = false;
    int32_t direction = 0;
    bool leftClick = false;
    bool rightClick = false;
    int32_t mouseX = -1000;
    int32_t mouseY = -1000;
};

// Sub-images of fake images (the cursor tests' handles) are fakes too.
class WindowFont : public testtext::RecordingFont {
public:
    int CreateSubImage(int x, int y, int width, int height, int source) override
    {
        if (source < FAKE_IMAGES) return RecordingFont::CreateSubImage(x, y, width, height, source);
        return ++lastFake;
    }
    int ReleaseHandle(int image) override
    {
        if (image < FAKE_IMAGES) return RecordingFont::ReleaseHandle(image);
        ++fakeReleases;
        return 0;
    }
    static constexpr int FAKE_IMAGES = 1 << 28;
    int lastFake = FAKE_IMAGES;
    int fakeReleases = 0;
};

class MessageWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gamekit::DatabaseSpec db = gamekit::DemoSystemDatabase();
        // Three SE entries whose files are in the game folder, so the
        // choice sounds play. The files differ in length: the size a load
        // reports tells which entry it was.
        const std::vector<std::string> seFiles = {"decide.wav", "cursor.wav", "cancel.wav"};
        db.types[3].rows.clear();
        DataFolderPath = ExeFolder + DataFolderName;
        for (size_t entry = 0; entry < seFiles.size(); ++entry) {
            db.types[3].rows.push_back({{100, 100, 0}, {seFiles[entry]}});
            const std::vector<uint8_t> wave =
                gamekit::WriteWave16Samples(std::vector<int16_t>(64 * (entry + 1), 0), 22050, 1);
            gamekit::WriteFileBytes(DataFolderPath + seFiles[entry], wave);
            seEntryOfSize[static_cast<int64_t>(wave.size())] = static_cast<int>(entry);
        }
        db.types[3].dataNames = {"d", "c", "x"};
        // All three are the game's own entries, none a spare row.
        SoundSpareStart[SOUND_SE] = static_cast<int>(seFiles.size());
        ASSERT_TRUE(SystemDatabase.LoadFromImages(gamekit::WriteDatabaseDat(db), gamekit::WriteDatabaseProject(db),
                                                  "SysDatabase", "SysDatabase.dat"));
        font = std::make_unique<WindowFont>();
        FontCache = FontHandleCache();
        ClearFontHandles();
        TextScale = 100;
        DrawScreenZoom = 1;
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        TileSize = 32;
        BasicGameData.TileSizeSetting() = 32;
        SystemState.defaultFontSize = 20;
        SystemState.choiceDecideSe = 0;
        SystemState.choiceCursorSe = 1;
        SystemState.choiceCancelSe = 2;
        Icons = IconTable();
        Input.Reset();
        message = std::make_unique<MessageWindow>();
        choice = std::make_unique<ChoiceWindow>();
    }
    void TearDown() override
    {
        message.reset();
        choice.reset();
        font.reset();
        FontCache = FontHandleCache();
        Icons = IconTable();
        Input.Reset();
    }

    // One frame as the frame update runs it.
    void Frame(const Keys& keys = {})
    {
        Input.ButtonsPressed[0] = keys.decide ? 1 : 0;
        Input.ButtonsPressed[1] = keys.cancel ? 1 : 0;
        Input.Dir4Trigger = keys.direction;
        Input.MouseClicked[0] = keys.leftClick ? 1 : 0;
        Input.MouseClicked[1] = keys.rightClick ? 1 : 0;
        Input.MouseX = keys.mouseX;
        Input.MouseY = keys.mouseY;
        h.RunFrame();
        choice->Update();
        message->Update();
        MainSoundManager.Update();
        // Drawn as the frame draws: the message, then the choice.
        font->draws.clear();
        message->Draw();
        messageGlyphs.clear();
        for (const auto& d : font->draws) messageGlyphs += d.text;
        choice->Draw();
        Input.ButtonsPressed = {};
        Input.Dir4Trigger = 0;
        Input.MouseClicked = {};
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(0, script);
        h.Start();
        BookedCommonEventId = 0;
    }
    // The sounds played since the last ForgetSounds, by SE entry (-1: a
    // sound that is none of the three). A voice is a copy of a loaded
    // sound; the load's size names the entry.
    std::vector<int> Sounds() const
    {
        std::map<int, int> entryOf;
        auto entry = [&](int handle) {
            auto it = entryOf.find(handle);
            return it == entryOf.end() ? -1 : it->second;
        };
        std::vector<int> played;
        const std::vector<std::string>& log = SoundRecorder::Log();
        for (size_t i = 0; i < log.size(); ++i) {
            std::istringstream line(log[i]);
            std::string call, arrow;
            line >> call;
            if (call == "Load") {
                int64_t bytes = 0;
                int handle = 0;
                line >> bytes >> arrow >> handle;
                auto it = seEntryOfSize.find(bytes);
                entryOf[handle] = it == seEntryOfSize.end() ? -1 : it->second;
            } else if (call == "Duplicate") {
                int from = 0, to = 0;
                line >> from >> arrow >> to;
                entryOf[to] = entry(from);
            } else if (call == "Play" && i >= soundMark) {
                int handle = 0;
                line >> handle;
                played.push_back(entry(handle));
            }
        }
        return played;
    }
    void ForgetSounds() { soundMark = SoundRecorder::Log().size(); }
    // Glyphs the message window drew in the last frame.
    std::string DrawnText() const { return messageGlyphs; }

    // Outlives the game, whose reset releases its sounds.
    SoundRecorder recorder;
    Harness h;
    std::map<int64_t, int> seEntryOfSize;
    size_t soundMark = 0;
    std::unique_ptr<WindowFont> font;
    std::unique_ptr<MessageWindow> message;
    std::unique_ptr<ChoiceWindow> choice;
    std::string messageGlyphs;
};

// A choice of three with its cases, each storing its answer in V0.
std::vector<Cmd> ChoiceScript(int32_t packed, std::vector<std::string> texts = {"One", "Two", "Three"})
{
    std::vector<Cmd> script = {Cmd(102, {packed}, 0, std::move(texts))};
    for (int32_t answer : {0, 2, 3, 4, 5, 100, 101, 102}) {
        script.push_back(Cmd(402, {answer}, 0));
        script.push_back(VariableOperation(V0, answer, 0, 0, 1));
    }
    script.push_back(BranchEnd(0));
    return script;
}

TEST_F(MessageWindowsTest, AMessageOpensAtTheDefaultPlaceAndRevealsAfterItsDelay)
{
    SystemState.messageWindowX = -1;
    SystemState.messageWindowY = -1;
    SystemState.messageTextSpeed = 120;
    SystemState.messageWindowMode = 1;
    Run({Cmd(101, {}, 0, {"abcdefghijklmnop"}), VariableOperation(V0, 7, 0, 0)});
    Frame();
    ASSERT_TRUE(message->open);
    EXPECT_EQ(Display.MessageWindowBusy, 1);
    EXPECT_FLOAT_EQ(message->box.originX, 16.0f);
    EXPECT_FLOAT_EQ(message->box.originY, 304.0f);
    EXPECT_EQ(DrawnText(), "");
    // Special value 12 reads the window's state one update late.
    EXPECT_EQ(Variables.GetSpecialValue(12), 0);
    Frame();  // the delay ends: nothing revealed yet
    EXPECT_EQ(Variables.GetSpecialValue(12), 1);
    EXPECT_EQ(DrawnText(), "");
    Frame();  // two updates after the opening: 120 / 30 = 4 characters
    EXPECT_EQ(DrawnText(), "abcd");
    // Deciding while the text is revealed does nothing.
    Frame({.decide = true});
    EXPECT_TRUE(message->open);
    EXPECT_EQ(DrawnText(), "abcdefgh");
    Frames(2);
    EXPECT_EQ(Display.MessageFullyShown, 1);
    EXPECT_TRUE(message->cursorShown);
    EXPECT_EQ(h.Var(V0), 0);
    Frame({.decide = true});
    EXPECT_FALSE(message->open);
    EXPECT_EQ(Display.MessageText, "");
    EXPECT_EQ(h.Var(V0), 0);
    Frame();  // the next command runs in the frame after the close
    EXPECT_EQ(h.Var(V0), 7);
}

TEST_F(MessageWindowsTest, WithoutDelayTheFirstGlyphsComeOneUpdateAfterOpening)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 120;
    Run({Cmd(101, {}, 0, {"abcdefgh"})});
    Frame();
    EXPECT_EQ(DrawnText(), "");
    Frame();
    EXPECT_EQ(DrawnText(), "abcd");
}

TEST_F(MessageWindowsTest, InputWaitAndAutoCloseMarkers)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 1000;
    Run({Cmd(101, {}, 0, {"ab\\!cd"}), Cmd(101, {}, 0, {"xy\\^"}), VariableOperation(V0, 5, 0, 0)});
    Frames(4);
    EXPECT_TRUE(message->box.stopped);
    EXPECT_TRUE(message->cursorShown);
    EXPECT_EQ(DrawnText(), "ab");
    Frame({.decide = true});
    EXPECT_FALSE(message->box.stopped);
    Frames(2);
    EXPECT_EQ(DrawnText(), "abcd");
    EXPECT_TRUE(message->cursorShown);
    Frame({.decide = true});
    EXPECT_FALSE(message->open);
    // The auto-close message closes without input once fully shown: its
    // marker is met by the draw pass after the update that revealed it.
    Frames(3);
    EXPECT_FALSE(message->open);
    EXPECT_EQ(h.Var(V0), 0);
    Frame();
    EXPECT_EQ(h.Var(V0), 5);
}

TEST_F(MessageWindowsTest, TheInputWaitCursorTopAndHeight)
{
    message->cursorImage = WindowFont::FAKE_IMAGES;
    message->cursorImageLoaded = true;
    message->cursorImageWidth = 16;
    message->cursorImageHeight = 32;
    message->cursorFrames = 2;
    message->cursorShown = true;
    message->delayFrames = 1;
    struct Case {
        int zoom, tile, width, height, messageY, keyY;
        int top, bottom;  // bottom -1: drawn unstretched
    };
    const Case cases[] = {
        {1, 32, 640, 480, -1, 0, 454, -1},
        {1, 32, 640, 480, 304, 137, 441, -1},
        {1, 32, 640, 480, 400, 137, 464, -1},
        {2, 16, 640, 480, -1, 0, 454, 454 + 32},
        {2, 32, 640, 480, -1, 0, 454, 454 + 32},
        {2, 16, 640, 480, 100, 20, 240, 240 + 32},
    };
    for (const Case& c : cases) {
        DrawScreenZoom = c.zoom;
        TileSize = c.tile;
        DrawScreenWidth = c.width;
        DrawScreenHeight = c.height;
        SystemState.messageWindowY = c.messageY;
        SystemState.messageBaseY = static_cast<int16_t>(c.keyY);
        font->images.clear();
        font->parts.clear();
        message->Draw();
        if (c.bottom == -1) {
            ASSERT_EQ(font->parts.size(), 1u) << c.messageY;
            EXPECT_EQ(font->parts[0].y1, c.top) << c.messageY;
            EXPECT_EQ(font->parts[0].y2, 16) << "cell height";
        } else {
            ASSERT_EQ(font->images.size(), 1u) << c.tile;
            EXPECT_EQ(font->images[0].y1, c.top) << c.tile;
            EXPECT_EQ(font->images[0].y2, c.bottom) << c.tile;
        }
    }
    EXPECT_EQ(font->fakeReleases, 3);
    message->cursorImage = -1;
}

TEST_F(MessageWindowsTest, ReloadingTheWindowImageRestartsAnOpenMessage)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 120;
    Run({Cmd(101, {}, 0, {"abcdefghijkl"})});
    Frames(3);
    EXPECT_EQ(DrawnText(), "abcdefgh");
    message->LoadWindowImage();
    EXPECT_FALSE(message->open);
    Frame();  // opens the same text again
    EXPECT_TRUE(message->open);
    Frame();
    EXPECT_EQ(DrawnText(), "abcd");
}

TEST_F(MessageWindowsTest, ChoiceAnswersReachTheirCases)
{
    struct Case {
        const char* name;
        int32_t packed;
        std::vector<Keys> keys;
        int32_t answer;
        std::vector<int> sounds;
    };
    const int32_t cancelPicksThird = 3 | (4 << 4);
    const int32_t separateCancel = 3 | (0 << 4);
    const Keys down{.direction = 2}, up{.direction = 8}, decide{.decide = true}, cancel{.cancel = true};
    const std::vector<Case> cases = {
        {"down down decide", separateCancel, {down, down, decide}, 4, {1, 1, 0}},
        {"up wraps to the last", separateCancel, {up, decide}, 4, {1, 0}},
        {"cancel picks its choice", cancelPicksThird, {cancel}, 4, {2}},
        {"the separate cancel case", separateCancel, {cancel}, 0, {2}},
        {"left branch", 3 | (1 << 8), {Keys{.direction = 4}}, 100, {2}},
        {"right branch", 3 | (2 << 8), {Keys{.direction = 6}}, 101, {2}},
        {"one choice: the cursor sound although it cannot move", 1, {down, decide}, 2, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.SetVar(V0, -1);
        ForgetSounds();
        Run(ChoiceScript(c.packed, c.packed == 1 ? std::vector<std::string>{"Only"}
                                                 : std::vector<std::string>{"One", "Two", "Three"}));
        Frames(12);  // open, delay and reveal
        ASSERT_TRUE(choice->open);
        EXPECT_EQ(Display.MessageWindowBusy, 1);
        for (const Keys& k : c.keys) Frame(k);
        EXPECT_FALSE(choice->open);
        Frames(2);
        EXPECT_EQ(h.Var(V0), c.answer);
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_EQ(Display.ChoiceText, "");
        EXPECT_EQ(Display.ChoiceRequesterKind, -1);
    }
}

TEST_F(MessageWindowsTest, AForcedCloseAnswers102OnlyWithItsBit)
{
    for (const bool bit : {true, false}) {
        h.SetVar(V0, -1);
        Run(ChoiceScript(3 | (bit ? 4 << 8 : 0)));
        Frames(12);
        Frame({.direction = 2});
        ASSERT_TRUE(choice->open);
        Display.ChoiceCloseRequest = 1;
        Frames(3);
        EXPECT_EQ(h.Var(V0), bit ? 102 : 3) << bit;
    }
}

TEST_F(MessageWindowsTest, TheMouseHoversSilentlyAndClicks)
{
    SystemState.messageWindowOption = 1;
    for (const bool right : {false, true}) {
        h.SetVar(V0, -1);
        ForgetSounds();
        Run(ChoiceScript(3 | (5 << 4)));
        Frames(12);
        ASSERT_TRUE(choice->open);
        ASSERT_GE(choice->box.lineTops.size(), 2u);
        const int32_t m = TileSize * 4 / 10;
        const int32_t x = choice->windowX + choice->windowWidth / 2;
        const int32_t y = choice->windowY + choice->box.lineTops[1] + m + 1 + choice->box.lineHeights[1] / 2;
        Frame({.mouseX = x, .mouseY = y});
        EXPECT_EQ(choice->cursor, 1);
        EXPECT_EQ(Display.ChoiceCursorRow, 1);
        EXPECT_TRUE(Sounds().empty());
        Frame({.leftClick = !right, .rightClick = right, .mouseX = x, .mouseY = y});
        Frames(2);
        EXPECT_EQ(h.Var(V0), right ? 5 : 3) << right;
        EXPECT_EQ(Sounds(), std::vector<int>{right ? 2 : 0});
    }
}

TEST_F(MessageWindowsTest, TheInitialChoiceIsClampedAndUsedOnce)
{
    SystemState.choiceInitialCursor = 9;
    Run(ChoiceScript(3));
    Frames(12);
    ASSERT_TRUE(choice->open);
    EXPECT_EQ(choice->cursor, 2);
    EXPECT_EQ(SystemState.choiceInitialCursor, 0);
}

TEST_F(MessageWindowsTest, FrameFadeAndCursorBlink)
{
    SystemState.choiceFlag = 1;
    Run(ChoiceScript(3));
    Frame();
    ASSERT_TRUE(choice->open);
    std::vector<int> fades;
    for (int i = 0; i < 8; ++i) {
        Frame();
        fades.push_back(choice->fadeOpacity);
    }
    // Four updates of delay, then 64 a step.
    EXPECT_EQ(fades, (std::vector<int>{0, 0, 0, 0, 64, 128, 192, 255}));

    // The blink moves 3 a step: 255 at counter 0, 185 at 70.
    ChoiceWindow blink;
    blink.blinkCounter = 137;
    blink.Update();
    EXPECT_EQ(blink.blinkCounter, 0);
    EXPECT_EQ(blink.blinkOpacity, 255);
    blink.blinkCounter = 67;
    blink.Update();
    EXPECT_EQ(blink.blinkOpacity, 185);
}

TEST_F(MessageWindowsTest, AMessageTakesItsChoiceAlongAndClosesAfterIt)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 1000;
    Run({Cmd(101, {}, 0, {"Pick"}), Cmd(102, {2}, 0, {"A", "B"}), Cmd(402, {3}, 0),
         VariableOperation(V0, 3, 0, 0, 1), BranchEnd(0)});
    Frame();
    EXPECT_EQ(Display.ChoiceFollowsMessage, 1);
    EXPECT_EQ(Display.ChoiceText, "A\nB\n");
    EXPECT_EQ(Variables.GetSpecialString(41), "B");
    Frames(8);
    ASSERT_TRUE(message->open);
    ASSERT_TRUE(choice->open);
    EXPECT_FALSE(message->cursorShown);
    Frame({.direction = 2});
    // The choice closes in its update; the message in its own update right
    // after, seeing the answer.
    Input.ButtonsPressed[0] = 1;
    h.RunFrame();
    choice->Update();
    const bool messageOpenWhenChoiceClosed = message->open && !choice->open;
    EXPECT_EQ(Display.ChoiceAnsweredForMessage, 1);
    message->Update();
    Input.ButtonsPressed = {};
    EXPECT_TRUE(messageOpenWhenChoiceClosed);
    EXPECT_FALSE(message->open);
    EXPECT_EQ(h.Var(V0), 0);
    Frame();
    EXPECT_EQ(h.Var(V0), 3);
}

TEST_F(MessageWindowsTest, HandOverEdges)
{
    // A message expanding to nothing shows one blank, and 25 reads "".
    Run({Cmd(101, {}, 0, {""}), Cmd(102, {2 | (3 << 4)}, 0, {"", ""}), VariableOperation(V0, 9, 0, 0)});
    Frame();
    EXPECT_EQ(Display.MessageText, " ");
    EXPECT_EQ(Variables.GetSpecialString(25), "");
    // All-empty choice texts: no window, the branch state is bits 4-7, and
    // the message's wait is released at once.
    EXPECT_EQ(Display.ChoiceText, "");
    EXPECT_EQ(Display.ChoiceFollowsMessage, 0);
    EXPECT_EQ(h.Main().branchState[0], 3);
    EXPECT_FALSE(h.Main().windowWait);
    Frame();
    EXPECT_EQ(h.Var(V0), 9);
}

TEST_F(MessageWindowsTest, AParallelMessageWaitsForTheOpenOne)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 1000;
    h.SetCommonEvent(1, {Cmd(101, {}, 0, {"second"}), VariableOperation(V0 + 1, 1, 0, 0)});
    h.AddParallelCommonEvent(1);
    Run({Cmd(101, {}, 0, {"first"})});
    Frames(5);
    EXPECT_EQ(Display.MessageText, "first");
    Frame({.decide = true});
    Frames(2);
    EXPECT_EQ(Display.MessageText, "second");
}

TEST_F(MessageWindowsTest, CaptureWaitsWhileAWindowIsBusy)
{
    Display.MessageWindowBusy = 1;
    Run({Cmd(161, {}), VariableOperation(V0, 1, 0, 0)});
    Frames(3);
    EXPECT_EQ(h.Var(V0), 0);
    Display.MessageWindowBusy = 0;
    Frames(2);
    EXPECT_EQ(h.Var(V0), 1);
}

TEST_F(MessageWindowsTest, TheClipboardGetsThePlainTextOnlyWhenAskedFor)
{
    SystemState.messageTextSlot1 = "<";
    SystemState.messageTextSlot2 = ">";
    platform::SetClipboardText("before");
    Run({Cmd(101, {}, 0, {"\\c[2]red"})});
    Frame();
    EXPECT_EQ(platform::GetClipboardText(), "before");
    message->Close();
    MainText_to_ClipBoard = 1;
    ClipBoard_Use = 1;
    Run({Cmd(101, {}, 0, {"\\c[2]red \xe3\x81\x82"})});
    Frame();
    EXPECT_EQ(platform::GetClipboardText(), "<red \xe3\x81\x82>");
    MainText_to_ClipBoard = 0;
}

TEST_F(MessageWindowsTest, BadChoicesNeitherFaultNorHang)
{
    struct Case {
        const char* name;
        int32_t packed;
        std::vector<std::string> texts;
        int indent;
    };
    const std::vector<Case> cases = {
        {"count 0 with texts", 0 | (3 << 4), {"A", "B"}, 0},
        {"count 15 with two strings", 15, {"A", "B"}, 0},
        {"indent -1", 2, {"A", "B"}, -1},
        {"eleven strings", 11, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run({Cmd(102, {c.packed}, c.indent, c.texts), VariableOperation(V0, 1, 0, 0)});
        h.SetVar(V0, 0);
        Frames(12);
        for (int i = 0; i < 3; ++i) {
            Frame({.direction = 2});
            font->draws.clear();
            choice->Draw();
        }
        Frame({.decide = true});
        Frames(3);
        EXPECT_FALSE(choice->open);
        EXPECT_FALSE(h.Main().windowWait);
        EXPECT_EQ(h.Var(V0), 1);
    }
    EXPECT_EQ(Display.ChoiceTexts[9], "10");
}

// Close answers the requester only when the hand-over names a requester
// kind: without one (-1) the requester's branches and its wait stay as they
// are. The kind of a damaged negative indent releases the wait and answers
// no branch.
TEST_F(MessageWindowsTest, CloseAnswersOnlyARequesterWithAKind)
{
    struct Case {
        int32_t kind;
        bool stillWaiting;
        int32_t answered; // the branch slot that gets cursor + 2, -1 none
    };
    for (const Case c : {Case{-1, true, -1}, Case{0, false, 0}, Case{3, false, 3}, Case{-2, false, -1}}) {
        Game_Interpreter asker;
        asker.ownCommands = MakeCommands({Cmd(102, {2}, 0, {"A", "B"})});
        asker.StartOwnList(1);
        asker.Update();
        ASSERT_TRUE(asker.windowWait);
        asker.branchState.fill(0);
        Display.ChoiceRequesterKind = c.kind;
        choice->cursor = 1;
        choice->Close();
        EXPECT_EQ(asker.windowWait, c.stillWaiting) << c.kind;
        for (int32_t indent = 0; indent < 5; ++indent)
            EXPECT_EQ(asker.branchState[static_cast<size_t>(indent)], indent == c.answered ? 3 : 0) << c.kind;
        EXPECT_EQ(Display.ChoiceRequesterKind, -1);
        EXPECT_EQ(ChoiceRequester, 0u);
        EXPECT_EQ(Display.ChoiceText, "");
    }
}

TEST_F(MessageWindowsTest, AGoneRequesterIsNotTouchedAndTheWindowsStillClose)
{
    SystemState.messageWindowMode = 0;
    SystemState.messageTextSpeed = 1000;
    {
        Game_Interpreter asker;
        asker.ownCommands = MakeCommands({Cmd(101, {}, 0, {"hi"}), Cmd(102, {2}, 0, {"A", "B"})});
        asker.StartOwnList(1);
        asker.Update();
        EXPECT_TRUE(asker.windowWait);
        EXPECT_NE(ChoiceRequester, 0u);
    }
    EXPECT_EQ(MessageRequester, 0u);
    EXPECT_EQ(ChoiceRequester, 0u);
    Frames(10);
    Frame({.decide = true});
    Frames(2);
    EXPECT_FALSE(choice->open);
    EXPECT_FALSE(message->open);
    EXPECT_EQ(Display.MessageText, "");
}

} // namespace

namespace {

// The frame and the cursor as nine stretched cells each: from data version
// 230 the area is the text and the margins, below it 26 pixels larger; the
// cursor waits for the frame's full opacity in fade mode 1, and shows from
// the opening update in mode 0 while the text waits for the delay.
class ChoiceDrawTest : public MessageWindowsTest {
protected:
    void GiveImages()
    {
        choice->frameCells.assign(10, 0);
        choice->cursorCells.assign(19, 0);
        for (size_t i = 0; i < 10; ++i) choice->frameCells[i] = 100 + static_cast<int>(i);
        for (size_t i = 0; i < 19; ++i) choice->cursorCells[i] = 200 + static_cast<int>(i);
        choice->frameLoaded = true;
        choice->cursorLoaded = true;
        choice->frameCellWidth = choice->frameCellHeight = 8;
        choice->cursorCellWidth = choice->cursorCellHeight = 8;
        choice->cursorDivisions = 2;
        choice->cursorImage = 200;
    }
    void ForgetImages()
    {
        choice->frameCells.clear();
        choice->cursorCells.clear();
        choice->frameLoaded = choice->cursorLoaded = false;
    }
    // The cells drawn last frame with image handles from `first` on.
    std::vector<testtext::ImageDraw> Cells(int first)
    {
        std::vector<testtext::ImageDraw> cells;
        for (const auto& d : font->images)
            if (d.image >= first && d.image < first + 100) cells.push_back(d);
        return cells;
    }
    void FrameKeepingImages()
    {
        font->images.clear();
        Frame();
    }
};

TEST_F(ChoiceDrawTest, TheAreaGrowsBelowVersion230)
{
    std::vector<int> widths;
    for (const int version : {231, 229}) {
        h.SetDataVersion(version);
        SystemState.choiceOffsetX = 0;
        SystemState.choiceOffsetY = 0;
        GiveImages();
        Run(ChoiceScript(3));
        for (int i = 0; i < 10; ++i) FrameKeepingImages();
        ASSERT_TRUE(choice->open);
        widths.push_back(choice->windowWidth);
        const auto frame = Cells(100);
        ASSERT_EQ(frame.size(), 9u) << version;
        // Cell 1 first at the top left, then 3 and 2.
        EXPECT_EQ(frame[0].image, 101);
        EXPECT_EQ(frame[1].image, 103);
        EXPECT_EQ(frame[2].image, 102);
        // No margins set; below 230 at tile 32 the left edge is the area's.
        EXPECT_EQ(frame[0].x1, choice->windowX) << version;
        EXPECT_EQ(frame[0].y1, choice->windowY) << version;
        const int32_t right = version >= 230 ? choice->windowX + choice->windowWidth
                                             : choice->windowX + choice->windowWidth + 3;
        EXPECT_EQ(frame[1].x2, right) << version;
        EXPECT_EQ(Cells(200).size(), 9u) << version;
        Frame({.decide = true});
        ForgetImages();
    }
    EXPECT_EQ(widths[1], widths[0] + 26);
}

TEST_F(ChoiceDrawTest, FadeModeDecidesWhenTheCursorAndTextShow)
{
    struct Seen {
        bool frame, cursor, text;
        bool operator==(const Seen&) const = default;
    };
    for (const int mode : {1, 0}) {
        SystemState.choiceFlag = static_cast<uint8_t>(mode);
        GiveImages();
        Run(ChoiceScript(3));
        std::vector<Seen> seen;
        for (int i = 0; i < 9; ++i) {
            FrameKeepingImages();
            bool text = false;
            for (const auto& d : font->draws) text = text || d.text == "O";
            seen.push_back({!Cells(100).empty(), !Cells(200).empty(), text});
        }
        if (mode == 1) {
            // Opening and four delay updates: nothing; then the frame for
            // four updates, the cursor with the last.
            EXPECT_EQ(seen[4], (Seen{false, false, true}));
            EXPECT_EQ(seen[5], (Seen{true, false, true}));
            EXPECT_EQ(seen[7], (Seen{true, false, true}));
            EXPECT_EQ(seen[8], (Seen{true, true, true}));
        } else {
            EXPECT_EQ(seen[0], (Seen{false, true, false}));
            EXPECT_EQ(seen[3], (Seen{false, true, false}));
            EXPECT_EQ(seen[4], (Seen{false, true, true}));
        }
        Frame({.decide = true});
        ForgetImages();
    }
}

TEST_F(ChoiceDrawTest, TheCursorFrameStaysWithinItsCells)
{
    GiveImages();
    Run(ChoiceScript(3));
    choice->cursorCounter = 9;  // last cell of frame 1
    for (int i = 0; i < 9; ++i) FrameKeepingImages();
    // After a reload with fewer divisions the counter may point past them.
    choice->cursorDivisions = 1;
    choice->cursorCounter = 9;
    font->images.clear();
    choice->Draw();
    const auto cursor = Cells(200);
    ASSERT_EQ(cursor.size(), 9u);
    for (const auto& d : cursor) EXPECT_LE(d.image, 209);
    Frame({.decide = true});
    ForgetImages();
}

} // namespace
