// Screen colour (151): the tone target or flash colour and the frame count
// the command stores, in packed and separate forms, at the int16 edges.
#include <gtest/gtest.h>

#include <limits>

#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"

using namespace interpreter_test;

namespace {

// Setting this bit in the first argument makes the command set the flash colour instead of the
// tone; PackedFlash sees the flash fields change and the tone left alone.
constexpr int32_t FLASH = 0x1000000;
// Operand numbers that the command reads as variables: OperandsAreRead stores 30 in V1 and sees 31
// flash frames.
constexpr int32_t V1 = 2000001;
constexpr int32_t V2 = 2000002;

// Puts each percentage in its own byte, so Packed(100, 100, 100) is 100 + 25600 + 6553600 =
// 6579300.
int32_t Packed(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct ScreenColorTest : ::testing::Test {
    Harness h;

    // Returns the global SystemState itself, so a reference taken from one Run still shows the
    // fields after later Runs.
    Game_SystemState& Run(const std::vector<int32_t>& args)
    {
        h.SetCommonEvent(1, {{151, args}});
        EXPECT_TRUE(h.RunCommonEvent(1));
        return SystemState;
    }
};

TEST_F(ScreenColorTest, PercentagesBecomeChannelOffsets)
{
    struct Case {
        int percent, tone;
    };
    // Percentages map from -255 through 0 to 255 around 100; the half-way 50 and 150 give -127 and
    // 127, not -128 and 128.
    for (const Case& c : {Case{0, -255}, Case{50, -127}, Case{100, 0}, Case{150, 127}, Case{200, 255}}) {
        // Five arguments give the frames and the three percentages; blue at 100 stays 0, and 10
        // frames become 11 frames left.
        Game_SystemState& s = Run({0, 10, c.percent, c.percent, 100});
        EXPECT_EQ(s.toneTargetR, c.tone) << c.percent;
        EXPECT_EQ(s.toneTargetG, c.tone) << c.percent;
        EXPECT_EQ(s.toneTargetB, 0);
        EXPECT_EQ(s.toneFramesLeft, 11);
        EXPECT_EQ(s.toneDuration, 11);
    }
}

TEST_F(ScreenColorTest, ToneStartsFromTheCurrentTone)
{
    SystemState.toneR = 33;
    SystemState.toneG = -4;
    // Two arguments take the packed form: the percentages come from one value and 0 frames still
    // leaves 1.
    Game_SystemState& s = Run({Packed(100, 100, 100), 0});
    EXPECT_EQ(s.toneStartR, 33);
    EXPECT_EQ(s.toneStartG, -4);
    EXPECT_EQ(s.toneTargetR, 0);
    EXPECT_EQ(s.toneFramesLeft, 1);
    EXPECT_EQ(s.flashFramesLeft, -1) << "a tone leaves the flash alone";
}

TEST_F(ScreenColorTest, PackedFlash)
{
    SystemState.toneR = 12;
    // A flash maps 0-100% to 0-255, and 50% gives 128 here, where the tone's 50% gave -127.
    Game_SystemState& s = Run({FLASH | Packed(0, 50, 100), 4});
    EXPECT_EQ(s.flashR, 0);
    EXPECT_EQ(s.flashG, 128);
    EXPECT_EQ(s.flashB, 255);
    EXPECT_EQ(s.flashFramesLeft, 5);
    EXPECT_EQ(s.flashDuration, 5);
    EXPECT_EQ(s.toneR, 12);
    EXPECT_EQ(s.toneFramesLeft, -1) << "a flash leaves the tone alone";
}

TEST_F(ScreenColorTest, OperandsAreRead)
{
    h.SetVar(V1, 30);
    // 200% gives 510, beyond 255, so the flash channel is not held to a byte.
    Game_SystemState& s = Run({FLASH, V1, 200, 200, 200});
    EXPECT_EQ(s.flashR, 510);
    EXPECT_EQ(s.flashFramesLeft, 31);
}

TEST_F(ScreenColorTest, ValuesSaturateAtTheFieldEdges)
{
    // Values beyond a literal's range come from variables.
    h.SetVar(V1, std::numeric_limits<int32_t>::max());
    h.SetVar(V2, std::numeric_limits<int32_t>::min());
    // The literal 40000 frames and the extreme variables each stop at the int16 limits.
    Game_SystemState& s = Run({0, 40000, V1, V2, 100});
    EXPECT_EQ(s.toneTargetR, 32767);
    EXPECT_EQ(s.toneTargetG, -32768);
    EXPECT_EQ(s.toneFramesLeft, 32767);
    Run({FLASH, V1, V1, 100, 100});
    EXPECT_EQ(s.flashR, 32767);
    EXPECT_EQ(s.flashFramesLeft, 32767);

    // -1 frames: duration 0, the target at once; below that nothing runs.
    Run({0, -1, 0, 100, 100});
    EXPECT_EQ(s.toneDuration, 0);
    s.UpdateEffects();
    EXPECT_EQ(s.toneR, -255);
    // This 200% red target is never reached, so toneR keeps the -255 from the run above.
    Run({0, -2, 200, 100, 100});
    s.UpdateEffects();
    EXPECT_EQ(s.toneR, -255);
}

} // namespace
