/*
 * Keeps the command registry and dispatches on argv[1] by exact name. The remaining arguments go
 * to that command's run function, whose result becomes the exit code. A missing or unknown command
 * prints the usage list and exits with 2; help or --help prints it and exits with 0.
 */
#include "tools/zorvtool/command.h"

#include <algorithm>
#include <cstdio>

namespace zorvtool {
std::vector<CommandInfo>& Commands()
{
    static std::vector<CommandInfo> commands;
    return commands;
}
} // namespace zorvtool

static void PrintUsage()
{
    // A copy is sorted, which leaves the registration order in Commands() as it is.
    auto commands = zorvtool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::fprintf(stderr, "usage: zorvtool COMMAND [ARGS...]\n");
    for (const auto& c : commands) std::fprintf(stderr, "  zorvtool %s\n", c.usage.c_str());
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "help") {
        PrintUsage();
        return 0;
    }
    for (const auto& c : zorvtool::Commands()) {
        if (c.name == name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "zorvtool: unknown command '%s'\n", name.c_str());
    PrintUsage();
    return 2;
}
