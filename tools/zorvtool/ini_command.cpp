// zorvtool ini DIR: prints the settings the runtime reads from DIR/Game.ini;
// with --write it first rewrites the file the way the runtime does.
#include "core/game_ini.h"
#include "tools/zorvtool/command.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Game.ini is read into the runtime globals before the options are parsed, so the printed values
// come from the file; --proxy and --proxy-port take effect after that read.
int RunIni(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: zorvtool ini DIR [--proxy TEXT] [--proxy-port TEXT] [--write START FRAMESKIP]\n");
        return 2;
    }
    std::string folder = args[0];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Start has no global, so it is read into this local.
    int start = 0;
    ReadGameIniIn(folder, &start, &SoftModeFlag, &WindowModeFlag, &SEandBGM, &FrameSkip);
    bool write = false;
    int writeStart = 0;
    int writeFrameSkip = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--proxy" && i + 1 < args.size()) {
            SetProxy(args[++i]);
        } else if (args[i] == "--proxy-port" && i + 1 < args.size()) {
            SetProxyPort(args[++i]);
        } else if (args[i] == "--write" && i + 2 < args.size()) {
            write = true;
            writeStart = std::atoi(args[i + 1].c_str());
            writeFrameSkip = std::atoi(args[i + 2].c_str());
            i += 2;
        } else {
            std::fprintf(stderr, "zorvtool ini: unknown argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    int status = 0;
    // After a write the file is read again, so the output shows what was written. A failed write
    // still prints, but the command exits with 1.
    if (write) {
        if (!WriteGameIniIn(folder, writeStart, writeFrameSkip)) status = 1;
        ReadGameIniIn(folder, &start, &SoftModeFlag, &WindowModeFlag, &SEandBGM, &FrameSkip);
    }
    std::printf("Start=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d\nFrameSkip=%d\n", start, SoftModeFlag,
                WindowModeFlag, SEandBGM, FrameSkip);
    std::printf("Proxy=\"%s\"\nProxyPort=\"%s\"\n", GetProxy().c_str(), GetProxyPort().c_str());
    std::printf("ScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\n"
                "MainText_to_ClipBoard=%d\n",
                ScreenShotFlag, F12_Reset, Display_Number, Old_DirectX_Use, ClipBoard_Use, MainText_to_ClipBoard);
    return status;
}

zorvtool::CommandRegistrar reg{"ini", "ini DIR [--proxy TEXT] [--proxy-port TEXT] [--write START FRAMESKIP]", RunIni};

} // namespace
