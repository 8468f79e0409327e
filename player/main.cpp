#include "platform/platform_demo.h"

#include <cstdio>
#include <cstring>

// The player stays thin: start-up lives in the library so that the
// headless test driver runs exactly the same code.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--platform-demo") == 0) return platform::RunPlatformDemo();
    }
    std::fprintf(stderr, "zorv-player: no game runtime built yet (try --platform-demo)\n");
    return 1;
}
