/*
 * Reads move routes from data files through DataReadBuffer, where CheckCount weighs each count
 * against bytes per item, and from save files through SaveBuffer, where every read reports
 * failure. WriteSave emits the layout the SaveBuffer reader takes: six option bytes, an int32 step
 * count, then per step a code byte, an argument-count byte with its int32 arguments, and the text.
 */
#include "data/move_route.h"

#include "data/data_read_buffer.h"
#include "data/save_buffer.h"

namespace {
// Code, argument count and text count.
constexpr int32_t MIN_STEP_BYTES = 3;
} // namespace

bool MoveCommand::Read(DataReadBuffer& in)
{
    Code = in.ReadUInt8();
    int32_t n = in.ReadUInt8();
    in.CheckCount(n, 4);
    Arguments.resize(static_cast<size_t>(n));
    for (auto& a : Arguments) a = in.ReadInt32();
    int32_t m = in.ReadUInt8();
    in.CheckCount(m, 1);
    std::string bytes(static_cast<size_t>(m), '\0');
    in.ReadBlock(bytes.data(), m);
    // Text ends at the first NUL; with none, find gives npos and all m bytes stay.
    Text = bytes.substr(0, bytes.find('\0'));
    return true;
}

bool MoveCommand::Read(SaveBuffer& in)
{
    uint8_t n = 0, m = 0;
    if (!in.ReadInt8(Code) || !in.ReadInt8(n)) return false;
    Arguments.resize(n);
    for (auto& a : Arguments)
        if (!in.ReadInt32(a)) return false;
    if (!in.ReadInt8(m)) return false;
    std::string bytes(m, '\0');
    if (!in.ReadBytes(bytes.data(), m)) return false;
    Text = bytes.substr(0, bytes.find('\0'));
    return true;
}

bool MoveRoute::Read(DataReadBuffer& in)
{
    AnimationSpeed = in.ReadUInt8();
    Speed = in.ReadUInt8();
    Frequency = in.ReadUInt8();
    MoveType = in.ReadUInt8();
    Flags = in.ReadUInt8();
    Options = in.ReadUInt8();
    int32_t count = in.ReadInt32();
    // The count is refused before Commands is cleared, so on false the previous steps remain.
    if (count > MAX_MOVE_ROUTE_STEPS) return false;
    in.CheckCount(count, MIN_STEP_BYTES);
    Commands.clear();
    Commands.resize(static_cast<size_t>(count));
    for (auto& step : Commands) step.Read(in);
    return true;
}

bool MoveRoute::Read(SaveBuffer& in)
{
    int32_t count = 0;
    if (!in.ReadInt8(AnimationSpeed) || !in.ReadInt8(Speed) || !in.ReadInt8(Frequency) || !in.ReadInt8(MoveType) ||
        !in.ReadInt8(Flags) || !in.ReadInt8(Options) || !in.ReadInt32(count))
        return false;
    if (count > MAX_MOVE_ROUTE_STEPS) return false;
    // The steps must fit in what is left before anything is made for them.
    if (count < 0 || count > (in.Size - in.Position) / MIN_STEP_BYTES) {
        in.Overrun = 1;
        return false;
    }
    Commands.clear();
    Commands.resize(static_cast<size_t>(count));
    for (auto& step : Commands)
        if (!step.Read(in)) return false;
    return true;
}

bool MoveRoute::WriteSave(SaveBuffer& out) const
{
    out.WriteInt8(AnimationSpeed);
    out.WriteInt8(Speed);
    out.WriteInt8(Frequency);
    out.WriteInt8(MoveType);
    out.WriteInt8(Flags);
    out.WriteInt8(Options);
    out.WriteInt32(static_cast<int32_t>(Commands.size()));
    for (const auto& step : Commands) {
        out.WriteInt8(step.Code);
        // The count byte holds at most 255: with 300 arguments, 255 are written and announced,
        // keeping the reader in step.
        size_t n = std::min<size_t>(step.Arguments.size(), 255);
        out.WriteInt8(static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i) out.WriteInt32(step.Arguments[i]);
        // A one-byte length, matching the single byte m the save reader takes before the text.
        out.WriteString(step.Text, 1);
    }
    return true;
}
