// The sound manager over the real mixer in whole headless runs: what the
// game's sound output plays (the driver's --audio-out mix), frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/game_system_state.h"
#include "platform/midi_synth.h"
#include "platform/sound.h"
#include "sound/midi_player.h"
#include "sound/sound_manager.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/midi_files.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t FRAME_SAMPLES = platform::MIX_RATE / 60;
constexpr int OGG_RATE = 44100;

double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0.0;
}

// The amplitude of one frequency over one frame's samples (Goertzel over
// a Hann window, so a tone an octave off leaks nothing that counts).
double Band(const std::vector<int16_t>& s, size_t frame, double hz)
{
    constexpr double PI = 3.14159265358979;
    const double w = 2.0 * PI * hz / platform::MIX_RATE;
    const double k = 2.0 * std::cos(w);
    double a = 0, b = 0;
    const size_t from = frame * FRAME_SAMPLES;
    for (size_t i = 0; i < FRAME_SAMPLES && from + i < s.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i) / FRAME_SAMPLES);
        const double v = hann * s[from + i] / 32768.0 + k * a - b;
        b = a;
        a = v;
    }
    return std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) * 4.0 / FRAME_SAMPLES;
}

// A quiet demo game (no greeting, no music of its own) with extra files
// in its data folder.
class SoundDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gamekit::DemoGameOptions demo;
        demo.greeting = false;
        demo.playMusic = false;
        gamekit::WriteDemoGame(game.Path(), demo);
        options.gameFolder = game.Str();
        options.audioOut = (game.Path() / "mix.wav").string();
    }
    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        gamekit::WriteFileBytes(game.Path() / "Data" / name, bytes);
    }
    // What the sound command does for a BGM played by file name.
    static void PlayBgmByName(const std::string& name, int fade)
    {
        const int row = MainSoundManager.PlayByName(SOUND_BGM, fade, 0, 100, 100, 0, name);
        if (row != PLAY_BY_NAME_DONE) MainSoundManager.Play(SOUND_BGM, row, fade, 0, -1);
    }
    std::vector<int16_t> Run()
    {
        const auto r = testdriver::RunGameHeadless(options);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
        return testsupport::ReadWaveLeft(options.audioOut);
    }

    testsupport::TempFolder game{"sound-driver"};
    testdriver::DriverOptions options;
};

TEST_F(SoundDriverTest, LoopTagsRepeatTheClickAtTheTaggedPeriod)
{
    // One second of 440 Hz with a click at 0.5 s; the tags loop 0.25 s ..
    // 0.75 s, so after the first pass the click comes every half second.
    auto frames = gamekit::SineFrames(440, 0.2, OGG_RATE, OGG_RATE, 1);
    for (int i = 0; i < 40; ++i) frames[static_cast<size_t>(OGG_RATE / 2 + i)] = i < 20 ? 0.9f : -0.9f;
    WriteData("click.ogg", gamekit::WriteOggVorbis(frames, OGG_RATE, 1, gamekit::OggLoopTags{OGG_RATE / 4, OGG_RATE / 2}));
    options.frames = 200;
    options.onFrame = [](int frame) {
        if (frame == 10) PlayBgmByName("click.ogg", 0);
    };
    const auto mix = Run();
    ASSERT_GT(mix.size(), 180 * FRAME_SAMPLES);
    // The sine alone moves at most ~0.012 a sample; the click jumps.
    std::vector<size_t> clicks;
    for (size_t i = 1; i < mix.size(); ++i) {
        if (std::abs(mix[i] - mix[i - 1]) < 0.25 * 32768) continue;
        if (clicks.empty() || i - clicks.back() > FRAME_SAMPLES * 6) clicks.push_back(i);
    }
    ASSERT_GE(clicks.size(), 5u);
    // The first at 0.5 s after the play, then every half second.
    EXPECT_NEAR(static_cast<double>(clicks[0]), 10.0 * FRAME_SAMPLES + platform::MIX_RATE / 2, 2.0 * FRAME_SAMPLES);
    for (size_t c = 1; c < clicks.size(); ++c)
        EXPECT_NEAR(static_cast<double>(clicks[c] - clicks[c - 1]), platform::MIX_RATE / 2, 100.0) << c;
}

TEST_F(SoundDriverTest, ACrossFadeMovesTheOldMusicOutAndTheNewIn)
{
    const int64_t twoSeconds = 2 * OGG_RATE;
    WriteData("a.ogg", gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.3, twoSeconds, OGG_RATE, 1), OGG_RATE, 1));
    WriteData("b.ogg", gamekit::WriteOggVorbis(gamekit::SineFrames(880, 0.3, twoSeconds, OGG_RATE, 1), OGG_RATE, 1));
    constexpr int SWITCH = 60, FADE = 60;
    options.frames = 180;
    options.onFrame = [](int frame) {
        if (frame == 5) PlayBgmByName("a.ogg", 0);
        if (frame == SWITCH) PlayBgmByName("b.ogg", FADE);
    };
    const auto mix = Run();
    ASSERT_GT(mix.size(), 170 * FRAME_SAMPLES);
    const double full = Band(mix, SWITCH - 5, 440);
    EXPECT_GT(full, 0.05);
    EXPECT_LT(Band(mix, SWITCH - 5, 880), full * 0.05);
    // A falls frame by frame to nothing by 62 frames after the switch; B
    // rises to where A was.
    for (size_t f = SWITCH + 2; f < SWITCH + FADE + 2; ++f) {
        EXPECT_LE(Band(mix, f, 440), Band(mix, f - 1, 440) * 1.1 + 0.002) << f;
        EXPECT_GE(Band(mix, f, 880), Band(mix, f - 1, 880) * 0.9 - 0.002) << f;
    }
    EXPECT_GT(Band(mix, SWITCH + 10, 440), full * 0.5);
    EXPECT_LT(Band(mix, SWITCH + 50, 880), full);
    for (size_t f = SWITCH + FADE + 3; f < 170; ++f) {
        EXPECT_LT(Band(mix, f, 440), full * 0.02) << f;
        EXPECT_NEAR(Band(mix, f, 880), full, full * 0.25) << f;
    }
}

TEST_F(SoundDriverTest, MidiMusicSoundsAndStopsAfterItsFadeOut)
{
    gamekit::MidiSong song;
    song.tempos = {{0, 120.0}};
    for (int i = 0; i < 16; ++i) song.notes.push_back({i * 240, 220, 0, 60 + (i % 5) * 2, 110});
    WriteData("song.mid", gamekit::WriteMidiFile(song));
    constexpr int START = 10, STOP = 100, FADE = 20;
    bool midi = false;
    options.frames = 200;
    options.onFrame = [&](int frame) {
        if (frame == START) PlayBgmByName("song.mid", 0);
        if (frame == START + 30) midi = MainSoundManager.currentBgmIsMidi;
        if (frame == STOP) MainSoundManager.Play(SOUND_BGM, -1, FADE, 0, -1);
    };
    const auto mix = Run();
    if (GetMidiPlayer().entries.GGS4Play == nullptr) GTEST_SKIP() << "no SoundFont on this system";
    EXPECT_TRUE(midi);
    EXPECT_EQ(Rms(mix, 0, (START - 2) * FRAME_SAMPLES), 0.0);
    EXPECT_GT(Rms(mix, (START + 10) * FRAME_SAMPLES, STOP * FRAME_SAMPLES), 0.005);
    // Silent once the fade is over and the player stopped (a short release
    // of the last notes allowed).
    EXPECT_LT(Rms(mix, (STOP + FADE + 30) * FRAME_SAMPLES, mix.size()), 0.0005);
}

TEST_F(SoundDriverTest, ACorruptOggIsSilentAndTheNextMusicPlays)
{
    std::vector<uint8_t> corrupt = gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.3, OGG_RATE, OGG_RATE, 1), OGG_RATE, 1);
    for (size_t i = 60; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5A;
    WriteData("bad.ogg", corrupt);
    WriteData("good.ogg", gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.3, OGG_RATE, OGG_RATE, 1), OGG_RATE, 1));
    options.frames = 90;
    bool badLoaded = true;
    options.onFrame = [&](int frame) {
        if (frame == 5) {
            PlayBgmByName("bad.ogg", 0);
            badLoaded = MainSoundManager.currentBgmHandle != 0;
        }
        if (frame == 45) PlayBgmByName("good.ogg", 0);
    };
    const auto r = testdriver::RunGameHeadless(options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(badLoaded);
    const auto mix = testsupport::ReadWaveLeft(options.audioOut);
    EXPECT_EQ(Rms(mix, 0, 44 * FRAME_SAMPLES), 0.0);
    EXPECT_GT(Rms(mix, 50 * FRAME_SAMPLES, 85 * FRAME_SAMPLES), 0.05);
}

TEST_F(SoundDriverTest, AMidiEntryAddedToTheDataPlaysAfterTheTestPlayReload)
{
    constexpr int32_t PLAYED_BEFORE = 2000000, PLAYED_AFTER = 2000001;
    constexpr int32_t ADDED_ENTRY = 2;  // after the demo's tune (0) and song (1)
    constexpr int RELOAD = 40, KEY_F11 = 0x57;
    // The demo's MIDI song plays first, so that the sound manager has
    // prepared its MIDI entries before the data changes.
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Before", {
                                                 gamekit::Cmd(140, {1 << 8, 0}),
                                                 gamekit::Cmd(121, {PLAYED_BEFORE, 1, 0, 0}),
                                             }, PLAYED_BEFORE)});
    options.arguments = {"Test_Of_Main"};
    options.frames = RELOAD + 90;
    options.input.push_back({RELOAD, testdriver::ScriptedEvent::Kind::Key, KEY_F11, true});
    options.input.push_back({RELOAD + 1, testdriver::ScriptedEvent::Kind::Key, KEY_F11, false});
    int songBefore = 0;
    int32_t statusAfter[4] = {};
    options.onFrame = [&](int frame) {
        const MidiEntries& midi = GetMidiPlayer().entries;
        if (frame == RELOAD - 5) {
            int32_t status[4] = {};
            if (midi.GGS4GetPlayerStatus) midi.GGS4GetPlayerStatus(status, sizeof status);
            songBefore = status[3];
            // The author adds a MIDI entry and a script that plays it.
            gamekit::MidiSong song;
            song.tempos = {{0, 120.0}};
            song.program = 19;  // church organ: a held note that does not decay
            song.notes.push_back({0, 3840, 0, 64, 110});
            WriteData("BGM/added.mid", gamekit::WriteMidiFile(song));
            gamekit::DatabaseSpec system = gamekit::DemoGameSystemDatabase({});
            ASSERT_EQ(system.types[1].rows.size(), static_cast<size_t>(ADDED_ENTRY));
            system.types[1].rows.push_back({{100, 100, 0}, {"BGM/added.mid"}});
            system.types[1].dataNames.push_back("Added");
            gamekit::WriteDatabaseFiles(game.Path() / "Data" / "BasicData", "SysDataBase", system);
            gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "After", {
                                                         gamekit::Cmd(140, {ADDED_ENTRY << 8, 0}),
                                                         gamekit::Cmd(121, {PLAYED_AFTER, 1, 0, 0}),
                                                     }, PLAYED_AFTER)});
        }
        if (frame == RELOAD + 60 && midi.GGS4GetPlayerStatus) midi.GGS4GetPlayerStatus(statusAfter, sizeof statusAfter);
    };
    const auto mix = Run();
    if (GetMidiPlayer().entries.GGS4Play == nullptr) GTEST_SKIP() << "no SoundFont on this system";
    EXPECT_EQ(songBefore, 2);  // the demo's song, list id = entry + 1
    EXPECT_EQ(statusAfter[0], 1);
    EXPECT_EQ(statusAfter[3], ADDED_ENTRY + 1);
    EXPECT_GT(Rms(mix, (RELOAD + 40) * FRAME_SAMPLES, (RELOAD + 80) * FRAME_SAMPLES), 0.005);
}

// One volume setting sounds as loud for MIDI as for sampled music: a
// steady sine and a held organ note, each at 100, 50 and 10 %, through the
// sound manager into the same mixer output, for games on either volume
// curve.
TEST(SoundLoudness, MidiAndSampledMusicFallAlikeWithTheVolume)
{
    gamekit::MidiSong organ;
    organ.tempos = {{0, 120.0}};
    organ.program = 19;  // church organ: no decay
    organ.notes.push_back({0, 480 * 2 * 60, 0, 69, 100});
    const auto tone = gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.3, OGG_RATE, OGG_RATE, 1), OGG_RATE, 1);
    constexpr int PERCENTS[] = {100, 50, 10};
    constexpr int STEP = 30, SETTLE = 10, MEASURE = 18;
    for (int dataVersion : {300, 200}) {
        testsupport::TempFolder game("loudness");
        gamekit::DemoGameOptions demo;
        demo.greeting = false;
        demo.playMusic = false;
        demo.dataVersion = dataVersion;
        gamekit::WriteDemoGame(game.Path(), demo);
        gamekit::WriteFileBytes(game.Path() / "Data" / "tone.ogg", tone);
        gamekit::WriteFileBytes(game.Path() / "Data" / "organ.mid", gamekit::WriteMidiFile(organ));
        testdriver::DriverOptions o;
        o.gameFolder = game.Str();
        o.audioOut = (game.Path() / "mix.wav").string();
        o.frames = 10 + 6 * STEP;
        // Step k: the tone (k < 3) or the organ, at PERCENTS[k % 3].
        o.onFrame = [&](int frame) {
            if (frame < 10 || (frame - 10) % STEP != 0 || frame - 10 >= 6 * STEP) return;
            const int k = (frame - 10) / STEP;
            if (k % 3 == 0) {
                const int row = MainSoundManager.PlayByName(SOUND_BGM, 0, 0, 100, 100, 0, k < 3 ? "tone.ogg" : "organ.mid");
                MainSoundManager.Play(SOUND_BGM, row, 0, 0, -1);
            } else {
                MainSoundManager.SetVolumePercent(SOUND_BGM, PERCENTS[k % 3]);
            }
        };
        const auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        if (GetMidiPlayer().entries.GGS4Play == nullptr) GTEST_SKIP() << "no SoundFont on this system";
        const auto mix = testsupport::ReadWaveLeft(o.audioOut);
        double level[6];
        for (size_t k = 0; k < 6; ++k) {
            const size_t from = (10 + k * STEP + SETTLE) * FRAME_SAMPLES;
            level[k] = 20 * std::log10(Rms(mix, from, from + MEASURE * FRAME_SAMPLES));
        }
        for (size_t k = 1; k < 3; ++k) {
            const double sampled = level[k] - level[0], midi = level[k + 3] - level[3];
            EXPECT_NEAR(midi, sampled, 3.0) << PERCENTS[k] << " %, data version " << dataVersion;
        }
    }
}

TEST(DemoSound, TheDemoPlaysItsTuneThenCrossFadesToItsSong)
{
    testsupport::TempFolder game("demo-sound");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 600;
    o.audioOut = (game.Path() / "demo.wav").string();
    int tune = 0;
    bool tunePlays = false, tuneGone = false, songPlays = false;
    o.onFrame = [&](int frame) {
        if (frame == 200) {
            tune = MainSoundManager.currentBgmHandle;
            tunePlays = !MainSoundManager.currentBgmIsMidi && SystemState.currentBgmIndex == 0 && tune > 0 &&
                        platform::IsSoundPlaying(tune) == 1;
        }
        if (frame == 500) {
            int32_t status[5] = {};
            const MidiEntries& m = GetMidiPlayer().entries;
            if (m.GGS4GetPlayerStatus) m.GGS4GetPlayerStatus(status, sizeof status);
            songPlays = MainSoundManager.currentBgmIsMidi && SystemState.currentBgmIndex == 1 && status[0] == 1;
            tuneGone = platform::IsSoundPlaying(tune) != 1;
        }
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(tunePlays);
    EXPECT_TRUE(tuneGone);
    const auto mix = testsupport::ReadWaveLeft(o.audioOut);
    ASSERT_GT(mix.size(), 590 * FRAME_SAMPLES);
    // Sounding from the first second on.
    EXPECT_GT(Rms(mix, 0, platform::MIX_RATE), 0.01);
    EXPECT_GT(Rms(mix, 2 * platform::MIX_RATE, 4 * platform::MIX_RATE), 0.01);
    if (GetMidiPlayer().entries.GGS4Play == nullptr) GTEST_SKIP() << "no SoundFont on this system";
    EXPECT_TRUE(songPlays);
    EXPECT_GT(Rms(mix, 7 * platform::MIX_RATE, mix.size()), 0.005);
}

// The demo's switch from its tune to its MIDI song, measured as the level
// of each song in 50 ms windows: each song also rendered alone (the tune
// with no switch, the song switched to without a fade) and the demo's mix
// taken apart into the two, window by window, by least squares. Raw
// loudness would not do: the songs' own notes rise and fall faster than
// any fade. Each render is a program of its own (zorvtool run, as the
// headless demo runs): in one process the synth would carry its block
// phase and its reverb from run to run, and the renders would not line up
// sample for sample.
TEST(DemoSound, TheDemosSwitchToItsSongIsACrossFadeOverASecond)
{
    bool soundFont = false;
    for (const std::string& path : platform::DefaultSoundFontSearchList()) soundFont = soundFont || fs::is_regular_file(path);
    if (!soundFont) GTEST_SKIP() << "no SoundFont on this system";
    testsupport::TempFolder folder("demo-fade");
    auto render = [&](const char* name, bool switchMusic, int fadeFrames) {
        gamekit::DemoGameOptions demo;
        demo.switchMusic = switchMusic;
        demo.musicFadeFrames = fadeFrames;
        gamekit::WriteDemoGame(folder.Path() / name, demo);
        const fs::path wav = folder.Path() / name / "demo.wav";
        testsupport::ToolOptions run;
        run.killAfterSeconds = 600;
        const auto r = testsupport::RunZorvtool(
            {"run", (folder.Path() / name).string(), "--frames",
             std::to_string(gamekit::DEMO_MUSIC_SWITCH_FRAMES + gamekit::DEMO_MUSIC_FADE_FRAMES + 90), "--audio-out",
             wav.string()},
            run);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        return testsupport::ReadWaveLeft(wav);
    };
    const auto mix = render("demo", true, gamekit::DEMO_MUSIC_FADE_FRAMES);
    const auto tune = render("tune", false, 0);
    const auto song = render("song", true, 0);
    ASSERT_EQ(mix.size(), tune.size());
    ASSERT_EQ(mix.size(), song.size());

    // The renders part where the switch happens; before it the song's
    // render is the tune's.
    size_t switchSample = 0;
    while (switchSample < tune.size() && tune[switchSample] == song[switchSample]) ++switchSample;
    std::vector<int16_t> songAlone(song);
    std::fill(songAlone.begin(), songAlone.begin() + static_cast<ptrdiff_t>(switchSample), int16_t{0});
    constexpr size_t WINDOW = platform::MIX_RATE / 20;
    const size_t switchWindow = switchSample / WINDOW;
    ASSERT_GT(switchWindow, 40u);
    // Levels of the tune and the song in window w (mix = a x tune + b x
    // song), from 10 windows before the switch to 30 after it; none for a
    // window in which neither sounds (the tune rests).
    struct Levels {
        size_t window;
        double tune, song;
    };
    std::vector<Levels> l;
    for (size_t w = switchWindow - 10; w <= switchWindow + 30; ++w) {
        ASSERT_LE((w + 1) * WINDOW, mix.size());
        double tt = 0, ss = 0, ts = 0, mt = 0, ms = 0;
        for (size_t i = w * WINDOW; i < (w + 1) * WINDOW; ++i) {
            const double t = tune[i], s = songAlone[i], m = mix[i];
            tt += t * t, ss += s * s, ts += t * s, mt += m * t, ms += m * s;
        }
        const double quiet = 1e-6 * WINDOW * 32768.0 * 32768.0;
        if (tt < quiet && ss < quiet) continue;
        if (ss < quiet) l.push_back({w, mt / tt, 0.0});
        else if (tt < quiet) l.push_back({w, 0.0, ms / ss});
        else {
            const double det = tt * ss - ts * ts;
            l.push_back({w, (mt * ss - ms * ts) / det, (ms * tt - mt * ts) / det});
        }
    }
    auto at = [&](double secondsAfterSwitch) {
        const auto w = static_cast<size_t>(static_cast<double>(switchWindow) + secondsAfterSwitch * 20);
        for (const Levels& levels : l)
            if (levels.window == w) return levels;
        ADD_FAILURE() << "no level " << secondsAfterSwitch << " s after the switch";
        return Levels{};
    };
    EXPECT_NEAR(at(-0.4).tune, 1.0, 0.02);
    EXPECT_NEAR(at(-0.4).song, 0.0, 0.02);
    // Half-way through, both are on their way.
    EXPECT_GT(at(0.5).tune, 0.1);
    EXPECT_LT(at(0.5).tune, 0.9);
    EXPECT_GT(at(0.5).song, 0.1);
    EXPECT_LT(at(0.5).song, 0.9);
    EXPECT_NEAR(at(1.2).tune, 0.0, 0.02);
    EXPECT_NEAR(at(1.2).song, 1.0, 0.02);
    // Falling and rising in steps below a third of the whole way (the
    // window of the switch itself is a little off: the song's render still
    // holds the tune's last frame there).
    for (size_t i = 1; i < l.size(); ++i) {
        EXPECT_LE(l[i].tune, l[i - 1].tune + 0.05) << "window " << l[i].window;
        EXPECT_GE(l[i].song, l[i - 1].song - 0.05) << "window " << l[i].window;
        EXPECT_LT(l[i - 1].tune - l[i].tune, 1.0 / 3) << "window " << l[i].window;
        EXPECT_LT(l[i].song - l[i - 1].song, 1.0 / 3) << "window " << l[i].window;
    }
}

} // namespace
