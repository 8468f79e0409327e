/*
 * Sniffs a sound image's format from its leading bytes and opens a matching decoder: libvorbisfile
 * for Ogg Vorbis, opusfile for Ogg Opus, and libsndfile for WAVE and MP3. Each decoder keeps a
 * shared reference to the bytes and a MemoryReader over them, and hands that reader to its library
 * through static read, seek and tell callbacks. A decoder must have its Open succeed before Read
 * or Seek is used; OpenSoundDecoder enforces this by returning nothing when Open fails. Every Read
 * writes interleaved stereo floats, at most READ_BLOCK frames per call, so callers loop until it
 * returns 0.
 */
#include "platform/sound_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <opusfile.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include "platform/memory_reader.h"

namespace platform {
namespace {

// Rates and channel counts outside these are not sound we can play.
constexpr int MAX_RATE = 384000;
constexpr int MAX_CHANNELS = 255;
// Caps the frames one Read call decodes, so a Read may return fewer frames than asked even
// mid-stream; it also sizes the libsndfile scratch buffer.
constexpr int64_t READ_BLOCK = 4096;

// Rejects stream headers that the libraries accepted but that give a zero or negative rate or
// channel count, a rate above 384000, more than 255 channels, or a negative length.
bool PlausibleInfo(const SoundStreamInfo& info)
{
    return info.sampleRate > 0 && info.sampleRate <= MAX_RATE && info.channels > 0 &&
           info.channels <= MAX_CHANNELS && info.frames >= 0;
}

// The three libraries want read, seek and tell over a stream; these give
// them the bounded reader and nothing else.
size_t ReadSome(MemoryReader& reader, void* out, size_t bytes)
{
    // Clamps to what is left, so a request past the end returns a short count (0 at the end)
    // instead of failing, as fread-style callers expect.
    size_t n = std::min(bytes, reader.Remaining());
    reader.Read(out, n);
    return n;
}

// Resolves whence to an absolute offset and refuses anything outside 0..Size; seeking exactly to
// the end is allowed. Example: a 100-byte image with SEEK_END and offset -10 gives 90.
bool SeekTo(MemoryReader& reader, int64_t offset, int whence)
{
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(reader.Position());
    else if (whence == SEEK_END) base = static_cast<int64_t>(reader.Size());
    else if (whence != SEEK_SET) return false;
    // Only a positive offset can push base past the int64 maximum; base is never negative, so a
    // negative offset cannot underflow.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) return false;
    int64_t target = base + offset;
    if (target < 0 || static_cast<uint64_t>(target) > reader.Size()) return false;
    return reader.Seek(static_cast<size_t>(target));
}

// Front left and front right of an interleaved or planar frame.
void StereoFrom(const float* const* planes, int channels, int64_t index, float& left, float& right, int rightChannel)
{
    // For mono, right repeats left and rightChannel is never read, so its value of 1 is harmless
    // there.
    left = planes[0][index];
    right = channels > 1 ? planes[rightChannel][index] : left;
}

class VorbisDecoder final : public SoundDecoder {
public:
    // bytes_ is declared before reader_, so it is moved in first and reader_ sees the live vector;
    // the shared pointer keeps the bytes alive as long as the decoder.
    explicit VorbisDecoder(SoundBytes bytes) : bytes_(std::move(bytes)), reader_(bytes_->data(), bytes_->size()) {}
    ~VorbisDecoder() override
    {
        if (open_) ov_clear(&file_);
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    bool Open()
    {
        // No close callback is given because the reader is a member and is destroyed with the
        // decoder.
        ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
        if (ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) != 0) return false;
        // Set right after a successful open, so the destructor still clears the file when the
        // checks below make Open fail.
        open_ = true;
        const vorbis_info* vi = ov_info(&file_, -1);
        ogg_int64_t total = ov_pcm_total(&file_, -1);
        // A negative total marks a stream whose length the library cannot report, and it is
        // refused.
        if (!vi || total < 0) return false;
        info_ = {SoundFormat::OggVorbis, static_cast<int>(vi->rate), vi->channels, total};
        return PlausibleInfo(info_);
    }

    int64_t Read(float* out, int64_t frames) override
    {
        float** planes = nullptr;
        int link = 0;
        // The request is clamped to READ_BLOCK before the cast, so it always fits in an int.
        long n = ov_read_float(&file_, &planes, static_cast<int>(std::min(frames, READ_BLOCK)), &link);
        if (n < 0) return -1;
        const vorbis_info* vi = ov_info(&file_, link);
        if (n > 0 && (!vi || vi->channels < 1)) return -1;
        // Vorbis orders three or more channels left, centre, right.
        const int channels = n > 0 ? vi->channels : 1;
        const int rightChannel = channels >= 3 ? 2 : 1;
        for (long i = 0; i < n; ++i) StereoFrom(planes, channels, i, out[2 * i], out[2 * i + 1], rightChannel);
        return n;
    }

    bool Seek(int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

private:
    // fread-style callback: it rejects a size of zero and a size times count that would overflow
    // size_t, then returns whole items only, truncating any partial one.
    static size_t ReadCallback(void* out, size_t size, size_t count, void* source)
    {
        if (size == 0 || count > std::numeric_limits<size_t>::max() / size) return 0;
        return ReadSome(*static_cast<MemoryReader*>(source), out, size * count) / size;
    }
    static int SeekCallback(void* source, ogg_int64_t offset, int whence)
    {
        return SeekTo(*static_cast<MemoryReader*>(source), offset, whence) ? 0 : -1;
    }
    static long TellCallback(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->Position()); }

    SoundBytes bytes_;
    MemoryReader reader_;
    OggVorbis_File file_{};
    bool open_ = false;
};

class OpusDecoder final : public SoundDecoder {
public:
    explicit OpusDecoder(SoundBytes bytes) : bytes_(std::move(bytes)), reader_(bytes_->data(), bytes_->size()) {}
    ~OpusDecoder() override
    {
        if (file_) op_free(file_);
    }
    OpusDecoder(const OpusDecoder&) = delete;
    OpusDecoder& operator=(const OpusDecoder&) = delete;

    bool Open()
    {
        // The null last member is the close callback, left out for the same reason as in the
        // Vorbis decoder.
        OpusFileCallbacks callbacks{ReadCallback, SeekCallback, TellCallback, nullptr};
        int error = 0;
        file_ = op_open_callbacks(&reader_, &callbacks, nullptr, 0, &error);
        if (!file_) return false;
        ogg_int64_t total = op_pcm_total(file_, -1);
        if (total < 0) return false;
        // opusfile always decodes at 48 kHz, whatever rate the stream header records, so the rate
        // is fixed here.
        info_ = {SoundFormat::OggOpus, 48000, op_channel_count(file_, -1), total};
        return PlausibleInfo(info_);
    }

    int64_t Read(float* out, int64_t frames) override
    {
        // The buffer size is given in floats, two per stereo frame, and the library downmixes to
        // stereo itself; its result is a frame count, and any negative code becomes -1.
        int n = op_read_float_stereo(file_, out, static_cast<int>(std::min(frames, READ_BLOCK) * 2));
        return n < 0 ? -1 : n;
    }

    bool Seek(int64_t frame) override { return op_pcm_seek(file_, frame) == 0; }

private:
    static int ReadCallback(void* source, unsigned char* out, int bytes)
    {
        if (bytes <= 0) return 0;
        return static_cast<int>(ReadSome(*static_cast<MemoryReader*>(source), out, static_cast<size_t>(bytes)));
    }
    static int SeekCallback(void* source, opus_int64 offset, int whence)
    {
        return SeekTo(*static_cast<MemoryReader*>(source), offset, whence) ? 0 : -1;
    }
    static opus_int64 TellCallback(void* source)
    {
        return static_cast<opus_int64>(static_cast<MemoryReader*>(source)->Position());
    }

    SoundBytes bytes_;
    MemoryReader reader_;
    OggOpusFile* file_ = nullptr;
};

// WAVE and MP3 through libsndfile.
class SndfileDecoder final : public SoundDecoder {
public:
    // format_ records the format that sniffing chose, so Open can check that libsndfile agrees.
    SndfileDecoder(SoundBytes bytes, SoundFormat format)
        : bytes_(std::move(bytes)), reader_(bytes_->data(), bytes_->size()), format_(format)
    {
    }
    ~SndfileDecoder() override
    {
        if (file_) sf_close(file_);
    }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    bool Open()
    {
        // The library opens the stream for reading only, which is why the write callback simply
        // returns 0.
        SF_VIRTUAL_IO io{LengthCallback, SeekCallback, ReadCallback, WriteCallback, TellCallback};
        SF_INFO sf{};
        file_ = sf_open_virtual(&io, SFM_READ, &sf, &reader_);
        if (!file_) return false;
        const int major = sf.format & SF_FORMAT_TYPEMASK;
        // 24-bit and multichannel files come as WAVE_FORMAT_EXTENSIBLE.
        const bool wave = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
        // Fails when libsndfile's own container type disagrees with the sniffed format, for
        // example bytes that look like MP3 but that the library parses as something else.
        if (format_ == SoundFormat::Wave ? !wave : major != SF_FORMAT_MPEG) return false;
        info_ = {format_, sf.samplerate, sf.channels, static_cast<int64_t>(sf.frames)};
        if (!PlausibleInfo(info_)) return false;
        // Holds one block of interleaved frames at the file's own channel count; six channels give
        // 4096 × 6 = 24576 floats.
        scratch_.resize(static_cast<size_t>(READ_BLOCK) * static_cast<size_t>(info_.channels));
        return true;
    }

    int64_t Read(float* out, int64_t frames) override
    {
        const int channels = info_.channels;
        sf_count_t n = sf_readf_float(file_, scratch_.data(), std::min(frames, READ_BLOCK));
        // A count of zero or less is the end of the data when the library reports no error, and
        // damage otherwise.
        if (n <= 0) return sf_error(file_) == SF_ERR_NO_ERROR ? 0 : -1;
        for (sf_count_t i = 0; i < n; ++i) {
            const float* frame = scratch_.data() + i * channels;
            out[2 * i] = frame[0];
            out[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
        }
        return n;
    }

    // sf_seek returns the frame it reached, so anything other than the requested frame counts as
    // failure.
    bool Seek(int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

private:
    static sf_count_t LengthCallback(void* source) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(source)->Size()); }
    // libsndfile expects the new position back instead of a status, so it is read from the reader
    // after the move.
    static sf_count_t SeekCallback(sf_count_t offset, int whence, void* source)
    {
        auto& reader = *static_cast<MemoryReader*>(source);
        if (!SeekTo(reader, offset, whence)) return -1;
        return static_cast<sf_count_t>(reader.Position());
    }
    static sf_count_t ReadCallback(void* out, sf_count_t bytes, void* source)
    {
        if (bytes <= 0) return 0;
        return static_cast<sf_count_t>(ReadSome(*static_cast<MemoryReader*>(source), out, static_cast<size_t>(bytes)));
    }
    static sf_count_t WriteCallback(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t TellCallback(void* source) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(source)->Position()); }

    SoundBytes bytes_;
    MemoryReader reader_;
    SoundFormat format_;
    SNDFILE* file_ = nullptr;
    std::vector<float> scratch_;
};

bool StartsWith(const uint8_t* data, size_t size, size_t at, const char* text)
{
    size_t n = std::strlen(text);
    // Checks at ≤ size before the subtraction, so size - at cannot wrap. Example: a 3-byte image
    // tested for "OggS" at 0 returns false without reading.
    return at <= size && n <= size - at && std::memcmp(data + at, text, n) == 0;
}

// The first packet of an Ogg stream names its codec.
SoundFormat DetectOggCodec(const uint8_t* data, size_t size)
{
    MemoryReader reader(data, size);
    uint8_t segments = 0;
    // An Ogg page header is 27 bytes, with the segment count at byte 26 and the segment table
    // after it, so the first packet starts at 27 + segments; one segment puts it at 28.
    if (!reader.Seek(26) || !reader.Read(&segments, 1)) return SoundFormat::Unknown;
    const size_t packet = 27 + size_t{segments};
    if (StartsWith(data, size, packet, "\x01vorbis")) return SoundFormat::OggVorbis;
    if (StartsWith(data, size, packet, "OpusHead")) return SoundFormat::OggOpus;
    return SoundFormat::Unknown;
}

bool LooksLikeMpegFrame(const uint8_t* data, size_t size)
{
    // Requires the 11-bit frame sync, then rejects the version, layer, bitrate and sample-rate
    // field values that the MPEG audio frame header reserves or marks invalid.
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return false;
    const int version = (data[1] >> 3) & 3, layer = (data[1] >> 1) & 3, bitrate = data[2] >> 4,
              rate = (data[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// Builds the decoder and returns it only if its Open succeeds; otherwise the partly opened decoder
// is destroyed here.
template <class Decoder, class... Args>
std::unique_ptr<SoundDecoder> Open(Args&&... args)
{
    auto decoder = std::make_unique<Decoder>(std::forward<Args>(args)...);
    if (!decoder->Open()) return nullptr;
    return decoder;
}

} // namespace

const char* SoundFormatName(SoundFormat format)
{
    switch (format) {
    case SoundFormat::OggVorbis: return "Ogg Vorbis";
    case SoundFormat::OggOpus: return "Ogg Opus";
    case SoundFormat::Wave: return "WAVE";
    case SoundFormat::Mp3: return "MP3";
    case SoundFormat::Unknown: break;
    }
    // Reached for Unknown and for any value outside the enumeration.
    return "unknown";
}

SoundFormat DetectSoundFormat(const uint8_t* data, size_t size)
{
    if (!data) return SoundFormat::Unknown;
    // Checked in order: an Ogg page, then a RIFF header with WAVE after its 4-byte size field,
    // then an ID3 tag or a bare MPEG frame.
    if (StartsWith(data, size, 0, "OggS")) return DetectOggCodec(data, size);
    if (StartsWith(data, size, 0, "RIFF") && StartsWith(data, size, 8, "WAVE")) return SoundFormat::Wave;
    if (StartsWith(data, size, 0, "ID3") || LooksLikeMpegFrame(data, size)) return SoundFormat::Mp3;
    return SoundFormat::Unknown;
}

std::unique_ptr<SoundDecoder> OpenSoundDecoder(const SoundBytes& bytes)
{
    if (!bytes) return nullptr;
    switch (DetectSoundFormat(bytes->data(), bytes->size())) {
    // Each decoder receives a copy of the shared pointer, so the caller may drop its own
    // reference.
    case SoundFormat::OggVorbis: return Open<VorbisDecoder>(bytes);
    case SoundFormat::OggOpus: return Open<OpusDecoder>(bytes);
    case SoundFormat::Wave: return Open<SndfileDecoder>(bytes, SoundFormat::Wave);
    case SoundFormat::Mp3: return Open<SndfileDecoder>(bytes, SoundFormat::Mp3);
    case SoundFormat::Unknown: break;
    }
    return nullptr;
}

} // namespace platform
