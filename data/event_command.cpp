/*
 * Reads one stored event command from a DataReadBuffer: its number list, indent, string list and
 * an optional move route. Also reads a counted list of such commands, whose last entry is forced
 * to code -1. Text gives an empty string for any index past the list.
 */
#include "data/event_command.h"

#include "data/data_read_buffer.h"

const std::string& EventCommand::Text(size_t i) const
{
    static const std::string EMPTY;
    return i < Strings.size() ? Strings[i] : EMPTY;
}

bool EventCommand::Read(DataReadBuffer& in)
{
    // A negative count reads nothing and keeps the list the command was built with.
    int32_t n = in.ReadInt8();
    if (n >= 0) {
        in.CheckCount(n, 4);
        Numbers.resize(static_cast<size_t>(n));
        for (auto& v : Numbers) v = in.ReadInt32();
    }
    Indent = in.ReadInt8();
    int32_t m = in.ReadInt8();
    if (m >= 0) {
        in.CheckCount(m, 4);
        Strings.resize(static_cast<size_t>(m));
        for (auto& s : Strings) s = in.ReadString();
    }
    int32_t routeFlag = in.ReadInt8();
    if (routeFlag >= 1) {
        Routes.assign(1, MoveRoute{});
        if (!Routes[0].Read(in)) DataReadBuffer::Damaged("move route too long");
    }
    return true;
}

void ReadCommandList(DataReadBuffer& in, int32_t count, std::vector<EventCommand>& commands)
{
    if (count < 1) DataReadBuffer::Damaged("empty command list");
    in.CheckCount(count, MIN_EVENT_COMMAND_BYTES);
    commands.clear();
    for (int32_t i = 0; i < count; ++i) {
        commands.emplace_back();
        commands.back().Read(in);
    }
    auto& last = commands.back().Numbers;
    // An empty last command gets -1 appended; otherwise its first number, the code, is
    // overwritten.
    if (last.empty()) last.push_back(-1);
    else last[0] = -1;
}
