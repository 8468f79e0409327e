/*
 * Serializes script records into a ByteWriter in the data files' field order. The page and
 * common-event writers pass each command to WriteEventCommand, which calls WriteMoveRoute for a
 * carried route, as WriteEventPage does for the page's own route. The counts of command numbers,
 * strings and route arguments take one byte, and the other list counts go through I32.
 */
#include "tools/gamekit/data_records.h"

namespace gamekit {

void WriteMoveRoute(ByteWriter& out, const MoveRoute& route)
{
    out.U8(route.AnimationSpeed).U8(route.Speed).U8(route.Frequency).U8(route.MoveType).U8(route.Flags).U8(route.Options);
    out.I32(static_cast<int64_t>(route.Commands.size()));
    for (const auto& step : route.Commands) {
        // Each step stores its code, a one-byte argument count and the arguments. Its text follows
        // as a length byte that counts the closing zero, so "ab" becomes 3, 'a', 'b', 0.
        out.U8(step.Code).U8(static_cast<int>(step.Arguments.size()));
        for (int32_t a : step.Arguments) out.I32(a);
        // An empty text is stored as no bytes at all.
        if (step.Text.empty()) out.U8(0);
        else out.U8(static_cast<int>(step.Text.size()) + 1).Raw(step.Text).U8(0);
    }
}

void WriteEventCommand(ByteWriter& out, const EventCommand& command)
{
    out.U8(static_cast<int>(command.Numbers.size()));
    for (int32_t n : command.Numbers) out.I32(n);
    out.U8(command.Indent);
    out.U8(static_cast<int>(command.Strings.size()));
    for (const auto& s : command.Strings) out.Str(s);
    out.U8(command.Routes.empty() ? 0 : 1);
    // Only the first route is written, because the flag can say only one or none.
    if (!command.Routes.empty()) WriteMoveRoute(out, command.Routes[0]);
}

void WriteEventPage(ByteWriter& out, const EventPage& page)
{
    out.U8(0).I32(page.TileGraphic).Str(page.GraphicFile);
    out.U8(page.Direction).U8(page.Pattern).U8(page.Opacity).U8(page.BlendMode).U8(page.Trigger);
    // The condition arrays carry no count, so their sizes in EventPage alone fix how many bytes
    // follow.
    for (uint8_t f : page.ConditionFlags) out.U8(f);
    for (int32_t v : page.ConditionLeft) out.I32(v);
    for (int32_t v : page.ConditionRight) out.I32(v);
    WriteMoveRoute(out, page.Route);
    out.I32(static_cast<int64_t>(page.Commands.size()));
    for (const auto& c : page.Commands) WriteEventCommand(out, c);
    out.I32(static_cast<int64_t>(page.GraphicOptions.size()));
    for (uint8_t b : page.GraphicOptions) out.U8(b);
    out.U8(0);
}

void WriteCommonEventRecord(ByteWriter& out, const CommonEventData& event, uint8_t lastSection)
{
    out.U8(1).I32(event.Id).U8(event.Trigger).I32(event.ConditionVariable).I32(event.ConditionValue);
    out.U8(event.HeaderByte1).U8(event.HeaderByte2).Str(event.Name);
    out.I32(static_cast<int64_t>(event.Commands.size()));
    for (const auto& c : event.Commands) WriteEventCommand(out, c);
    out.I32(static_cast<int64_t>(event.NoteBytes.size()));
    for (uint8_t b : event.NoteBytes) out.U8(b);
    if (!event.NoteBytes.empty()) out.Str(event.NoteText);
    // From 0x8F up, each section opens with its byte, and the record closes by repeating the last
    // one. For example, lastSection 0x90 writes 0x90, the five section-2 lists, 0x90,
    // Section3Value, 100 texts and a final 0x90. At or below 0x8E the record ends with 0x8E right
    // after the note, and above 0x92 it runs as 0x92 does.
    if (lastSection <= 0x8E) {
        out.U8(0x8E);
        return;
    }
    out.U8(lastSection == 0x8F ? 0x8F : 0x90);
    out.I32(static_cast<int64_t>(event.TextList.size()));
    for (const auto& s : event.TextList) out.Str(s);
    out.I32(static_cast<int64_t>(event.ByteList.size()));
    for (uint8_t b : event.ByteList) out.U8(b);
    out.I32(static_cast<int64_t>(event.TextLists.size()));
    for (const auto& list : event.TextLists) {
        out.I32(static_cast<int64_t>(list.size()));
        for (const auto& s : list) out.Str(s);
    }
    out.I32(static_cast<int64_t>(event.ValueLists.size()));
    for (const auto& list : event.ValueLists) {
        out.I32(static_cast<int64_t>(list.size()));
        for (int32_t v : list) out.I32(v);
    }
    out.I32(static_cast<int64_t>(event.ValueList.size()));
    for (int32_t v : event.ValueList) out.I32(v);
    if (lastSection == 0x8F) {
        out.U8(0x8F);
        return;
    }
    out.U8(0x90);
    out.I32(event.Section3Value);
    // Exactly 100 texts are always written: missing entries become empty strings and extra ones
    // are dropped.
    for (size_t i = 0; i < 100; ++i) out.Str(i < event.TextTable.size() ? event.TextTable[i] : std::string());
    if (lastSection == 0x90) {
        out.U8(0x90);
        return;
    }
    out.U8(0x91);
    out.Str(event.Section4Text);
    if (lastSection == 0x91) {
        out.U8(0x91);
        return;
    }
    out.U8(0x92);
    out.Str(event.Section5Text).I32(event.ReturnVariable);
    out.U8(0x92);
}

} // namespace gamekit
