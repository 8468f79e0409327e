// MP4, MPEG and AVI movies in whole headless runs at 60 frames a second:
// one run shows a clip of each format side by side (frame k the colour
// (red, 5k, blue) of its format, a tone of its own) and a looping copy of
// each, steers them with the effect command and reads the presented
// screen and the sound output back; a second pair of runs saves the
// playing clips and loads them again.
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
#include "platform/sound.h"
#include "tests/support/test_env.h"
#include "tests/support/tone_level.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/ffmpeg_movies.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int32_t V0 = 2000000;
constexpr int32_t LITERAL_OPERAND = 0x4;
constexpr int32_t NEUTRAL = 0x646464;
constexpr int RATE = platform::MIX_RATE;
constexpr int CLIP_Y = 100;
constexpr int LOOP_Y = 250;

struct Format {
    gamekit::FfmpegMovieSpec spec;  // the fixture clip of its kind
    const char* extension;
    int red;
    int blue;
    double toneHz;
    int x;
};

Format FormatOf(gamekit::MovieKind kind, int x)
{
    const gamekit::FfmpegMovieSpec spec = gamekit::FixtureMovieSpec(kind);
    return {spec, gamekit::MovieExtension(kind), spec.red, spec.blue, spec.toneHz, x};
}

const Format FORMATS[] = {FormatOf(gamekit::MovieKind::Mp4, 40), FormatOf(gamekit::MovieKind::Mpg, 200),
                          FormatOf(gamekit::MovieKind::Avi, 360)};

gamekit::Cmd Show(int32_t id, int32_t x, int32_t y, const std::string& name)
{
    return {150, {0, id, 0, 1, 1, 1, 255, x, y, 100, 0, 0, NEUTRAL}, 0, {name}};
}

// The effect command on pictures first to last.
gamekit::Cmd Effect(int32_t type, int32_t first, int32_t last, int32_t value)
{
    return {290, {type << 4, 0, first, last, value}};
}

gamekit::Cmd Set(int32_t target, int32_t value) { return {121, {target, value, 0, LITERAL_OPERAND}}; }
gamekit::Cmd SaveOp(int32_t op, int32_t slot) { return {220, {op, slot}}; }

// Pictures 1-3 are the clips, 4-6 their looping copies, each below its clip.
std::vector<gamekit::Cmd> ShowAll(bool loops)
{
    std::vector<gamekit::Cmd> shows;
    for (int i = 0; i < 3; ++i) {
        const Format& f = FORMATS[i];
        shows.push_back(Show(1 + i, f.x, CLIP_Y, std::string("Picture/clip") + f.extension));
        if (loops) shows.push_back(Show(4 + i, f.x, LOOP_Y, std::string("Picture/clip_loop") + f.extension));
    }
    return shows;
}

// A quiet demo whose one start event (run while V0 is 0) runs `commands`.
void WriteGame(const testsupport::TempFolder& game, const std::vector<gamekit::Cmd>& commands)
{
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    demo.playMusic = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    for (const Format& f : FORMATS) {
        const auto clip = gamekit::FfmpegMovie(f.spec);
        ASSERT_FALSE(clip.empty()) << "ffmpeg made no " << f.extension;
        gamekit::WriteFileBytes(game.Path() / "Data" / "Picture" / (std::string("clip") + f.extension), clip);
        gamekit::WriteFileBytes(game.Path() / "Data" / "Picture" / (std::string("clip_loop") + f.extension), clip);
    }
    std::vector<gamekit::Cmd> table = {Set(V0, 1)};
    table.insert(table.end(), commands.begin(), commands.end());
    table.push_back(gamekit::LoopStart());
    table.push_back(gamekit::Wait(600, 1));
    table.push_back(gamekit::LoopEnd());
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Start", table, V0, 0)});
}

const Game_ScreenPicture* Picture(int32_t id)
{
    for (const Game_ScreenPicture& p : Pictures.pictures)
        if (p.id == id && !p.erased) return &p;
    return nullptr;
}

std::array<int, 3> ScreenColour(int x, int y)
{
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    const auto p = platform::ReadRenderTargetPixels(x + 32, y + 24, 1, 1);
    return {p[0], p[1], p[2]};
}

// What one present showed of pictures 1-6.
struct Sample {
    int64_t us = 0;  // since the first frame (the sound output's start)
    bool shown = false;
    std::array<int32_t, 6> position{};
    std::array<int32_t, 6> state{};
    std::array<std::array<int, 3>, 6> colour{};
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
        s.shown = Picture(1) != nullptr;
        for (int i = 0; i < 6; ++i) {
            const Game_ScreenPicture* p = Picture(1 + i);
            if (!p) continue;
            s.position[i] = p->moviePositionMs;
            s.state[i] = p->movieState;
            s.colour[i] = ScreenColour(FORMATS[i % 3].x, i < 3 ? CLIP_Y : LOOP_Y);
        }
        samples.push_back(s);
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
    return samples;
}

size_t FirstShown(const std::vector<Sample>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].shown) return i;
    ADD_FAILURE() << "the movies never showed";
    return samples.size();
}

// The frame a colour shows, for a clip of the format.
void ExpectFrame(const std::array<int, 3>& colour, const Format& f, double frame, const std::string& where)
{
    EXPECT_NEAR(colour[0], f.red, 6) << f.extension << " " << where;
    EXPECT_NEAR(colour[2], f.blue, 6) << f.extension << " " << where;
    EXPECT_NEAR(colour[1] / 5.0, frame, 1.5) << f.extension << " " << where << ": green " << colour[1];
}

TEST(MovieFormatsDriver, EachFormatKeepsTimeSoundsAtItsGainSeeksAndLoops)
{
    testsupport::TempFolder game("movie-formats");
    std::vector<gamekit::Cmd> script = ShowAll(true);
    // The looping copies are silent: volume 0.
    script.push_back(Effect(20, 4, 6, 0));
    script.insert(script.end(), {gamekit::Wait(40), Effect(20, 1, 3, 50), gamekit::Wait(30), Effect(19, 1, 3, 1000)});
    WriteGame(game, script);
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 190;
    o.audioOut = (game.Path() / "mix.wav").string();
    const auto samples = RunAndSample(o);
    const size_t show = FirstShown(samples);
    ASSERT_LT(show + 170, samples.size());

    auto firstAfter = [&](size_t from, auto&& changed) {
        for (size_t i = from; i < samples.size(); ++i)
            if (changed(samples[i])) return i;
        ADD_FAILURE() << "no such present";
        return samples.size() - 1;
    };
    const size_t seek = firstAfter(show, [](const Sample& s) { return s.position[0] >= 1000; });
    const auto mix = testsupport::ToFloat(testsupport::ReadWaveLeft(o.audioOut));
    auto level = [&](size_t from, size_t to, double hz) {
        const size_t a = static_cast<size_t>((samples[from].us + 50'000) * RATE / 1'000'000);
        const size_t b = static_cast<size_t>((samples[to].us - 50'000) * RATE / 1'000'000);
        return testsupport::ToneLevel(mix, a, b - a, hz, RATE);
    };
    for (int i = 0; i < 3; ++i) {
        const Format& f = FORMATS[i];
        // Playing: each present shows the frame of its clip's position.
        for (size_t at : {show + 1, show + 20, show + 39}) {
            const Sample& s = samples[at];
            EXPECT_EQ(s.state[i], 1);
            ExpectFrame(s.colour[i], f, s.position[i] / 40.0, "at " + std::to_string(s.position[i]) + " ms");
        }
        // The seek to 1000 ms shows frame 25.
        ExpectFrame(samples[seek].colour[i], f, 25.0, "after the seek");
        // The tone at full gain, then at volume 50 under a master volume
        // of 100 (8750: 10^-0.625).
        const double full = level(show, show + 40, f.toneHz);
        EXPECT_NEAR(full, 0.25, 0.03) << f.extension;
        EXPECT_NEAR(level(show + 42, seek - 1, f.toneHz) / full, std::pow(10.0, -0.625), 0.02) << f.extension;
        // The clip stops on its last frame; its looping copy starts again
        // from its first and never reads stopped.
        const Sample& end = samples.back();
        EXPECT_EQ(end.state[i], 0) << f.extension;
        EXPECT_EQ(end.position[i], 2000) << f.extension;
        ExpectFrame(end.colour[i], f, 49.0, "at the end");
        bool restarted = false;
        for (size_t k = show + 1; k < samples.size(); ++k) {
            EXPECT_EQ(samples[k].state[3 + i], 1) << f.extension << " loop at " << k - show;
            if (samples[k].position[3 + i] < samples[k - 1].position[3 + i]) {
                restarted = true;
                EXPECT_LE(samples[k].position[3 + i], 40) << f.extension;
                EXPECT_NEAR(static_cast<double>(k - show), 120, 2) << f.extension;
                ExpectFrame(samples[k].colour[3 + i], f, samples[k].position[3 + i] / 40.0, "after its restart");
            }
        }
        EXPECT_TRUE(restarted) << f.extension;
    }
}

TEST(MovieFormatsDriver, ASaveBringsEachMovieBackPlayingAtItsPosition)
{
    testsupport::TempFolder game("movie-formats-save");
    std::vector<gamekit::Cmd> script = ShowAll(false);
    script.insert(script.end(), {Effect(19, 1, 3, 1000), gamekit::Wait(20), SaveOp(0, 1)});
    WriteGame(game, script);
    testdriver::DriverOptions first;
    first.gameFolder = game.Str();
    first.frames = 40;
    const auto saved = RunAndSample(first);
    const size_t show = FirstShown(saved);
    ASSERT_LT(show + 21, saved.size());
    // The save is made in the 20th frame after the seek.
    const int32_t savedAt = saved[show + 20].position[0];
    ASSERT_NEAR(savedAt, 1333, 60);

    // The same game, whose start event now loads the save.
    gamekit::WriteCommonEvents(game.Path(),
                               {gamekit::AutorunCommonEvent(0, "Start", {SaveOp(1, 1)}, V0, 0)});
    testdriver::DriverOptions second;
    second.gameFolder = game.Str();
    second.frames = 40;
    const auto loaded = RunAndSample(second);
    const size_t back = FirstShown(loaded);
    ASSERT_LT(back + 20, loaded.size());
    for (int i = 0; i < 3; ++i) {
        const Format& f = FORMATS[i];
        const Sample& s = loaded[back + 1];
        EXPECT_EQ(s.state[i], 1) << f.extension;
        EXPECT_NEAR(s.position[i], savedAt, 60) << f.extension;
        // (The screen fades in after a load: the colours are read later.)
        const Sample& later = loaded[back + 20];
        EXPECT_NEAR(later.position[i] - s.position[i], 19 * 16.7, 40) << f.extension;
        ExpectFrame(later.colour[i], f, later.position[i] / 40.0, "playing on");
    }
}

} // namespace
