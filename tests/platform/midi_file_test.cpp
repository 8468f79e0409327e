// The MIDI file reader: the tempo map in both divisions, the file handed to
// the synth, and the bounds that untrusted files must keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi_file.h"
#include "tools/gamekit/midi_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Passes the vector's data and size to the reader and returns its verdict; whatever was read is
// left in `info`, so a failed read can still overwrite an earlier result.
bool Read(const Bytes& b, platform::MidiFileInfo& info) { return platform::ReadMidiFile(b.data(), b.size(), info); }

// Four beats at 120 BPM, then 60 BPM for two more: 2000 + 2000 ms.
gamekit::MidiSong TempoChangeSong()
{
    gamekit::MidiSong song;
    song.division = 480;
    song.tempos = {{0, 120.0}, {1920, 60.0}};
    // One note starts on each beat, at ticks 0, 480, … 2400, so the notes alone stop short of the
    // six-beat length.
    for (int beat = 0; beat < 6; ++beat) song.notes.push_back({beat * 480, 240, 0, 60, 100});
    // 6 × 480 = 2880 ticks: 1920 ticks at 120 BPM (500 ms a quarter) give 2000 ms, and the last
    // 960 ticks at 60 BPM give 2000 ms more.
    song.endTick = 2880;
    return song;
}

// A bare file: the header, then the given track bodies as MTrk chunks.
Bytes RawFile(int format, int division, const std::vector<Bytes>& tracks)
{
    // MThd with a big-endian length of 6, then format, track count and division as 16-bit
    // big-endian words; only the low byte of format and count is written, so these helpers expect
    // values under 256.
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0, static_cast<uint8_t>(tracks.size()),
               static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    for (const Bytes& t : tracks) {
        // Each MTrk length goes out big-endian in four bytes, ahead of the body it counts.
        const auto n = static_cast<uint32_t>(t.size());
        b.insert(b.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// Each of the four file shapes must give the same tempo map. Traced: tick 480 is one quarter at
// 500 ms; 1920 is four quarters, 2000 ms; 2400 adds one quarter at 1,000,000 µs for 3000 ms; 2880
// reaches 4000 ms. MsToTick must invert every point exactly.
TEST(MidiFile, TempoMapFollowsTempoChangesInEitherFormatAndStatusForm)
{
    for (int format : {0, 1}) {
        for (bool running : {false, true}) {
            gamekit::MidiSong song = TempoChangeSong();
            song.format = format;
            song.runningStatus = running;
            platform::MidiFileInfo info;
            ASSERT_TRUE(Read(gamekit::WriteMidiFile(song), info)) << format << running;
            EXPECT_EQ(info.format, format);
            // The writer's format 1 output holds two tracks, format 0 only one.
            EXPECT_EQ(info.trackCount, format == 0 ? 1 : 2);
            EXPECT_EQ(info.division, 480);
            EXPECT_EQ(info.lengthTicks, 2880);
            EXPECT_EQ(info.LengthMs(), 4000);
            ASSERT_EQ(info.tempoChanges.size(), 2u);
            EXPECT_EQ(info.tempoChanges[1].tick, 1920);
            // 60 BPM is 60,000,000 / 60 = 1,000,000 µs per quarter.
            EXPECT_EQ(info.tempoChanges[1].microsecondsPerQuarter, 1000000);
            const std::pair<int64_t, double> points[] = {{0, 0}, {480, 500}, {1920, 2000}, {2400, 3000}, {2880, 4000}};
            for (const auto& [tick, ms] : points) {
                EXPECT_DOUBLE_EQ(info.TickToMs(tick), ms) << tick;
                EXPECT_EQ(info.MsToTick(ms), tick) << ms;
            }
        }
    }
}

// With no tempo event the reader keeps no tempo change and times at 500,000 µs a quarter: the
// 960-tick note is two quarters, 1000 ms, and 250 ms is half a quarter, 240 ticks.
TEST(MidiFile, WithoutTempoEventsASongRunsAt120Bpm)
{
    gamekit::MidiSong song;
    song.notes = {{0, 960, 0, 60, 100}};
    platform::MidiFileInfo info;
    ASSERT_TRUE(Read(gamekit::WriteMidiFile(song), info));
    EXPECT_TRUE(info.tempoChanges.empty());
    EXPECT_EQ(info.LengthMs(), 1000);
    EXPECT_EQ(info.MsToTick(250), 240);
}

// SMPTE time: 25 frames × 40 ticks = 1000 ticks a second, so ticks and milliseconds match, and the
// tempo event written at tick 0 must leave no entry in tempoChanges.
TEST(MidiFile, SmpteDivisionCountsFramesAndIgnoresTempoEvents)
{
    gamekit::MidiSong song;
    song.smpteFps = 25;
    song.division = 40;
    song.tempos = {{0, 60.0}};
    song.notes = {{0, 1000, 0, 60, 100}};
    platform::MidiFileInfo info;
    ASSERT_TRUE(Read(gamekit::WriteMidiFile(song), info));
    EXPECT_EQ(info.smpteFps, 25);
    EXPECT_EQ(info.division, 40);
    EXPECT_TRUE(info.tempoChanges.empty());
    EXPECT_DOUBLE_EQ(info.TickToMs(1000), 1000.0);
    EXPECT_EQ(info.MsToTick(1000), 1000);
    EXPECT_EQ(info.LengthMs(), 1000);

    song.smpteFps = 29;  // 29.97 drop frame
    ASSERT_TRUE(Read(gamekit::WriteMidiFile(song), info));
    // 29.97 frames × 40 ticks is 1198.8 ticks a second, so 11988 ticks come to 10 s.
    EXPECT_NEAR(info.TickToMs(11988), 10000.0, 0.01);
}

// For each SMPTE rate the converted file must count in quarter notes, keep one fixed tempo and the
// same length in ticks, and time every checked tick within 0.01 ms of the original, including tick
// 777, which lies between notes.
TEST(MidiFile, TheSynthGetsAQuarterNoteFileWithTheSameTiming)
{
    for (int fps : {24, 25, 29, 30}) {
        gamekit::MidiSong song;
        song.smpteFps = fps;
        song.division = 80;
        song.tempos = {{100, 200.0}};  // must not count
        song.notes = {{0, 3000, 0, 60, 100}, {3000, 600, 0, 64, 100}};
        const Bytes file = gamekit::WriteMidiFile(song);
        platform::MidiFileInfo smpte, converted;
        ASSERT_TRUE(Read(file, smpte));
        const Bytes forSynth = platform::MidiFileForSynth(file.data(), file.size(), smpte);
        ASSERT_TRUE(Read(forSynth, converted)) << fps;
        EXPECT_EQ(converted.smpteFps, 0);
        ASSERT_EQ(converted.tempoChanges.size(), 1u) << "only the fixed tempo, not the file's own";
        EXPECT_EQ(converted.lengthTicks, smpte.lengthTicks);
        for (int64_t tick : {0, 777, 3000, 3600}) EXPECT_NEAR(converted.TickToMs(tick), smpte.TickToMs(tick), 0.01) << fps << " " << tick;
    }
    gamekit::MidiSong ppq = TempoChangeSong();
    const Bytes file = gamekit::WriteMidiFile(ppq);
    platform::MidiFileInfo info;
    ASSERT_TRUE(Read(file, info));
    // A file already in quarter notes comes back byte for byte as it went in.
    EXPECT_EQ(platform::MidiFileForSynth(file.data(), file.size(), info), file);
}

// Every truncation, from empty to one byte short, must fail, so a cut inside any chunk or event is
// caught.
TEST(MidiFile, EveryPrefixOfAValidFileIsRefused)
{
    const Bytes file = gamekit::WriteMidiFile(TempoChangeSong());
    platform::MidiFileInfo info;
    ASSERT_TRUE(Read(file, info));
    for (size_t n = 0; n < file.size(); ++n) {
        const Bytes prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(Read(prefix, info)) << n;
    }
}

TEST(MidiFile, MalformedFilesAreRefused)
{
    const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};
    Bytes lengthPastEnd = RawFile(0, 480, {endOfTrack});
    // Offset 21 is the last of the four length bytes: 14 header bytes, then 'MTrk' at 14–17 and
    // the length at 18–21. The body is four bytes, so 5 overshoots by one.
    lengthPastEnd[21] = 5;  // the MTrk length claims one byte more than there is
    struct Case {
        const char* name;
        Bytes file;
    };
    // 0xE700 and 0xE928 are SMPTE divisions: a negative frame rate in the high byte (−25 and −23)
    // and ticks per frame in the low byte (0 and 40).
    const Case cases[] = {
        {"MTrk length past the end", lengthPastEnd},
        {"five-byte delta", RawFile(0, 480, {{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}})},
        {"data byte without a status", RawFile(0, 480, {{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}})},
        {"data byte after a meta event", RawFile(0, 480, {{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 60, 0, 0x00, 0xFF, 0x2F, 0x00}})},
        {"meta length past its track", RawFile(0, 480, {{0x00, 0xFF, 0x01, 0x10, 'a', 'b'}, endOfTrack})},
        {"sysex length past its track", RawFile(0, 480, {{0x00, 0xF0, 0x7F, 0x01}})},
        {"note cut off at the track's end", RawFile(0, 480, {{0x00, 0x90, 60}})},
        {"meta cut off", RawFile(0, 480, {{0x00, 0xFF}})},
        {"unknown status", RawFile(0, 480, {{0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00}})},
        {"format 2", RawFile(2, 480, {endOfTrack})},
        {"no tracks", RawFile(1, 480, {})},
        {"format 0 with two tracks", RawFile(0, 480, {endOfTrack, endOfTrack})},
        {"division 0", RawFile(0, 0, {endOfTrack})},
        {"SMPTE 0 ticks per frame", RawFile(0, 0xE700, {endOfTrack})},
        {"SMPTE 23 fps", RawFile(0, 0xE928, {endOfTrack})},
        {"tempo of 0", RawFile(0, 480, {{0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00}})},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        platform::MidiFileInfo info;
        std::string why;
        // The reason string is passed in, so each refusal must also say why.
        EXPECT_FALSE(platform::ReadMidiFile(c.file.data(), c.file.size(), info, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

// Each of these stays within bounds and must still read.
TEST(MidiFile, BoundsThatStillReadAreKept)
{
    // A four-byte delta, running status, a sysex, an unknown chunk before
    // the track, bytes after the end of track, and no end of track at all.
    const Bytes track = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 61, 100, 0x00, 0xF0, 0x02, 0x01, 0xF7,
                         0x00, 0xFF, 0x2F, 0x00, 0xAB};
    // A header with no tracks; byte 11, the low byte of the track count, is then raised to 1 for
    // the MTrk appended after the unknown chunk.
    Bytes file = RawFile(0, 480, {});
    file[11] = 1;
    // An unknown 'XYZW' chunk with a two-byte body, which the reader has to skip by its length.
    file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
    const Bytes chunk = RawFile(0, 480, {track});
    // Drops the 14-byte header of the second file, keeping only its MTrk chunk.
    file.insert(file.end(), chunk.begin() + 14, chunk.end());
    platform::MidiFileInfo info;
    ASSERT_TRUE(Read(file, info));
    // The length is the tick of the end of track, after the huge delta.
    EXPECT_EQ(info.lengthTicks, 0x0FFFFFFF);
    // This track has no end of track: note on at 0, note off after 0x60 ticks, so the length is
    // the last event's tick, 96.
    ASSERT_TRUE(Read(RawFile(0, 480, {{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}}), info));
    EXPECT_EQ(info.lengthTicks, 0x60);
}

} // namespace
