/*
 * Checks a Standard MIDI File in two passes and builds its tempo map. ReadLayout validates the
 * header and finds each MTrk chunk. ReadTrack then walks every event of one track, collecting its
 * last tick and its tempo metas. ReadMidiFile merges these into a MidiFileInfo, whose TickToMs and
 * MsToTick walk the tempo map segment by segment. MidiFileForSynth reuses both passes to rewrite
 * an SMPTE file into quarter-note timing.
 */
#include "platform/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

constexpr int64_t DEFAULT_TEMPO = 500000;  // 120 BPM

uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

double FramesPerSecond(int smpteFps) { return smpteFps == 29 ? 29.97 : smpteFps; }

// One track's bytes; every read checks what is left first.
class TrackCursor {
public:
    TrackCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return pos_ >= size_; }
    size_t Pos() const { return pos_; }
    bool Byte(uint8_t& b)
    {
        if (pos_ >= size_) return false;
        b = data_[pos_++];
        return true;
    }
    // At most four bytes, as the format allows.
    bool Vlq(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!Byte(b)) return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(uint64_t n)
    {
        // The check compares n with what is left rather than adding n to pos_, so a huge n cannot
        // wrap past size_.
        if (n > size_ - pos_) return false;
        pos_ += static_cast<size_t>(n);
        return true;
    }
    const uint8_t* Here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct TrackResult {
    int64_t lastTick = 0;
    std::vector<MidiTempoChange> tempos;
    // Offsets inside the track of each tempo meta's type byte.
    std::vector<size_t> tempoTypeOffsets;
};

bool Fail(std::string* error, const char* why)
{
    if (error) *error = why;
    return false;
}

// Sums delta times into an absolute tick. Channel events are skipped by their fixed length: one
// data byte for 0xC0 and 0xD0, two otherwise. A byte below 0x80 reuses the running status; since
// that byte was already read as the status, one fewer byte is skipped. Reading stops at the
// end-of-track meta or at the chunk's end.
bool ReadTrack(const uint8_t* data, size_t size, TrackResult& out, std::string* error)
{
    TrackCursor c(data, size);
    int64_t tick = 0;
    int running = 0;
    while (!c.AtEnd()) {
        uint32_t delta = 0;
        if (!c.Vlq(delta)) return Fail(error, "bad delta time");
        tick += delta;
        uint8_t status = 0;
        if (!c.Byte(status)) return Fail(error, "event cut off");
        // Every event counts, including the end-of-track meta, so a song's length runs up to that
        // meta.
        out.lastTick = tick;
        if (status < 0x80) {
            if (!running) return Fail(error, "data byte without a status");
            const int dataBytes = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 1 : 2;
            if (!c.Skip(static_cast<uint64_t>(dataBytes - 1))) return Fail(error, "event cut off");
            continue;
        }
        if (status < 0xF0) {
            running = status;
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (!c.Skip(static_cast<uint64_t>(dataBytes))) return Fail(error, "event cut off");
            continue;
        }
        // System exclusive and meta events cancel running status.
        running = 0;
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!c.Vlq(length) || !c.Skip(length)) return Fail(error, "sysex data past its track");
            continue;
        }
        if (status != 0xFF) return Fail(error, "unknown status byte");
        uint8_t type = 0;
        // The offset is taken before the type byte is read, so it points at the type.
        // MidiFileForSynth overwrites that byte with 0x01.
        const size_t typeOffset = c.Pos();
        uint32_t length = 0;
        if (!c.Byte(type) || !c.Vlq(length)) return Fail(error, "meta event cut off");
        const uint8_t* metaData = c.Here();
        if (!c.Skip(length)) return Fail(error, "meta data past its track");
        // Tempo metas of any other length are skipped without error.
        if (type == 0x51 && length == 3) {
            // The tempo is 24-bit big-endian microseconds per quarter; for example, 07 A1 20 is
            // 500000.
            const int64_t tempo = (int64_t{metaData[0]} << 16) | (int64_t{metaData[1]} << 8) | metaData[2];
            // Time would stand still: no length and no position could be given.
            if (tempo == 0) return Fail(error, "tempo of 0");
            out.tempos.push_back({tick, tempo});
            out.tempoTypeOffsets.push_back(typeOffset);
        }
        if (type == 0x2F) break;  // end of track; anything after it is ignored
    }
    return true;
}

struct TrackChunk {
    size_t offset;  // of the chunk's data
    size_t size;
};

// Reads the header and walks the chunks; tracks get the MTrk chunks.
bool ReadLayout(const uint8_t* data, size_t size, MidiFileInfo& info, std::vector<TrackChunk>& tracks, std::string* error)
{
    // 14 bytes are the 8-byte chunk header plus the six header bytes read below.
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return Fail(error, "not a MIDI file");
    const uint32_t headerLength = Be32(data + 4);
    // Header lengths above 6 are allowed; the extra bytes are stepped over when the chunk walk
    // starts after the header.
    if (headerLength < 6 || headerLength > size - 8) return Fail(error, "header past the end");
    info.format = Be16(data + 8);
    info.trackCount = Be16(data + 10);
    const uint16_t division = Be16(data + 12);
    if (info.format > 1) return Fail(error, "only formats 0 and 1 play");
    if (info.trackCount == 0) return Fail(error, "no tracks");
    if (info.format == 0 && info.trackCount != 1) return Fail(error, "format 0 with more than one track");
    // The high byte is the negated frame rate in two's complement, and the low byte is ticks per
    // frame. For example, 0xE728 gives 0xE7 = -25, so 25 fps with 40 ticks per frame.
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(division >> 8);
        info.smpteFps = fps;
        info.division = division & 0xFF;
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30) return Fail(error, "bad SMPTE frame rate");
    } else {
        info.smpteFps = 0;
        info.division = division;
    }
    if (info.division == 0) return Fail(error, "division of 0");
    size_t pos = 8 + static_cast<size_t>(headerLength);
    // The walk stops after trackCount MTrk chunks, so bytes after them are never examined.
    while (pos < size && tracks.size() < static_cast<size_t>(info.trackCount)) {
        if (size - pos < 8) return Fail(error, "chunk header cut off");
        const uint32_t length = Be32(data + pos + 4);
        // The check above guarantees at least 8 bytes, so size - pos - 8 cannot wrap.
        if (length > size - pos - 8) return Fail(error, "chunk past the end");
        // Chunks of other kinds are skipped, as the format asks.
        if (std::memcmp(data + pos, "MTrk", 4) == 0) tracks.push_back({pos + 8, length});
        pos += 8 + static_cast<size_t>(length);
    }
    if (tracks.size() != static_cast<size_t>(info.trackCount)) return Fail(error, "fewer tracks than the header names");
    return true;
}

} // namespace

// SMPTE timing is linear: ticks / (fps × division). Otherwise each tempo segment before tick adds
// ticks × tempo / (1000 × division). Changes at or after tick do not count. For example, at
// division 480 with no changes, tick 960 gives 960 × 500000 / 480000 = 1000 ms.
double MidiFileInfo::TickToMs(int64_t tick) const
{
    if (division <= 0 || tick <= 0) return 0.0;
    if (smpteFps) return static_cast<double>(tick) * 1000.0 / (FramesPerSecond(smpteFps) * division);
    double ms = 0.0;
    int64_t at = 0;
    int64_t tempo = DEFAULT_TEMPO;
    for (const MidiTempoChange& t : tempoChanges) {
        if (t.tick >= tick) break;
        ms += static_cast<double>(t.tick - at) * static_cast<double>(tempo) / (1000.0 * division);
        at = t.tick;
        tempo = t.microsecondsPerQuarter;
    }
    return ms + static_cast<double>(tick - at) * static_cast<double>(tempo) / (1000.0 * division);
}

// Walks the segments until one reaches ms, then rounds the remaining ticks up. The 1e-9 keeps an
// exact result from spilling into the next tick through float error. For example, at division 480
// and the default tempo, 1000 ms gives 960, and 1000.5 ms gives 960.48, so 961.
int64_t MidiFileInfo::MsToTick(double ms) const
{
    if (division <= 0 || !(ms > 0.0)) return 0;
    if (smpteFps) return static_cast<int64_t>(std::ceil(ms * FramesPerSecond(smpteFps) * division / 1000.0 - 1e-9));
    double at = 0.0;
    int64_t atTick = 0;
    int64_t tempo = DEFAULT_TEMPO;
    for (const MidiTempoChange& t : tempoChanges) {
        const double segment = static_cast<double>(t.tick - atTick) * static_cast<double>(tempo) / (1000.0 * division);
        if (at + segment >= ms) break;
        at += segment;
        atTick = t.tick;
        tempo = t.microsecondsPerQuarter;
    }
    const double ticks = (ms - at) * 1000.0 * division / static_cast<double>(tempo);
    return atTick + static_cast<int64_t>(std::ceil(ticks - 1e-9));
}

// Parses into a local, so info is left untouched on any failure.
bool ReadMidiFile(const uint8_t* data, size_t size, MidiFileInfo& info, std::string* error)
{
    MidiFileInfo read;
    std::vector<TrackChunk> tracks;
    if (!ReadLayout(data, size, read, tracks, error)) return false;
    for (const TrackChunk& t : tracks) {
        TrackResult r;
        if (!ReadTrack(data + t.offset, t.size, r, error)) return false;
        read.lengthTicks = std::max(read.lengthTicks, r.lastTick);
        // Tempo changes from all tracks go into one map; SMPTE files keep none.
        if (!read.smpteFps) read.tempoChanges.insert(read.tempoChanges.end(), r.tempos.begin(), r.tempos.end());
    }
    // Stable: of two changes at one tick the later track's wins.
    std::stable_sort(read.tempoChanges.begin(), read.tempoChanges.end(),
                     [](const MidiTempoChange& a, const MidiTempoChange& b) { return a.tick < b.tick; });
    info = std::move(read);
    return true;
}

// For SMPTE files, this turns every tempo meta into a text event, writes a new division into bytes
// 12–13, and puts a zero-delta tempo event at the front of the first track.
std::vector<uint8_t> MidiFileForSynth(const uint8_t* data, size_t size, const MidiFileInfo& info)
{
    std::vector<uint8_t> out(data, data + size);
    if (!info.smpteFps) return out;
    MidiFileInfo layout;
    std::vector<TrackChunk> tracks;
    if (!ReadLayout(data, size, layout, tracks, nullptr)) return out;
    for (const TrackChunk& t : tracks) {
        TrackResult r;
        ReadTrack(data + t.offset, t.size, r, nullptr);
        // The offset is the track's data offset plus the offset inside it. All in-place edits come
        // before the insertion, which would shift later bytes.
        for (size_t offset : r.tempoTypeOffsets) out[t.offset + offset] = 0x01;
    }
    // PPQ = ticks per frame x whole frames, at one quarter a second (a
    // thousandth slower for 29.97 drop frame).
    const int whole = info.smpteFps == 29 ? 30 : info.smpteFps;
    // For example, 25 fps with 40 ticks per frame gives ppq 1000 and tempo 1000000 µs, which is
    // 1000 ticks a second, as before. For rate 29 at division 80: ppq 2400 and tempo 1001001 give
    // about 2397.6 ticks a second, which is 29.97 × 80.
    const int ppq = info.division * whole;
    const auto tempo = static_cast<uint32_t>(std::lround(1e6 * whole / FramesPerSecond(info.smpteFps)));
    // The largest ppq is 255 × 30 = 7650, so bit 15 stays clear and the synth reads the field as
    // quarter-note timing.
    out[12] = static_cast<uint8_t>(ppq >> 8);
    out[13] = static_cast<uint8_t>(ppq);
    const uint8_t tempoEvent[] = {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                                  static_cast<uint8_t>(tempo)};
    const TrackChunk& first = tracks.front();
    out.insert(out.begin() + static_cast<ptrdiff_t>(first.offset), std::begin(tempoEvent), std::end(tempoEvent));
    const uint32_t length = static_cast<uint32_t>(first.size + sizeof tempoEvent);
    // The first track's big-endian length field sits in the four bytes before its data. Those
    // bytes lie before the insertion point, so they did not move.
    for (int i = 0; i < 4; ++i) out[first.offset - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return out;
}

} // namespace platform
