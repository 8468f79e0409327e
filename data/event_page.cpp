/*
 * Reads one map-event page in its stored order. The order is: a skipped byte, the graphic, display
 * bytes and trigger, four condition flags with their left and right values, the move route, the
 * command list, a counted block of graphic option bytes, and a closing skipped byte.
 */
#include "data/event_page.h"

#include "data/data_read_buffer.h"

bool EventPage::Read(DataReadBuffer& in)
{
    in.Skip(1);
    TileGraphic = in.ReadInt32();
    GraphicFile = in.ReadString();
    Direction = in.ReadUInt8();
    Pattern = in.ReadUInt8();
    Opacity = in.ReadUInt8();
    BlendMode = in.ReadUInt8();
    Trigger = in.ReadUInt8();
    for (auto& f : ConditionFlags) f = in.ReadUInt8();
    for (auto& v : ConditionLeft) v = in.ReadInt32();
    for (auto& v : ConditionRight) v = in.ReadInt32();
    if (!Route.Read(in)) DataReadBuffer::Damaged("move route too long");
    CommandCount = in.ReadInt32();
    ReadCommandList(in, CommandCount, Commands);
    int32_t count = in.ReadInt32();
    in.CheckCount(count, 1);
    // The list only grows, so with a count below its size the bytes past the count keep their
    // earlier values.
    if (GraphicOptions.size() < static_cast<size_t>(count)) GraphicOptions.resize(static_cast<size_t>(count));
    in.ReadBlock(GraphicOptions.data(), count);
    in.Skip(1);
    return true;
}
