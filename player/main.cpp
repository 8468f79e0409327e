#include <cstdio>

// The player stays thin: start-up lives in the library so that the
// headless test driver runs exactly the same code.
int main(int, char**)
{
    std::fprintf(stderr, "zorv-player: no game runtime built yet\n");
    return 1;
}
