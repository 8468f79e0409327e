// zorvtool audio info FILE
// Prints what the platform's decoders make of a sound file: its format,
// native rate, channel count and length.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sound.h"
#include "tools/zorvtool/command.h"

namespace {

// Takes exactly "info FILE", reads the whole file into memory and asks the platform's decoders to
// probe the bytes. It returns 2 on bad usage and 1 when the file cannot be read or decoded.
int RunAudio(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "info") {
        std::fprintf(stderr, "usage: zorvtool audio info FILE\n");
        return 2;
    }
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zorvtool audio: cannot read %s\n", args[1].c_str());
        return 1;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    platform::SoundFileInfo info;
    if (!platform::ReadSoundFileInfo(bytes.data(), static_cast<int64_t>(bytes.size()), info)) {
        std::fprintf(stderr, "zorvtool audio: %s is not a sound the player can decode\n", args[1].c_str());
        return 1;
    }
    // One "name: value" line per field, so scripts can parse the output line by line.
    std::printf("format: %s\nrate: %d\nchannels: %d\nframes: %lld\nlength_ms: %lld\n", info.format.c_str(),
                info.sampleRate, info.channels, static_cast<long long>(info.frames),
                static_cast<long long>(info.LengthMs()));
    return 0;
}

zorvtool::CommandRegistrar reg{"audio", "audio info FILE", RunAudio};

} // namespace
