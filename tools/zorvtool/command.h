#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zorvtool {

// A subcommand receives the arguments after its name and returns the exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
    std::string name;
    std::string usage;
    CommandFn run;
};

std::vector<CommandInfo>& Commands();

// Defined at namespace scope in a subcommand's file:
//   static zorvtool::CommandRegistrar reg{"cat", "cat [--game DIR] PATH", RunCat};
struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string usage, CommandFn run)
    {
        Commands().push_back({std::move(name), std::move(usage), std::move(run)});
    }
};

} // namespace zorvtool
