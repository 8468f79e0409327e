// Real sound files: Debian's theme sounds, files that sox, ffmpeg and
// opusenc make, and damaged images, loaded the way the game loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"

namespace {

namespace fs = std::filesystem;
// Frames per second of the mixer, which every played buffer here is sized in.
constexpr int RATE = platform::MIX_RATE;
const fs::path THEME = "/usr/share/sounds/freedesktop/stereo";

// A missing file gives an empty vector, which ExpectLoadsAs treats as a failure.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing tool is recorded as a failure, but its path is still returned, so the run goes on and
// fails there.
std::string Tool(const std::string& name)
{
    const fs::path path = fs::path("/usr/bin") / name;
    EXPECT_TRUE(fs::exists(path)) << name << " is missing: run scripts/install-deps";
    return path.string();
}

// Runs a tool; its output, or a failure naming the command.
std::string RunTool(const std::string& name, const std::vector<std::string>& args)
{
    testsupport::ToolRun run = testsupport::RunProgram(Tool(name), args);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    return run.out;
}

// The storage mode holds only for this load and then goes back to 0, so other loads keep the
// default.
int Load(const std::vector<uint8_t>& image, int storage)
{
    platform::ChooseSoundStorage(storage);
    int h = platform::LoadSoundFromFileImage(image.data(), static_cast<int64_t>(image.size()), 3, -1);
    platform::ChooseSoundStorage(0);
    return h;
}

struct Expected {
    int rate;
    int channels;
    int64_t lengthMs;
};

// What soxi reads from the file, as rate, channels and milliseconds.
Expected SoxiInfo(const fs::path& file)
{
    const int rate = std::stoi(RunTool("soxi", {"-r", file.string()}));
    const int channels = std::stoi(RunTool("soxi", {"-c", file.string()}));
    const int64_t samples = std::stoll(RunTool("soxi", {"-s", file.string()}));
    // `soxi -s` counts samples per channel; length = samples × 1000 / rate, rounded down. Example:
    // 33075 at 44100 gives 750.
    return {rate, channels, samples * 1000 / rate};
}

void ExpectLoadsAs(const fs::path& file, const Expected& expected)
{
    SCOPED_TRACE(file.string());
    const auto bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.empty());
    platform::SoundFileInfo info;
    // The header has to be read before any load.
    ASSERT_TRUE(platform::ReadSoundFileInfo(bytes.data(), static_cast<int64_t>(bytes.size()), info));
    EXPECT_EQ(info.sampleRate, expected.rate);
    EXPECT_EQ(info.channels, expected.channels);
    // Both storage modes the tests use must give the same rate, length and playback.
    for (int storage : {0, 2}) {
        const int h = Load(bytes, storage);
        ASSERT_GT(h, 0) << "storage " << storage;
        EXPECT_EQ(platform::GetSoundFrequency(h), expected.rate);
        EXPECT_NEAR(static_cast<double>(platform::GetSoundLengthMs(h)), static_cast<double>(expected.lengthMs), 1.0)
            << "storage " << storage;
        // It plays: something comes out, and it ends.
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        std::vector<float> out(static_cast<size_t>(RATE) * 2);
        float peak = 0;
        // Mixes a second at a time, for at most 30 s, until the voice stops.
        for (int second = 0; second < 30 && platform::IsSoundPlaying(h) == 1; ++second) {
            platform::MixAudio(out.data(), RATE);
            for (float v : out) peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.01f);
        // Playing once must end on its own within that time.
        EXPECT_EQ(platform::IsSoundPlaying(h), 0);
        platform::ReleaseSoundHandle(h);
    }
}

class SoundFiles : public testing::Test {
protected:
    // Releasing every sound on both sides keeps the handle count at the end of the damaged-images
    // test down to that test alone.
    void SetUp() override { platform::ReleaseAllSounds(); }
    void TearDown() override { platform::ReleaseAllSounds(); }
    testsupport::TempFolder folder{"sounds"};
    fs::path At(const std::string& name) const { return folder.Path() / name; }
};

TEST_F(SoundFiles, DebianThemeSoundsMatchWhatSoxiReads)
{
    // The expected figures come from soxi, not fixed numbers, so the theme files on the machine
    // can differ.
    for (const char* name : {"bell.oga", "complete.oga"}) ExpectLoadsAs(THEME / name, SoxiInfo(THEME / name));
}

TEST_F(SoundFiles, WaveFilesOfEveryBitDepthLoad)
{
    struct Case {
        int bits;
        int rate;
        int channels;
    };
    for (const Case& c : {Case{8, 22050, 1}, Case{16, 44100, 2}, Case{24, 48000, 2}, Case{16, 11025, 1}}) {
        const fs::path file = At("tone" + std::to_string(c.bits) + "-" + std::to_string(c.rate) + ".wav");
        // sox makes 0.75 s of a 440 Hz sine at half amplitude, at the case's depth, rate and
        // channel count.
        RunTool("sox", {"-n", "-r", std::to_string(c.rate), "-b", std::to_string(c.bits), "-c", std::to_string(c.channels),
                    file.string(), "synth", "0.75", "sine", "440", "vol", "0.5"});
        ExpectLoadsAs(file, {c.rate, c.channels, 750});
        // soxi must also read 750 ms, the figure the load is held to.
        EXPECT_EQ(SoxiInfo(file).lengthMs, 750);
    }
}

TEST_F(SoundFiles, Mp3AndOpusLoadWithTheirRatesAndLengths)
{
    const fs::path mp3 = At("tone.mp3");
    // One and a half seconds of 440 Hz at 44.1 kHz, written as two channels.
    RunTool("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.5",
                   "-ac", "2", mp3.string()});
    ExpectLoadsAs(mp3, {44100, 2, 1500});

    const fs::path wav = At("voice.wav"), opus = At("voice.opus");
    RunTool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", wav.string(), "synth", "1.2", "sine", "300", "vol", "0.5"});
    RunTool("opusenc", {"--quiet", wav.string(), opus.string()});
    // Opus decodes at 48 kHz whatever rate went in.
    ExpectLoadsAs(opus, {48000, 1, 1200});
}

TEST_F(SoundFiles, LoopsOfAStreamedOggRecurEverySecondWhateverItsRate)
{
    // One click at sample 30,000 of a 44.1 kHz file, two seconds long.
    std::vector<float> frames(44100 * 2, 0.0f);
    frames[30000] = 0.9f;
    const fs::path wav = At("click.wav"), ogg = At("click.ogg");
    gamekit::WriteFileBytes(wav, gamekit::WriteWave16(frames, 44100, 1));
    // sox turns the wave into Ogg Vorbis at compression setting 6.
    RunTool("sox", {wav.string(), "-C", "6", ogg.string()});

    const int h = Load(ReadBytes(ogg), 2);
    ASSERT_GT(h, 0);
    EXPECT_EQ(platform::GetSoundFrequency(h), 44100);
    // Loop points count in the file's 44.1 kHz samples: back to 22050 (0.5 s) on reaching 66150
    // (1.5 s), a one-second loop holding the click at 30000.
    platform::SetSoundLoopReturnSample(22050, h);
    platform::SetSoundLoopJumpSample(66150, h);
    platform::PlaySoundHandle(h, platform::SOUND_PLAY_LOOP, 1);
    std::vector<float> out(static_cast<size_t>(RATE) * 5 * 2);
    platform::MixAudio(out.data(), RATE * 5);

    // The loudest frame near each expected click.
    std::vector<int64_t> clicks;
    // The first click falls at 30000 × RATE / 44100 mixer frames and then every RATE frames; each
    // is searched for within ±2000 frames.
    for (int64_t expected = 30000LL * RATE / 44100; expected + 2000 < RATE * 5; expected += RATE) {
        int64_t best = expected - 2000;
        for (int64_t i = expected - 2000; i < expected + 2000; ++i)
            if (std::abs(out[2 * i]) > std::abs(out[2 * best])) best = i;
        EXPECT_GT(std::abs(out[2 * best]), 0.2f);
        clicks.push_back(best);
    }
    ASSERT_GE(clicks.size(), 4u);
    // One second apart to within 2 frames, at the mixer's rate, whatever the file's rate.
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_NEAR(static_cast<double>(clicks[i] - clicks[i - 1]), RATE, 2.0);
}

TEST_F(SoundFiles, DamagedImagesGiveMinusOneOrAVoiceThatEnds)
{
    const auto sine = gamekit::SineFrames(440, 0.5, 44100, 44100, 2);
    const auto ogg = gamekit::WriteOggVorbis(sine, 44100, 2);
    const auto wave = gamekit::WriteWave16(sine, 44100, 2);
    const fs::path opusFile = At("a.opus"), mp3File = At("a.mp3");
    gamekit::WriteFileBytes(At("a.wav"), wave);
    RunTool("opusenc", {"--quiet", At("a.wav").string(), opusFile.string()});
    RunTool("ffmpeg", {"-loglevel", "error", "-i", At("a.wav").string(), mp3File.string()});
    const auto opus = ReadBytes(opusFile), mp3 = ReadBytes(mp3File);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const auto& [kind, image] : {std::pair{"ogg", ogg}, {"wav", wave}, {"opus", opus}, {"mp3", mp3}}) {
        // Each encoding is cut to half its size, to 60 bytes and to 4 bytes.
        for (size_t keep : {image.size() / 2, size_t{60}, size_t{4}})
            cases.push_back({std::string(kind) + " cut to " + std::to_string(keep),
                             std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(keep))});
    }
    std::vector<uint8_t> corruptPage = ogg;
    // Flips 64 bytes in the middle of the stream.
    for (size_t i = corruptPage.size() / 2; i < corruptPage.size() / 2 + 64; ++i) corruptPage[i] ^= 0x5A;
    cases.push_back({"ogg with a corrupt page", corruptPage});
    std::vector<uint8_t> hugeData = wave;
    // Bytes 40–43 hold the little-endian size 0x80000000.
    hugeData[40] = 0, hugeData[41] = 0, hugeData[42] = 0, hugeData[43] = 0x80;  // data chunk claims 2 GiB
    cases.push_back({"wave claiming 2 GiB", hugeData});
    cases.push_back({"garbage", std::vector<uint8_t>(5000, 0xA7)});
    std::vector<uint8_t> oggHeaderOnly(ogg.begin(), ogg.begin() + 200);
    cases.push_back({"ogg headers only", oggHeaderOnly});

    for (const Case& c : cases) {
        for (int storage : {0, 2}) {
            SCOPED_TRACE(c.name + " storage " + std::to_string(storage));
            const int h = Load(c.bytes, storage);
            // A refused image is acceptable; anything loaded must be a valid handle and play
            // within bounds.
            if (h == -1) continue;
            ASSERT_GT(h, 0);
            for (int loop : {platform::SOUND_PLAY_ONCE, platform::SOUND_PLAY_LOOP}) {
                // For the loop pass the jump point lies far beyond any of these images; for
                // playing once it is reset to 0.
                platform::SetSoundLoopJumpSample(loop == platform::SOUND_PLAY_LOOP ? 1'000'000'000 : 0, h);
                platform::PlaySoundHandle(h, loop, 1);
                std::vector<float> out(static_cast<size_t>(RATE) * 2);
                for (int second = 0; second < 3 && platform::IsSoundPlaying(h) == 1; ++second)
                    platform::MixAudio(out.data(), RATE);
                if (loop == platform::SOUND_PLAY_ONCE) {
                    // A damaged sound played once must stop by itself within the three seconds.
                    EXPECT_EQ(platform::IsSoundPlaying(h), 0);
                }
                platform::StopSoundHandle(h);
            }
            platform::ReleaseSoundHandle(h);
        }
    }
    const uint8_t nothing = 0;
    // An empty image and a null pointer with a size are both refused.
    EXPECT_EQ(platform::LoadSoundFromFileImage(&nothing, 0, 3, -1), -1);
    EXPECT_EQ(platform::LoadSoundFromFileImage(nullptr, 100, 3, -1), -1);
    // Every handle was released, and no refused load left one behind.
    EXPECT_EQ(platform::CountSoundHandles(), 0);
}

TEST_F(SoundFiles, GamekitOggCarriesItsLoopTagsAsComments)
{
    // The loop tags go into the Ogg comments as LOOPSTART=441 and LOOPLENGTH=882, which
    // vorbiscomment must list.
    const auto ogg = gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.3, 22050, 22050, 1), 22050, 1,
                                             gamekit::OggLoopTags{441, 882});
    const fs::path file = At("tagged.ogg");
    gamekit::WriteFileBytes(file, ogg);
    const std::string comments = RunTool("vorbiscomment", {"-l", file.string()});
    EXPECT_NE(comments.find("LOOPSTART=441"), std::string::npos) << comments;
    EXPECT_NE(comments.find("LOOPLENGTH=882"), std::string::npos) << comments;
    // The tags must not change what loads: 22050 Hz, one channel, 1000 ms.
    ExpectLoadsAs(file, {22050, 1, 1000});
}

} // namespace
