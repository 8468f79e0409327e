// The MIDI library rendered offline through the mixer with the SoundFont
// the tests pin (ZORV_SOUNDFONT): start, seek, tempo, volume, pause,
// replacement, transposition, looping and the two records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/midi_synth.h"
#include "platform/sound.h"
#include "tools/gamekit/midi_files.h"

namespace {

// Frames per second of the mixer, the unit every frame count here uses.
constexpr int RATE = platform::MIX_RATE;
// An idle synth is not quite 0 (-100 dB at most); a note is above -60 dB.
constexpr float SILENT = 1e-5f;

// Each call renders on from where the last one stopped, so calls in a row play the song in
// sequence; the result is interleaved stereo.
std::vector<float> Mix(double seconds)
{
    const auto frames = static_cast<int>(seconds * RATE);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    platform::MixAudio(out.data(), frames);
    return out;
}

// RMS of the left channel only (even indices) over frames [fromFrame, toFrame); an empty range
// gives 0 rather than dividing by zero.
double Rms(const std::vector<float>& stereo, size_t fromFrame = 0, size_t toFrame = SIZE_MAX)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = fromFrame * 2; i < stereo.size() && i < toFrame * 2; i += 2, ++n) sum += double{stereo[i]} * stereo[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Unlike Rms, this scans both channels.
float Peak(const std::vector<float>& stereo, size_t fromFrame = 0)
{
    float peak = 0;
    for (size_t i = fromFrame * 2; i < stereo.size(); ++i) peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

// The fundamental of the left channel from its autocorrelation: the first
// lag (200 to 2000 Hz) whose correlation comes near the best.
double Pitch(const std::vector<float>& stereo, size_t fromFrame, size_t frames)
{
    std::vector<double> x(frames);
    for (size_t i = 0; i < frames; ++i) x[i] = stereo[(fromFrame + i) * 2];
    // Lags for 2000 Hz down to 200 Hz; at 48 kHz that would be 24 to 240 frames.
    const size_t minLag = RATE / 2000, maxLag = RATE / 200;
    std::vector<double> r(maxLag + 2, 0.0);
    // One extra lag is correlated on each side so the neighbour test and the interpolation below
    // can read r[lag − 1] and r[lag + 1] at the range's ends.
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (size_t i = 0; i + lag < frames; ++i) r[lag] += x[i] * x[i + lag];
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        // Taking the first local peak within 85 % of the best avoids picking a multiple of the
        // period, whose correlation can be almost as high.
        if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            // A parabola through the three correlations gives a fractional lag; with a == c the
            // peak is centred and the shift is 0.
            const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
            return RATE / (static_cast<double>(lag) + shift);
        }
    }
    // No lag in the range qualified.
    return 0.0;
}

std::vector<uint8_t> Song(const gamekit::MidiSong& song) { return gamekit::WriteMidiFile(song); }

// Quarter notes of A4 at 120 BPM for `beats` beats.
std::vector<uint8_t> Beats(int beats, int key = 69, int channel = 0)
{
    gamekit::MidiSong song;
    song.tempos = {{0, 120.0}};
    // Each note starts on a beat and lasts 400 of its 480 ticks; endTick makes the length exactly
    // `beats` quarters, so 4 beats run 2000 ms and 2 beats 1000 ms.
    for (int b = 0; b < beats; ++b) song.notes.push_back({b * 480, 400, channel, key, 100});
    song.endTick = beats * 480;
    return Song(song);
}

// The five words MidiGetPlayerStatus writes. The tests read state 0 as stopped, 1 as playing and 2
// as paused; word 1 is not read here.
struct Status {
    int32_t words[5] = {};
    int state() const { return words[0]; }
    int positionMs() const { return words[2]; }
    int id() const { return words[3]; }
};

Status ReadStatus()
{
    Status s;
    // Passing the full byte size asks for all five words.
    platform::MidiGetPlayerStatus(s.words, sizeof s.words);
    return s;
}

class MidiSynth : public testing::Test {
protected:
    void SetUp() override { Reload(); }
    void TearDown() override { platform::UnloadMidiSynth(); }

    // A fresh library: no tails of an earlier render, default volume and tempo.
    void Reload()
    {
        // Unloading first drops any voice and setting an earlier test left behind.
        platform::UnloadMidiSynth();
        // Clears any search list a test set, so the load uses the ZORV_SOUNDFONT setup the failure
        // message names.
        platform::SetSoundFontSearchList({});
        ASSERT_TRUE(platform::LoadMidiSynth()) << "set ZORV_SOUNDFONT to a General MIDI SoundFont";
        ASSERT_EQ(platform::MidiOpenDevice(-1, 0), 0);
    }
    void Add(int id, const std::vector<uint8_t>& file)
    {
        // 0 means added; later tests expect −1 for a refused file.
        ASSERT_EQ(platform::MidiAddListFromMemory(file.data(), static_cast<int>(file.size()), 1, id), 0);
    }
};

TEST_F(MidiSynth, PlaySoundsWithin50Ms)
{
    Add(1, Beats(4));
    // Renders once after the add so the silence check below covers a whole stretch with nothing
    // played.
    Mix(0.2);
    EXPECT_LT(Peak(Mix(0.2)), SILENT) << "nothing plays before Play";
    ASSERT_EQ(platform::MidiPlay(1, 1, 0, 0, 0), 0);
    // A note must sound within the first 50 ms after Play.
    EXPECT_GT(Peak(Mix(0.05)), 0.001);
    EXPECT_EQ(ReadStatus().state(), 1);
    EXPECT_EQ(ReadStatus().id(), 1);
}

TEST_F(MidiSynth, StartPositionAndMasterTempo)
{
    Add(1, Beats(16));
    platform::MidiPlay(1, 1, 2000, 0, 0);
    // The start offset shows in the status before any frame is mixed; one second of mixing then
    // moves it to 3000.
    EXPECT_NEAR(ReadStatus().positionMs(), 2000, 25) << "before anything rendered";
    Mix(1.0);
    EXPECT_NEAR(ReadStatus().positionMs(), 3000, 25);

    // Song time: twice the tempo covers twice the song in the same second,
    // and the tempo stays for the next song.
    platform::MidiSetMasterTempo(2.0f);
    // At tempo 2.0 one mixed second covers 2000 ms of song.
    platform::MidiPlay(1, 1, 0, 0, 0);
    Mix(1.0);
    EXPECT_NEAR(ReadStatus().positionMs(), 2000, 25);
    // Zero, negative and NaN tempos are ignored, so 2.0 still holds: 0.5 s of mixing moves 1000
    // ms.
    for (float ignored : {0.0f, -1.0f, NAN}) platform::MidiSetMasterTempo(ignored);
    platform::MidiPlay(1, 1, 0, 0, 0);
    Mix(0.5);
    EXPECT_NEAR(ReadStatus().positionMs(), 1000, 25);
    platform::MidiSetMasterTempo(50.0f);  // clamped to 10
    platform::MidiPlay(1, 1, 0, 0, 0);
    Mix(0.5);
    // 0.5 s at the clamped 10× is 5000 ms; the wider margin allows for the error growing with the
    // tempo.
    EXPECT_NEAR(ReadStatus().positionMs(), 5000, 50);
}

TEST_F(MidiSynth, MasterVolumeTakesTheMixersCurveForTheGamesPercent)
{
    const auto file = Beats(4);
    // Reloading for every render resets the volume and clears the tails, so each figure is
    // measured from the same start.
    auto render = [&](int volume, bool set) {
        Reload();
        Add(1, file);
        if (set) platform::MidiSetMasterVolume(volume);
        platform::MidiPlay(1, 1, 0, 0, 0);
        return Mix(1.0);
    };
    // The unset default volume is the 0 dB reference.
    const double unity = Rms(render(0, false));
    ASSERT_GT(unity, 0.001);
    // What the game sends for 100, 50 and 10 %, and the mixer's gain for
    // those percents (volume percent x 2.5 of 255, squared; the legacy
    // curve: percent of 100, squared). The game's whole steps lose up to a
    // percent.
    struct Case {
        int volume;
        bool legacy;
        double percent;
    };
    for (const Case& c : {Case{-12, false, 100}, Case{-76, false, 50}, Case{-119, false, 10}, Case{-38, true, 50},
                          Case{-63, true, 10}}) {
        platform::UseLegacyVolumeCurve(c.legacy ? 1 : 0);
        // Gain is the fraction squared, so dB = 40 · log10(fraction). Example: 50 % gives 50 × 2.5
        // / 255 ≈ 0.490 and ≈ −12.4 dB, while the legacy 50/100 gives ≈ −12.0 dB.
        const double expected = 40 * std::log10(c.legacy ? c.percent / 100 : c.percent * 2.5 / 255);
        EXPECT_NEAR(20 * std::log10(Rms(render(c.volume, true)) / unity), expected, 2.0)
            << c.volume << (c.legacy ? " legacy" : "");
    }
    // Goes back to the standard curve before the silence check and later tests.
    platform::UseLegacyVolumeCurve(0);
    const auto silent = render(-127, true);
    // −127 must give exact zeros, not merely quiet samples.
    for (float v : silent) ASSERT_EQ(v, 0.0f);
    // The volume stays for the next song.
    platform::MidiPlay(1, 1, 0, 0, 0);
    // No reload happened since the −127 render, so the volume carried over to this Play.
    EXPECT_EQ(Peak(Mix(0.5)), 0.0f);
}

TEST_F(MidiSynth, PauseHoldsThePositionAndRestartResumes)
{
    Add(1, Beats(16));
    // Restart while playing or stopped must not start anything; the song begins only at the Play
    // below.
    platform::MidiRestart();  // not paused: nothing happens
    platform::MidiPlay(1, 1, 0, 0, 0);
    Mix(1.0);
    const int before = ReadStatus().positionMs();
    platform::MidiPause();
    EXPECT_EQ(ReadStatus().state(), 2);
    const auto paused = Mix(1.0);
    EXPECT_EQ(ReadStatus().positionMs(), before);
    // Only the second half is checked, so release tails of notes cut by the pause may fade in the
    // first half.
    EXPECT_LT(Rms(paused, RATE / 2), 0.001) << "the notes are off while paused";
    platform::MidiRestart();
    EXPECT_EQ(ReadStatus().state(), 1);
    EXPECT_GT(Peak(Mix(1.0)), 0.001);
    // Playback picks up from the held position, so one more second lands at before + 1000.
    EXPECT_NEAR(ReadStatus().positionMs(), before + 1000, 25);
}

TEST_F(MidiSynth, PlayReplacesTheSongAndAnAbsentIdStops)
{
    Add(1, Beats(16, 60));
    Add(2, Beats(16, 72));
    platform::MidiPlay(1, 1, 0, 0, 0);
    Mix(0.5);
    // A Play while another song sounds replaces it and starts the new one at 1000 ms.
    platform::MidiPlay(1, 2, 1000, 0, 0);
    EXPECT_EQ(ReadStatus().id(), 2);
    Mix(0.5);
    EXPECT_NEAR(ReadStatus().positionMs(), 1500, 25);

    // A song playing keeps its copy when its id goes.
    platform::MidiDeleteListItem(2);
    EXPECT_GT(Peak(Mix(0.5)), 0.001);
    EXPECT_EQ(ReadStatus().state(), 1);
    // Playing the deleted id stops playback.
    platform::MidiPlay(1, 2, 0, 0, 0);
    const auto after = Mix(2.0);
    // The last half second of the two must be silent; the first 1.5 s leave room for release
    // tails.
    EXPECT_LT(Peak(after, RATE * 3 / 2), SILENT);
    EXPECT_EQ(ReadStatus().state(), 0);

    // Stop goes back to 0; ClearList forgets every song.
    platform::MidiPlay(1, 1, 3000, 0, 0);
    Mix(0.2);
    // Stop also puts the position back to 0.
    platform::MidiStop(0);
    EXPECT_EQ(ReadStatus().state(), 0);
    EXPECT_EQ(ReadStatus().positionMs(), 0);
    platform::MidiClearList();
    int32_t info[9] = {};
    // After ClearList the id is unknown: −1, with the length word left 0.
    EXPECT_EQ(platform::MidiGetSmfInformation(info, sizeof info, 1), -1);
    EXPECT_EQ(info[1], 0);
}

TEST_F(MidiSynth, TranspositionShiftsEveryChannelButTheDrums)
{
    // One long A4; k = 12 is an octave up, k = 40 is clamped to 24.
    gamekit::MidiSong note;
    note.notes = {{0, 1920, 0, 69, 110}};
    const auto file = Song(note);
    // Each pitch is measured on a fresh library, in the 0.1–0.3 s window, past the note's attack.
    auto pitch = [&](int k) {
        Reload();
        Add(1, file);
        platform::MidiPlay(1, 1, 0, 0, k);
        return Pitch(Mix(0.5), RATE / 10, RATE / 5);
    };
    EXPECT_NEAR(pitch(0), 440.0, 440.0 * 0.02);
    EXPECT_NEAR(pitch(12), 880.0, 880.0 * 0.02);
    EXPECT_NEAR(pitch(-12), 220.0, 220.0 * 0.02);
    // 40 must clamp to 24, the same pitch within 1 %; 24 semitones is two octaves, 4 × 440 = 1760
    // Hz.
    EXPECT_NEAR(pitch(40), pitch(24), 1760.0 * 0.01);
    EXPECT_NEAR(pitch(24), 1760.0, 1760.0 * 0.02);

    // Channel 9 is the General MIDI percussion channel; key 38 is sounded there.
    const auto drums = Beats(2, 38, 9);
    auto render = [&](int k) {
        Reload();
        Add(1, drums);
        platform::MidiPlay(1, 1, 0, 0, k);
        return Mix(0.5);
    };
    // Sample-identical output shows transposition leaves channel 9 alone.
    EXPECT_EQ(render(12), render(0));
}

TEST_F(MidiSynth, ASongLoopsFromItsFirstTick)
{
    Add(1, Beats(2));  // 1 s
    platform::MidiPlay(1, 1, 0, 0, 0);
    const auto mix = Mix(2.5);
    EXPECT_EQ(ReadStatus().state(), 1);
    // 2.5 s into a 1 s song wraps to 500 ms, still playing.
    EXPECT_NEAR(ReadStatus().positionMs(), 500, 25);
    // The 2.0–2.5 s window lies after two loops, so notes must sound again there.
    EXPECT_GT(Rms(mix, RATE * 2, RATE * 5 / 2), 0.001) << "sounding again after the loop";
    // A start past the end lands where the looping song would be.
    platform::MidiPlay(1, 1, 2300, 0, 0);
    // 2300 ms in a 1000 ms song wraps to 300.
    EXPECT_NEAR(ReadStatus().positionMs(), 300, 25);
}

TEST_F(MidiSynth, SmpteSongsKeepTheirTiming)
{
    gamekit::MidiSong song;
    // 25 fps × 40 ticks is 1000 ticks a second, so notes every 500 ticks fall every half second.
    song.smpteFps = 25;
    song.division = 40;
    for (int i = 0; i < 8; ++i) song.notes.push_back({i * 500, 400, 0, 64, 100});
    Add(1, Song(song));
    platform::MidiPlay(1, 1, 1000, 0, 0);
    EXPECT_GT(Peak(Mix(1.0)), 0.001);
    // Starting at 1000 and mixing one second reaches 2000 ms, with SMPTE timing kept.
    EXPECT_NEAR(ReadStatus().positionMs(), 2000, 25);
}

TEST_F(MidiSynth, RecordsAreFilledUpToTheirSizeOnly)
{
    gamekit::MidiSong song;
    song.tempos = {{0, 120.0}, {1920, 60.0}};
    song.notes = {{0, 480, 0, 60, 100}};
    song.endTick = 2880;
    Add(7, Song(song));
    int32_t info[9];
    // The 0x5A fill shows that every one of the nine words gets written.
    std::memset(info, 0x5A, sizeof info);
    EXPECT_EQ(platform::MidiGetSmfInformation(info, sizeof info, 7), 0);
    // Word 1 is the length in ms: 2000 + 2000 from the tempo map, as in the file reader's tests.
    EXPECT_EQ(info[1], 4000);
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(info[i], 0) << i;
    // An unknown id still clears the record, so the earlier 4000 does not survive.
    platform::MidiGetSmfInformation(info, sizeof info, 8);
    EXPECT_EQ(info[1], 0);

    platform::MidiPlay(1, 7, 500, 0, 0);
    uint8_t record[20];
    std::memset(record, 0xCC, sizeof record);
    // Asking for 8 bytes writes only the first two words; bytes 8 to 19 must keep their 0xCC fill.
    EXPECT_EQ(platform::MidiGetPlayerStatus(record, 8), 0);
    int32_t first[2];
    std::memcpy(first, record, 8);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 0);
    for (size_t i = 8; i < sizeof record; ++i) EXPECT_EQ(record[i], 0xCC) << i;
    EXPECT_EQ(ReadStatus().positionMs(), 500);
    EXPECT_EQ(ReadStatus().id(), 7);
}

TEST_F(MidiSynth, RefusedFilesAreNotAdded)
{
    const auto good = Beats(2);
    Add(3, good);
    // Every truncation, from 1 byte to one short, is refused with −1 under the fresh id 4.
    for (size_t n = 1; n < good.size(); ++n)
        EXPECT_EQ(platform::MidiAddListFromMemory(good.data(), static_cast<int>(n), 1, 4), -1) << n;
    const std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    // A refused file under a used id leaves the song there as it was.
    EXPECT_EQ(platform::MidiAddListFromMemory(cut.data(), static_cast<int>(cut.size()), 1, 3), -1);
    int32_t info[9] = {};
    EXPECT_EQ(platform::MidiGetSmfInformation(info, sizeof info, 4), -1);
    platform::MidiGetSmfInformation(info, sizeof info, 3);
    // Song 3 still reports its full 1000 ms after the refused replacement.
    EXPECT_EQ(info[1], 1000);
    // Id 4 was never added, so Play leaves the player stopped and silent.
    platform::MidiPlay(1, 4, 0, 0, 0);
    EXPECT_EQ(ReadStatus().state(), 0);
    EXPECT_LT(Peak(Mix(0.3)), SILENT);
}

TEST(MidiSynthLoading, NoSoundFontMeansNoLibrary)
{
    platform::UnloadMidiSynth();
    // A missing path and an empty device file: neither can be loaded as a SoundFont.
    platform::SetSoundFontSearchList({"/nonexistent/a.sf2", "/dev/null"});
    EXPECT_FALSE(platform::LoadMidiSynth());
    EXPECT_FALSE(platform::IsMidiSynthLoaded());
    const auto file = Beats(2);
    // Without a library each call fails with −1 instead of acting.
    EXPECT_EQ(platform::MidiOpenDevice(-1, 0), -1);
    EXPECT_EQ(platform::MidiAddListFromMemory(file.data(), static_cast<int>(file.size()), 1, 1), -1);
    EXPECT_EQ(platform::MidiPlay(1, 1, 0, 0, 0), -1);
    // Restores the empty list so later tests load the SoundFont again.
    platform::SetSoundFontSearchList({});
}

} // namespace
