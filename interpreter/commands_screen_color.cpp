// Screen colour (151): starts a change of the screen tone or a flash. The
// tone and flash themselves run in the system state's frame update.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "interpreter/game_interpreter.h"
#include "picture/game_system_state.h"

namespace {

constexpr int32_t FLASH_BIT = 0x1000000;
// With fewer arguments the percentages sit packed in argument 1.
constexpr size_t ARGUMENTS_WITH_SEPARATE_COLOURS = 4;

// The stored fields are int16: operands beyond them saturate rather than
// wrap into the opposite colour or a negative count.
int16_t ToInt16(int64_t value)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A percentage 0-200 (100 = unchanged) as a channel offset -255..255,
// truncated toward zero; values outside 0-200 are not clamped here.
int64_t ChannelOffset(int32_t percent) { return (int64_t{percent} - 100) * 255 / 100; }

} // namespace

bool Game_Interpreter::CommandScreenColor()
{
    const int32_t flags = Arg(1);
    const int64_t frames = int64_t{ReadOperand(Arg(2))} + 1;
    int32_t percent[3];
    if (ArgCount() >= ARGUMENTS_WITH_SEPARATE_COLOURS) {
        for (int i = 0; i < 3; ++i) percent[i] = ReadOperand(Arg(3 + i));
    } else {
        for (int i = 0; i < 3; ++i) percent[i] = (flags >> (8 * i)) & 0xFF;
    }

    Game_SystemState& s = SystemState;
    if (flags & FLASH_BIT) {
        s.flashR = ToInt16(ChannelOffset(percent[0]) + 255);
        s.flashG = ToInt16(ChannelOffset(percent[1]) + 255);
        s.flashB = ToInt16(ChannelOffset(percent[2]) + 255);
        s.flashFramesLeft = s.flashDuration = ToInt16(frames);
        return true;
    }
    s.toneStartR = s.toneR;
    s.toneStartG = s.toneG;
    s.toneStartB = s.toneB;
    s.toneTargetR = ToInt16(ChannelOffset(percent[0]));
    s.toneTargetG = ToInt16(ChannelOffset(percent[1]));
    s.toneTargetB = ToInt16(ChannelOffset(percent[2]));
    s.toneFramesLeft = s.toneDuration = ToInt16(frames);
    return true;
}
