// The headless driver's sound output: the silent sink pulls 48 frames per
// millisecond of the fake clock, and --audio-out keeps what it played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "files/data_sound.h"
#include "platform/sound.h"
#include "tests/support/test_env.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
// Mix samples per 60 Hz frame: at a MIX_RATE of 48000 this is 800, so 120 frames should give about
// 96000 samples, within one frame.
constexpr double FRAME_SAMPLES = platform::MIX_RATE / 60.0;

// Root mean square of s[from, to), divided by 32768 so a full-scale signal is about 1.0; an empty
// or reversed range gives 0 rather than dividing by zero, and `to` must not pass s.size().
double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0.0;
}

TEST(DriverAudio, TheMixLastsAsLongAsTheFakeTimeAndHoldsTheMusic)
{
    testsupport::TempFolder game("audio");
    gamekit::DemoGameOptions demo;
    demo.playMusic = false;  // silent until the hook plays
    gamekit::WriteDemoGame(game.Path(), demo);
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 120;
    o.audioOut = (game.Path() / "a.wav").string();
    int music = -1;
    int playStartedFrame = 0;
    // The hook runs once per frame. Only frame 30 loads and loops the music, and that frame is
    // kept so the silent and sounding ranges can be measured from it.
    o.onFrame = [&](int frame) {
        if (frame != 30) return;
        music = LoadMusicFile(std::string("Data/") + gamekit::DEMO_BGM_NAME);
        platform::PlaySoundHandle(music, platform::SOUND_PLAY_LOOP, 1);
        playStartedFrame = frame;
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_GT(music, 0);
    EXPECT_NEAR(static_cast<double>(r.audioFrames), 120 * FRAME_SAMPLES, FRAME_SAMPLES);

    const auto left = testsupport::ReadWaveLeft(o.audioOut);
    // Asserted rather than expected, because the checks below index `left` by sample counts taken
    // from `r.audioFrames`.
    ASSERT_EQ(static_cast<int64_t>(left.size()), r.audioFrames);
    // Silent before the hook plays the music, sounding after it.
    const auto start = static_cast<size_t>(playStartedFrame * FRAME_SAMPLES);
    // With playback starting at frame 30, `start` is 30 * 800 = 24000. The silent range stops two
    // frames (1600 samples) short of it, at 22400, and the sounding range begins two frames after
    // it. This keeps both checks off the frame where the music begins.
    EXPECT_EQ(Rms(left, 0, start - 2 * static_cast<size_t>(FRAME_SAMPLES)), 0.0);
    EXPECT_GT(Rms(left, start + 2 * static_cast<size_t>(FRAME_SAMPLES), left.size()), 0.02);
    // Shutting the platform down released the sound.
    EXPECT_EQ(platform::IsSoundPlaying(music), -1);
}

TEST(DriverAudio, OldGamesTakeVolumeAsAPercentage)
{
    // The same sine at volume 100 in a game of data version 200 and of 300.
    const auto wave = gamekit::WriteWave16(gamekit::SineFrames(1000, 0.5, 48000, 48000, 1), 48000, 1);
    std::map<int, double> loudness;
    // The same sound at volume 100 is played once in each data version, and the whole mix's RMS is
    // kept per version so the four can be compared.
    for (int dataVersion : {200, 210, 211, 300}) {
        testsupport::TempFolder game("legacy");
        gamekit::DemoGameOptions demo;
        demo.dataVersion = dataVersion;
        demo.playMusic = false;
        gamekit::WriteDemoGame(game.Path(), demo);
        testdriver::DriverOptions o;
        o.gameFolder = game.Str();
        o.frames = 20;
        o.audioOut = (game.Path() / "a.wav").string();
        int h = -1;
        o.onFrame = [&](int frame) {
            if (frame != 1) return;
            h = platform::LoadSoundFromFileImage(wave.data(), static_cast<int64_t>(wave.size()), 3, -1);
            platform::SetSoundVolume(100, h);
            platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        };
        EXPECT_EQ(testdriver::RunGameHeadless(o).exitStatus, 0);
        EXPECT_GT(h, 0);
        const auto left = testsupport::ReadWaveLeft(o.audioOut);
        loudness[dataVersion] = Rms(left, 0, left.size());
    }
    EXPECT_GT(loudness[200], 0.3);
    EXPECT_NEAR(loudness[210], loudness[200], 0.001);
    // Versions 211 and 300 are expected to scale by the square of 100/255, about 0.154. Versions
    // 200 and 210 must match each other, which is the percentage reading the test name describes.
    const double newCurve = (100.0 / 255.0) * (100.0 / 255.0);
    EXPECT_NEAR(loudness[211] / loudness[200], newCurve, 0.002);
    EXPECT_NEAR(loudness[300] / loudness[200], newCurve, 0.002);
}

} // namespace
