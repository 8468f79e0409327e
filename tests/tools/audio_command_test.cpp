// zorvtool audio info: what the player's decoders read from a sound file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"

namespace {

namespace fs = std::filesystem;

// Runs the soxi probe with one flag and returns its output; below, -s gives the sample count, -r
// the rate and -c the channel count.
std::string Soxi(const std::string& flag, const fs::path& file)
{
    testsupport::ToolRun run = testsupport::RunProgram("/usr/bin/soxi", {flag, file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(AudioCommand, InfoPrintsFormatRateChannelsAndLength)
{
    testsupport::TempFolder game("audioinfo");
    gamekit::WriteDemoGame(game.Path());
    const fs::path theme = "/usr/share/sounds/freedesktop/stereo/bell.oga";
    // Length in ms is frames * 1000 / rate in integer arithmetic, so it rounds down, and the
    // tool's length_ms must round the same way.
    const int64_t bellMs = std::stoll(Soxi("-s", theme)) * 1000 / std::stoi(Soxi("-r", theme));
    struct Case {
        fs::path file;
        std::string expected;
    };
    // The demo music is expected as 44100 Hz stereo with 220500 frames, which is 220500 / 44100 =
    // 5 s; the second file's values come from the probe.
    const Case cases[] = {
        {game.Path() / "Data" / gamekit::DEMO_BGM_NAME,
         "format: Ogg Vorbis\nrate: 44100\nchannels: 2\nframes: 220500\nlength_ms: 5000\n"},
        {theme, "format: Ogg Vorbis\nrate: " + std::to_string(std::stoi(Soxi("-r", theme))) +
                    "\nchannels: " + std::to_string(std::stoi(Soxi("-c", theme))) +
                    "\nframes: " + std::to_string(std::stoll(Soxi("-s", theme))) +
                    "\nlength_ms: " + std::to_string(bellMs) + "\n"},
    };
    for (const Case& c : cases) {
        testsupport::ToolRun run = testsupport::RunZorvtool({"audio", "info", c.file.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected) << c.file;
    }
}

TEST(AudioCommand, InfoReadsFilesThatCommonToolsMake)
{
    testsupport::TempFolder folder("audioinfo");
    const fs::path wav = folder.Path() / "a.wav", opus = folder.Path() / "a.opus", mp3 = folder.Path() / "a.mp3";
    auto run = [](const std::string& tool, const std::vector<std::string>& args) {
        testsupport::ToolRun r = testsupport::RunProgram("/usr/bin/" + tool, args);
        EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
    };
    // A 0.5 s, 32000 Hz, 24-bit stereo WAV is the source of the other two files.
    run("sox", {"-n", "-r", "32000", "-b", "24", "-c", "2", wav.string(), "synth", "0.5", "sine", "440", "vol", "0.5"});
    run("opusenc", {"--quiet", wav.string(), opus.string()});
    // -ac 1 makes the MP3 mono while it keeps the 32000 Hz rate.
    run("ffmpeg", {"-loglevel", "error", "-i", wav.string(), "-ac", "1", mp3.string()});
    struct Case {
        fs::path file;
        std::string expected;
    };
    const Case cases[] = {
        {wav, "format: WAVE\nrate: 32000\nchannels: 2\nframes: 16000\nlength_ms: 500\n"},
        {opus, "format: Ogg Opus\nrate: 48000\nchannels: 2\nframes: 24000\nlength_ms: 500\n"},
        {mp3, "format: MP3\nrate: 32000\nchannels: 1\nframes: 16000\nlength_ms: 500\n"},
    };
    for (const Case& c : cases) {
        testsupport::ToolRun r = testsupport::RunZorvtool({"audio", "info", c.file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << c.file;
    }
}

TEST(AudioCommand, InfoRefusesWhatIsNoSound)
{
    testsupport::TempFolder folder("audioinfo");
    gamekit::WriteFileBytes(folder.Path() / "x.ogg", std::vector<uint8_t>(100, 'x'));
    testsupport::ToolRun run = testsupport::RunZorvtoolMerged({"audio", "info", (folder.Path() / "x.ogg").string()});
    // A .ogg name over 100 'x' bytes is no sound and gives status 1; a missing file argument gives
    // 2, and a file that does not exist gives 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("is not a sound the player can decode"), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::RunZorvtool({"audio", "info"}).status, 2);
    EXPECT_EQ(testsupport::RunZorvtool({"audio", "info", (folder.Path() / "missing.wav").string()}).status, 1);
}

TEST(AudioCommand, RunWritesTheMixForTheRunsTime)
{
    testsupport::TempFolder game("audiorun");
    gamekit::WriteDemoGame(game.Path());
    const fs::path wav = game.Path() / "out" / "a.wav";
    testsupport::ToolRun run =
        testsupport::RunZorvtoolMerged({"run", game.Str(), "--frames", "30", "--audio-out", wav.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // 30 frames of 1/60 s at 48,000 stereo 16-bit frames a second, give or take a frame.
    ASSERT_TRUE(fs::exists(wav));
    // Subtracts a 44-byte WAV header; a stereo 16-bit frame is 4 bytes, so bytes / 4 is the frame
    // count, and 800 is one 1/60 s frame at 48000.
    const auto dataBytes = static_cast<double>(fs::file_size(wav) - 44);
    EXPECT_NEAR(dataBytes / 4, 24000.0, 800.0);
}

} // namespace
