// The sound command (140) decodes its operands for the sound manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/game_system_state.h"
#include "sound/sound_manager.h"
#include "tests/interpreter/harness.h"
#include "tests/support/sound_recorder.h"

namespace {

using gamekit::Cmd;
using interpreter_test::Harness;
using testsupport::SoundRecorder;

int32_t Bits(int operation, int type, int number, int source)
{
    return operation | (type << 4) | (number << 8) | (source << 24);
}
Cmd Sound(std::vector<int32_t> args, std::string name = {}) { return Cmd(140, std::move(args), 0, {std::move(name)}); }

class SoundCommand : public ::testing::Test {
protected:
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        ASSERT_TRUE(h.RunCommonEvent(1));
    }
    Harness h;
    SoundRecorder recorder;
};

TEST_F(SoundCommand, StopsByVariableNumberOrUnknownSource)
{
    struct Case {
        int32_t bits;
        int32_t number;
        int expected;
    };
    const Case cases[] = {
        {Bits(0, 0, 0, 1), -1, -1},  // the number -1 stops
        {Bits(0, 0, 0, 5), 0, -1},   // any other source gives -1
        {Bits(2, 0, 0, 1), -1, 4},   // a release of -1 does nothing
        {Bits(9, 0, 0, 1), -1, 4},   // operation 9 does nothing
    };
    for (const auto& c : cases) {
        SystemState.currentBgmIndex = 4;
        Run({Sound({c.bits, 7, c.number})});
        EXPECT_EQ(SystemState.currentBgmIndex, c.expected) << std::hex << c.bits << std::dec << " " << c.number;
    }
}

TEST_F(SoundCommand, TypesBeyondTheListsTouchNothing)
{
    SystemState.currentBgmIndex = 4;
    SystemState.currentBgsIndex = 2;
    for (int type = 3; type <= 15; ++type)
        for (int operation = 0; operation <= 2; ++operation) Run({Sound({Bits(operation, type, 0, 1), 0, -1})});
    EXPECT_EQ(SystemState.currentBgmIndex, 4);
    EXPECT_EQ(SystemState.currentBgsIndex, 2);
    EXPECT_TRUE(SoundRecorder::Log().empty());
}

TEST_F(SoundCommand, InitializeByNameStopsAndResets)
{
    MainSoundManager.midiPrepared = true;
    Run({Sound({Bits(0, 0, 0, 2), 0, 0, 0, 0, 0, 0}, "INITIALIZE")});
    EXPECT_EQ(SoundRecorder::Calls("GGS4Stop"), std::vector<std::string>{"GGS4Stop 0"});
    EXPECT_FALSE(MainSoundManager.midiPrepared);
}

} // namespace
