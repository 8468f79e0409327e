// Movie pictures in whole headless runs at 60 frames a second: a start
// event shows gamekit's clips (64 x 48, 25 fps, 50 frames, frame k grey
// 5k, a 440 Hz tone of amplitude 0.25) and steers them with the effect
// command; the presented screen and the sound output are read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_list.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/image_movie.h"
#include "platform/sound.h"
#include "tests/support/test_env.h"
#include "tests/support/tone_level.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/movie_files.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int32_t STARTED = 2000098;
constexpr int32_t NEUTRAL = 0x646464;
constexpr int RATE = platform::MIX_RATE;
// Where the two clips show on the screen.
constexpr int CLIP_X = 100;
constexpr int LOOP_X = 300;
constexpr int CLIP_Y = 100;

gamekit::Cmd ShowMovie(int32_t id, int32_t x, const std::string& name)
{
    return {150, {0, id, 0, 1, 1, 1, 255, x, CLIP_Y, 100, 0, 0, NEUTRAL}, 0, {name}};
}

// The effect command on picture 1.
gamekit::Cmd MovieEffect(int32_t type, int32_t value) { return {290, {type << 4, 0, 1, 1, value}}; }

// A quiet demo (no greeting, no music) whose one start event shows the
// clips and runs `then`.
void WriteMovieGame(const testsupport::TempFolder& game, const std::vector<gamekit::Cmd>& commands)
{
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    demo.playMusic = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    const auto clip = gamekit::TheoraMovie({});
    gamekit::WriteFileBytes(game.Path() / "Data" / "Picture" / "clip.ogv", clip);
    gamekit::WriteFileBytes(game.Path() / "Data" / "Picture" / "clip_loop.ogv", clip);
    std::vector<gamekit::Cmd> table = {{121, {STARTED, 1, 0, 0}}};
    table.insert(table.end(), commands.begin(), commands.end());
    table.push_back(gamekit::LoopStart());
    table.push_back(gamekit::Wait(600, 1));
    table.push_back(gamekit::LoopEnd());
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Start", table, STARTED)});
}

const Game_ScreenPicture* Picture(int32_t id)
{
    for (const Game_ScreenPicture& p : Pictures.pictures)
        if (p.id == id && !p.erased) return &p;
    return nullptr;
}

// The grey the player sees in the middle of a clip.
int ScreenGrey(int x)
{
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    return platform::ReadRenderTargetPixels(x + 32, CLIP_Y + 24, 1, 1)[1];
}

int FrameOfGrey(int grey) { return static_cast<int>(std::lround(grey / 5.0)); }

// What one present showed of picture 1 (and 2), and when.
struct Sample {
    int64_t us = 0;  // since the first frame (the sound output's start)
    bool shown = false;
    int32_t position = 0;
    int32_t state = 0;
    int32_t length = 0;
    int32_t volume = 0;
    int32_t speed = 0;
    double gain = 0;
    int grey = -1;
    int32_t loopPosition = 0;
    int32_t loopState = 0;
};

std::vector<Sample> RunAndSample(testdriver::DriverOptions& o)
{
    std::vector<Sample> samples;
    int64_t startUs = 0;
    o.onFrame = [&](int frame) {
        if (frame == 1) startUs = platform::GetMicrosecondTick();
    };
    o.onPresent = [&](int) {
        Sample s;
        s.us = platform::GetMicrosecondTick() - startUs;
        if (const Game_ScreenPicture* p = Picture(1)) {
            auto& picture = const_cast<Game_ScreenPicture&>(*p);
            s.shown = true;
            s.position = picture.GetValue(PV_MOVIE_POSITION);
            s.length = picture.GetValue(PV_MOVIE_LENGTH);
            s.state = picture.movieState;
            s.volume = picture.movieVolume;
            s.speed = picture.movieSpeed;
            s.gain = platform::ImageMovieGain(picture.imageHandle);
            s.grey = ScreenGrey(CLIP_X);
        }
        if (const Game_ScreenPicture* p = Picture(2)) {
            s.loopPosition = p->moviePositionMs;
            s.loopState = p->movieState;
        }
        samples.push_back(s);
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
    return samples;
}

// The first present that showed picture 1.
size_t FirstShown(const std::vector<Sample>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].shown) return i;
    ADD_FAILURE() << "the movie never showed";
    return samples.size();
}

TEST(MovieDriver, ClipsKeepTimeAndOnlyTheLoopingOneStartsAgain)
{
    testsupport::TempFolder game("movie-time");
    WriteMovieGame(game, {ShowMovie(1, CLIP_X, "Picture/clip.ogv"), ShowMovie(2, LOOP_X, "Picture/clip_loop.ogv")});
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 200;
    const auto samples = RunAndSample(o);
    const size_t show = FirstShown(samples);
    ASSERT_LT(show + 190, samples.size());

    EXPECT_EQ(samples[show].length, 2000);
    const Sample& later = samples[show + 30];
    EXPECT_NEAR(later.position, 500, 40);
    EXPECT_NEAR(FrameOfGrey(later.grey), 12, 1) << later.grey;

    // Two seconds are 120 frames: the clip has stopped on its last frame,
    // at its length.
    const Sample& end = samples[show + 130];
    EXPECT_EQ(end.state, 0);
    EXPECT_EQ(end.position, 2000);
    EXPECT_NEAR(FrameOfGrey(end.grey), 49, 1) << end.grey;

    // The looping clip never reads stopped: the update that finds it at
    // its end starts it again from 0.
    bool restarted = false;
    for (size_t i = show + 1; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].loopState, 1) << i - show;
        if (samples[i].loopPosition < samples[i - 1].loopPosition) {
            restarted = true;
            EXPECT_LE(samples[i].loopPosition, 40) << i - show;
            EXPECT_NEAR(static_cast<double>(i - show), 120, 2);
        }
    }
    EXPECT_TRUE(restarted);
}

TEST(MovieDriver, TheEffectCommandSeeksChangesRateAndVolumeOfPictureAndSound)
{
    testsupport::TempFolder game("movie-effects");
    WriteMovieGame(game, {ShowMovie(1, CLIP_X, "Picture/clip.ogv"), gamekit::Wait(30), MovieEffect(19, 1000),
                          gamekit::Wait(12), MovieEffect(20, 50), gamekit::Wait(12), MovieEffect(18, 50),
                          gamekit::Wait(60), MovieEffect(18, 0), gamekit::Wait(30), MovieEffect(19, 1980),
                          gamekit::Wait(2), MovieEffect(19, 1970)});
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 180;
    o.audioOut = (game.Path() / "mix.wav").string();
    const auto samples = RunAndSample(o);
    const size_t show = FirstShown(samples);

    // The phases by what the presents saw; each change is found at the
    // first present after its command.
    auto firstAfter = [&](size_t from, auto&& changed) {
        for (size_t i = from; i < samples.size(); ++i)
            if (changed(samples[i])) return i;
        ADD_FAILURE() << "no such present";
        return samples.size() - 1;
    };
    const size_t seek = firstAfter(show, [](const Sample& s) { return s.position >= 1000; });
    const size_t quiet = firstAfter(seek, [](const Sample& s) { return s.volume == 50; });
    const size_t half = firstAfter(quiet, [](const Sample& s) { return s.speed == 50; });
    const size_t paused = firstAfter(half, [](const Sample& s) { return s.speed == 0; });
    const size_t nearEnd = firstAfter(paused, [](const Sample& s) { return s.position >= 1970; });
    const size_t back = firstAfter(nearEnd, [](const Sample& s) { return s.position < 2000; });

    // Effect 19 to 1000 shows frame 25.
    EXPECT_NEAR(FrameOfGrey(samples[seek].grey), 25, 1) << samples[seek].grey;
    // Effect 20 at 50 under a master volume of 100: volume 8750.
    EXPECT_NEAR(samples[quiet].gain, std::pow(10.0, -0.625), 1e-9);
    // Effect 18 at 50 halves the rate: the position moves half as fast as the clock.
    const size_t second = half + 55;
    ASSERT_LT(second, paused);
    EXPECT_NEAR(samples[second].position - samples[half].position,
                static_cast<double>(samples[second].us - samples[half].us) / 2000.0, 20);
    // At 0 it pauses: the position stays.
    EXPECT_EQ(samples[paused].state, 0);
    EXPECT_EQ(samples[paused + 25].position, samples[paused].position);
    // Paused within 24 ms of the end it answers the length; 30 ms away, the position.
    EXPECT_EQ(samples[nearEnd].position, 2000);
    EXPECT_EQ(samples[back].position, 1970);
    EXPECT_EQ(samples[back].state, 0);

    // The sound output: the tone at full level, at the movie's gain, an
    // octave down at half rate, and silence while paused.
    const auto mix = testsupport::ToFloat(testsupport::ReadWaveLeft(o.audioOut));
    auto level = [&](size_t from, size_t to, double hz) {
        const size_t a = static_cast<size_t>((samples[from].us + 50'000) * RATE / 1'000'000);
        const size_t b = static_cast<size_t>((samples[to].us - 50'000) * RATE / 1'000'000);
        return testsupport::ToneLevel(mix, a, b - a, hz, RATE);
    };
    // (Each window stays between two changes: a seek breaks the sine's phase.)
    const double full = level(show, seek, 440);
    EXPECT_NEAR(full, 0.25, 0.02);
    EXPECT_NEAR(level(quiet, half, 440) / full, std::pow(10.0, -0.625), 0.015);
    EXPECT_NEAR(level(half, paused, 220) / full, std::pow(10.0, -0.625), 0.015);
    EXPECT_LT(level(half, paused, 440), 0.005);
    const size_t silentFrom = static_cast<size_t>((samples[paused].us + 50'000) * RATE / 1'000'000);
    float peak = 0;
    for (size_t i = silentFrom; i < mix.size(); ++i) peak = std::max(peak, std::abs(mix[i]));
    EXPECT_LT(peak, 1e-3);
}

} // namespace
