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

std::string WithoutCrLf(std::string text)
{
    size_t at;
    while ((at = text.find("\r\n")) != std::string::npos) text.erase(at, 2);
    return text;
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
        out += WithoutCrLf(FormatEventCallChain(running->parent, CallChainDirection::Upward));
        out += " ]";
    }
    return out;
}
