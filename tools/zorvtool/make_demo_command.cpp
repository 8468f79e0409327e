// zorvtool make-demo DIR: writes the bundled demo game into DIR.
#include <cstdio>

#include "tools/gamekit/demo_game.h"
#include "tools/zorvtool/command.h"

namespace {

// Exit codes are 2 for a wrong argument count and 1 when writing the demo throws. Otherwise it
// prints the folder and returns 0.
int RunMakeDemo(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zorvtool make-demo DIR\n");
        return 2;
    }
    try {
        gamekit::WriteDemoGame(args[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorvtool make-demo: %s\n", e.what());
        return 1;
    }
    // The folder is echoed only on success, so stdout holds just the written path.
    std::printf("%s\n", args[0].c_str());
    return 0;
}

zorvtool::CommandRegistrar reg{"make-demo", "make-demo DIR", RunMakeDemo};

} // namespace
