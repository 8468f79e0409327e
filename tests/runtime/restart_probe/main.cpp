// Started by the restart test: the first run restarts itself through
// RestartProcess from another working directory; the second writes the
// arguments and the working directory it got into the file named by
// ZORV_PROBE_OUT.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/run_game.h"
#include "core/startup.h"

int main(int argc, char** argv)
{
    const char* out = std::getenv("ZORV_PROBE_OUT");
    if (!out) return 2;
    std::string cwd = std::filesystem::current_path().string();
    if (!std::getenv("ZORV_PROBE_RESTARTED")) {
        ::setenv("ZORV_PROBE_RESTARTED", "1", 1);
        CommandLineArgs.assign(argv, argv + argc);
        StartDirectory = cwd;
        ExeFolder = cwd + "/";
        if (::chdir("/") != 0) return 3;
        RestartProcess();
    }
    std::ofstream file(out, std::ios::binary);
    for (int i = 1; i < argc; ++i) file << argv[i] << "\n";
    file << cwd << "\n";
    return 0;
}
