#include "interpreter/processing_point.h"

#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"

namespace {

std::string ChainEntry(const Game_Interpreter& in)
{
    const bool mapEvent = in.mapEventId != -1;
    const bool commonEvent = in.commonEventId != -1;
    // A caller's line points past its call command; the entry names the call.
    const int line = in.children.empty() ? in.pc : in.pc - 1;
    return FormatText("%s%s%s%s%s line%d", mapEvent ? "Ev" : "", mapEvent ? std::to_string(in.mapEventId) : "",
                      mapEvent ? " " : "", commonEvent ? "Common" : "",
                      commonEvent ? std::to_string(in.commonEventId) : "", line);
}

// A report names at most this many callers at each end of the chain and
// counts those between: a deep recursion that reports at every level would
// otherwise print the whole chain each time, quadratic in its depth.
constexpr int REPORTED_CALLERS_AT_EACH_END = 3;

// The callers from `innermost` outward on one line, the middle of a long
// chain left out.
std::string CallersOnOneLine(const Game_Interpreter& innermost)
{
    int depth = 0;
    for (const Game_Interpreter* in = &innermost; in; in = in->parent) ++depth;
    const int omitted = depth - 2 * REPORTED_CALLERS_AT_EACH_END;
    std::string out;
    int index = 0;
    for (const Game_Interpreter* in = &innermost; in; in = in->parent, ++index) {
        if (omitted > 0 && index == REPORTED_CALLERS_AT_EACH_END) {
            out += " <- " + FormatSystemMessage("（途中%d件省略）", omitted);
        }
        if (omitted > 0 && index >= REPORTED_CALLERS_AT_EACH_END && index < depth - REPORTED_CALLERS_AT_EACH_END)
            continue;
        if (index > 0) out += " <- ";
        out += ChainEntry(*in);
    }
    return out;
}

} // namespace

std::string FormatEventCallChain(const Game_Interpreter* interpreter, CallChainDirection direction)
{
    if (!interpreter) return {};
    std::string out;
    if (direction == CallChainDirection::Upward) {
        for (const Game_Interpreter* in = interpreter; in; in = in->parent) {
            if (in != interpreter) out += " <- \r\n";
            out += ChainEntry(*in);
        }
        return out;
    }
    const Game_Interpreter* top = interpreter;
    while (top->parent) top = top->parent;
    for (const Game_Interpreter* in = top; in; in = in->children.empty() ? nullptr : &in->children.front()) {
        if (in != top) out += " -> \r\n";
        out += ChainEntry(*in);
    }
    return out;
}

std::string FormatRunningProcessingPoint()
{
    const Game_Interpreter* running = RunningInterpreter;
    const int mapEventId = running ? running->mapEventId : RunningMapEventId;
    const int commonEventId = running ? running->commonEventId : RunningCommonEventId;
    const int line = running ? running->pc : RunningLine;
    std::string out = GetSystemMessage("処理地点:【");
    if (mapEventId != -1) out += FormatSystemMessage("マップEv %d ", mapEventId);
    if (commonEventId != -1) out += FormatSystemMessage("コモンEv %d ", commonEventId);
    out += FormatSystemMessage("行 %d 】", line);
    if (running && running->parent) {
        out += "       <=[ ";
        out += CallersOnOneLine(*running->parent);
        out += " ]";
    }
    return out;
}
