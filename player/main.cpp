#include "runtime/run_game.h"
#include "platform/platform_demo.h"

#include <cstring>
#include <string>
#include <vector>

// The player stays thin: start-up lives in the library so that the
// headless test driver runs exactly the same code.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--platform-demo") == 0) return platform::RunPlatformDemo();
    }
    std::vector<std::string> args(argv, argv + argc);
    int result = RunGame(args);
    ShutdownGame(result == -1 ? 1 : 0);
}
