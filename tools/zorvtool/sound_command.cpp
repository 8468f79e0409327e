// zorvtool sound tags FILE
// Prints the loop points the player takes from a music file's tags, in
// samples: where the loop returns to and where it jumps back from.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/sound_manager.h"
#include "tools/zorvtool/command.h"

namespace {

std::string Point(int samples) { return samples == 0 ? "none" : std::to_string(samples); }

int RunSound(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "tags") {
        std::fprintf(stderr, "usage: zorvtool sound tags FILE\n");
        return 2;
    }
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(args[1], error)) in.open(args[1], std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "zorvtool sound: cannot read %s\n", args[1].c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const LoopTagPoints points = FindLoopTags(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::printf("loop_start: %s\nloop_end: %s\n", Point(points.start).c_str(), Point(points.end).c_str());
    return 0;
}

zorvtool::CommandRegistrar reg{"sound", "sound tags FILE", RunSound};

} // namespace
