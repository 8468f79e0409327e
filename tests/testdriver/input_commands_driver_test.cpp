// The key input wait played through the whole runtime with scripted
// devices: the key or button already down when the wait starts is not the
// answer, and the script stands still until one comes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "data/common_event.h"
#include "data/variable_store.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t V2 = 2000002;
constexpr int32_t V3 = 2000003;
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;

// An autorun common event (while V0 is 0): a keyboard wait into V1, V2 = 1,
// a pad-button wait into V3, then V0 = 1 ends it.
void WriteKeyInputGame(const std::filesystem::path& folder)
{
    gamekit::WriteDemoGame(folder);
    const std::vector<gamekit::Cmd> script = {
        {123, {V1, 0x80 | 0x100}},
        {121, {V2, 1, 0, 0}},
        {123, {V3, 0x80 | 0x200}},
        {121, {V0, 1, 0, 0}},
    };
    gamekit::WriteCommonEvents(folder, {gamekit::AutorunCommonEvent(0, "Keys", script, V0)});
}

TEST(InputCommandsDriver, WaitsSkipTheKeyAndButtonHeldWhenTheyStart)
{
    testsupport::TempFolder game("keywait");
    WriteKeyInputGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Path().string();
    o.frames = 110;
    using Kind = testdriver::ScriptedEvent::Kind;
    o.input = {
        {1, Kind::Key, KEY_Z, true},        {40, Kind::PadButtons, 0x10},  {45, Kind::Key, KEY_Z, false},
        {50, Kind::Key, KEY_X, true},       {52, Kind::Key, KEY_X, false}, {70, Kind::PadButtons, 0x30},
        {80, Kind::PadButtons, 0},          {85, Kind::PadButtons, 0x20},
    };
    std::vector<int32_t> v1(o.frames + 2, -1), v2(o.frames + 2, -1), v3(o.frames + 2, -1);
    o.onFrame = [&](int frame) {
        v1[static_cast<size_t>(frame)] = Variables.GetVariable(V1);
        v2[static_cast<size_t>(frame)] = Variables.GetVariable(V2);
        v3[static_cast<size_t>(frame)] = Variables.GetVariable(V3);
    };
    const auto r = testdriver::RunGameHeadless(o);
    ASSERT_EQ(r.exitStatus, 0);
    ASSERT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
    // While Z stays down the keyboard wait holds and nothing after it runs.
    for (int f = 2; f <= 46; ++f) {
        EXPECT_EQ(v1[static_cast<size_t>(f)], 0) << f;
        EXPECT_EQ(v2[static_cast<size_t>(f)], 0) << f;
    }
    EXPECT_EQ(v1[60], 145);
    EXPECT_EQ(v2[60], 1);
    // Button 1 was down when the pad wait began: neither it nor button 2
    // pressed beside it answers; button 2 alone later does.
    EXPECT_EQ(v3[84], 0);
    EXPECT_EQ(v3[100], 302);
    EXPECT_EQ(Variables.GetVariable(V0), 1);
}

} // namespace
