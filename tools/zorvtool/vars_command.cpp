// zorvtool vars GAMEDIR OP...: loads a game's databases and common events,
// starts a fresh variable store, and runs reads and writes through
// reference numbers the way scripts do. One line per result, and
// "error: L1|L2|L3" for each on-screen report.
//
// Ops: map M (the current map), get N, set N V, gets N, sets N TEXT,
// isnum N, override M (the map choice for the next number access),
// expand [--values-only] [--value-line] [--prefix P] [--suffix S]
// [--event E] [--common C] [--map M] TEXT (the expanded text as hex bytes),
// codes [--values-only] TEXT (the scanner's "position,id" pairs).
// Texts print quoted, with \\, \", \n, \r, \t and \xHH escapes.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/vars_ops.h"

namespace zorvtool {
namespace {

int RunVars(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: zorvtool vars GAMEDIR OP...\n");
        return 2;
    }
    std::vector<VarsOp> ops;
    if (!ParseVarsOps(args, 1, "vars", ops)) return 2;
    if (!LoadGameForVars(args[0], "vars")) return 1;
    platform::ClearLog();
    RunVarsOps(ops);
    std::fflush(stdout);
    return 0;
}

CommandRegistrar reg{"vars", "vars GAMEDIR OP... (map M, get N, set N V, gets N, sets N TEXT, isnum N, override M, "
                     "expand [FLAGS] TEXT, codes [--values-only] TEXT)",
                     RunVars};

} // namespace
} // namespace zorvtool
