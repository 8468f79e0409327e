// zorvtool midi: what the player's MIDI reader makes of a file, and an
// offline render through the MIDI library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/midi_files.h"

namespace {

namespace fs = std::filesystem;

// The peak of a WAVE's left channel, 1.0 at full scale.
double WavePeak(const fs::path& path, size_t& frames)
{
    // Only the left channel is read; frames reports its sample count so callers can check the
    // rendered length.
    const std::vector<int16_t> left = testsupport::ReadWaveLeft(path);
    frames = left.size();
    int peak = 0;
    for (int16_t v : left) peak = std::max(peak, std::abs(int{v}));
    // Dividing by 32768 maps the int16 range to at most 1.0, and abs works in int because -32768
    // has no positive int16.
    return peak / 32768.0;
}

TEST(MidiCommand, InfoPrintsTheTempoMap)
{
    testsupport::TempFolder folder("midiinfo");
    gamekit::MidiSong song;
    song.tempos = {{0, 120.0}, {1920, 60.0}};
    // Six notes start on successive 480-tick beats; endTick 2880 makes the song six quarters long.
    for (int beat = 0; beat < 6; ++beat) song.notes.push_back({beat * 480, 240, 0, 60, 100});
    song.endTick = 2880;
    gamekit::WriteFileBytes(folder.Path() / "a.mid", gamekit::WriteMidiFile(song));
    gamekit::MidiSong smpte;
    smpte.format = 0;
    smpte.smpteFps = 25;
    // At 25 fps with 40 ticks per frame, a second is 1000 ticks, so the 1000-tick note gives
    // length_ms 1000.
    smpte.division = 40;
    smpte.notes = {{0, 1000, 0, 60, 100}};
    gamekit::WriteFileBytes(folder.Path() / "b.mid", gamekit::WriteMidiFile(smpte));

    struct Case {
        const char* file;
        std::string expected;
    };
    // At 480 ticks per quarter, tick 1920 is four quarters at 120 BPM, 4 x 500 = 2000 ms. The
    // remaining 960 ticks are two quarters at 60 BPM, another 2000 ms, for 4000 ms in all.
    const Case cases[] = {
        {"a.mid", "format: 1\ntracks: 2\ndivision: 480 ticks per quarter\n"
                  "tempo: tick 0 at 0 ms, 120.000 BPM\ntempo: tick 1920 at 2000 ms, 60.000 BPM\n"
                  "length_ticks: 2880\nlength_ms: 4000\n"},
        {"b.mid", "format: 0\ntracks: 1\ndivision: SMPTE 25 fps x 40 ticks\nlength_ticks: 1000\nlength_ms: 1000\n"},
    };
    for (const Case& c : cases) {
        // Output is compared whole, so the field order and number formatting, such as three
        // decimals for BPM, are fixed.
        testsupport::ToolRun run = testsupport::RunZorvtool({"midi", "info", (folder.Path() / c.file).string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected) << c.file;
    }

    // A header-only file that the reader must reject with status 1 and an error mentioning the
    // format.
    gamekit::WriteFileBytes(folder.Path() / "bad.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 1, 0xE0});
    testsupport::ToolRun bad = testsupport::RunZorvtool({"midi", "info", (folder.Path() / "bad.mid").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("format"), std::string::npos) << bad.err;
}

TEST(MidiCommand, RenderOfTheDemoSongIsNotSilent)
{
    testsupport::TempFolder game("midirender");
    gamekit::WriteDemoGame(game.Path());
    const fs::path song = game.Path() / "Data" / gamekit::DEMO_MIDI_NAME;
    const fs::path out = game.Path() / "song.wav";
    // --seconds 1.5 yields the 72000 frames checked below, 48000 frames a second.
    testsupport::ToolRun run =
        testsupport::RunZorvtool({"midi", "render", song.string(), out.string(), "--seconds", "1.5", "--transpose", "-3"});
    ASSERT_EQ(run.status, 0) << run.err;
    size_t frames = 0;
    // A peak above 0.02 of full scale shows that notes sounded.
    EXPECT_GT(WavePeak(out, frames), 0.02);
    EXPECT_EQ(frames, 72000u);

    // At half the tempo the song still opens with its first note.
    testsupport::ToolRun late = testsupport::RunZorvtool(
        {"midi", "render", song.string(), out.string(), "--start", "0", "--tempo", "0.5", "--seconds", "0.5"});
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_GT(WavePeak(out, frames), 0.01);
    // 0.5 s at the same 48000 frames a second is 24000 frames, whatever --tempo says.
    EXPECT_EQ(frames, 24000u);

    // The unknown --speed option makes render stop with usage status 2.
    testsupport::ToolRun badOption = testsupport::RunZorvtool({"midi", "render", song.string(), out.string(), "--speed", "2"});
    EXPECT_EQ(badOption.status, 2);
}

} // namespace
