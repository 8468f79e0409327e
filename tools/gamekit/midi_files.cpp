/*
 * Builds Standard MIDI File bytes from a MidiSong. WriteMidiFile turns tempos into meta events and
 * each note into a note-on and note-off pair, each tagged with a tick and a rank for ordering
 * within a tick. TrackChunk sorts each list, writes delta times with MidiVlq and closes the track
 * with an end-of-track meta. Format 0 merges everything into one track. Any other format gets a
 * tempo track followed by a note track, and the header's track count follows suit.
 */
#include "tools/gamekit/midi_files.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace gamekit {
namespace {

struct TimedEvent {
    int64_t tick;
    int order;  // at one tick: metas, programs, note-offs, then note-ons
    std::vector<uint8_t> bytes;  // status first
};

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Big-endian: PutBe(out, 6, 4) appends 00 00 00 06.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> TrackChunk(std::vector<TimedEvent> events, int64_t endTick, bool runningStatus)
{
    // The sort is stable, so events with equal tick and rank keep their insertion order. Note-offs
    // (rank 2) sort before note-ons (rank 3), so a note ending where the next note at the same key
    // starts is released before it sounds again.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<uint8_t> data;
    int64_t at = 0;
    int running = -1;
    for (const TimedEvent& e : events) {
        // After the sort e.tick is never below at, so each delta is the gap since the previous
        // event.
        const auto delta = MidiVlq(static_cast<uint32_t>(e.tick - at));
        data.insert(data.end(), delta.begin(), delta.end());
        at = e.tick;
        const bool channelEvent = e.bytes[0] < 0xF0;
        // Running status: a channel event whose status byte matches the previous event's drops
        // that byte. A meta event resets running, so the next channel event restates its status.
        const bool skipStatus = runningStatus && channelEvent && e.bytes[0] == running;
        data.insert(data.end(), e.bytes.begin() + (skipStatus ? 1 : 0), e.bytes.end());
        running = channelEvent ? e.bytes[0] : -1;
    }
    // The end-of-track meta sits at endTick, or right after the last event when endTick is
    // earlier.
    const auto delta = MidiVlq(static_cast<uint32_t>(std::max(endTick, at) - at));
    data.insert(data.end(), delta.begin(), delta.end());
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    PutBe(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

} // namespace

std::vector<uint8_t> MidiVlq(uint32_t value)
{
    // The low seven bits are written first. Each higher group is put in front with the
    // continuation bit set: 200 gives 0x81 0x48, and 0 gives a single 0x00.
    std::vector<uint8_t> out{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

std::vector<uint8_t> WriteMidiFile(const MidiSong& song)
{
    std::vector<TimedEvent> meta;
    for (const MidiTempo& t : song.tempos) {
        // A tempo meta holds microseconds per quarter note in three big-endian bytes: 120 bpm
        // gives 500000.
        const auto us = static_cast<uint32_t>(std::lround(60'000'000.0 / t.bpm));
        meta.push_back({t.tick, 0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)}});
    }
    std::vector<TimedEvent> notes;
    std::set<int> channels;
    int64_t last = 0;
    for (const MidiNote& n : song.notes) {
        // Only the low four bits of channel are used, so channel 16 plays on 0.
        const auto ch = static_cast<uint8_t>(n.channel & 0x0F);
        channels.insert(ch);
        notes.push_back({n.tick, 3, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)}});
        // The matching note-off comes at tick + length with velocity 0, and it sets how far the
        // track runs when endTick is unset.
        notes.push_back({n.tick + n.length, 2, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(n.key), 0}});
        last = std::max(last, n.tick + n.length);
    }
    // Program changes go at tick 0 with rank 1, after tempo metas and before any note at tick 0.
    // There is one per channel that has notes.
    if (song.program >= 0)
        for (int ch : channels) notes.push_back({0, 1, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(song.program)}});
    const int64_t endTick = song.endTick >= 0 ? song.endTick : last;

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBe(file, 6, 4);
    PutBe(file, static_cast<uint32_t>(song.format), 2);
    PutBe(file, song.format == 0 ? 1 : 2, 2);
    // SMPTE division puts the negative frame rate in the high byte as a two's-complement byte and
    // ticks per frame in the low byte. For example, 25 fps with 40 ticks gives 0xE728.
    if (song.smpteFps) PutBe(file, static_cast<uint32_t>(((256 - song.smpteFps) << 8) | (song.division & 0xFF)), 2);
    else PutBe(file, static_cast<uint32_t>(song.division), 2);
    std::vector<std::vector<uint8_t>> tracks;
    if (song.format == 0) {
        meta.insert(meta.end(), notes.begin(), notes.end());
        tracks.push_back(TrackChunk(meta, endTick, song.runningStatus));
    } else {
        tracks.push_back(TrackChunk(meta, endTick, song.runningStatus));
        tracks.push_back(TrackChunk(notes, endTick, song.runningStatus));
    }
    for (const auto& t : tracks) file.insert(file.end(), t.begin(), t.end());
    return file;
}

} // namespace gamekit
