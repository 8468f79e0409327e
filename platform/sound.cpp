/*
 * Mixes sound in software: each loaded sound becomes a Voice in a handle table inside a Mixer that
 * lives for the whole process, beside pull-driven StreamInputs. Main-thread calls take the mixer
 * lock only to apply a change, through WithVoice or ChangeVoice. Decoding and decoder set-up
 * happen before the lock is taken. MixAudio takes the same lock, zeroes the output, lets every
 * voice and stream add its gain-ramped frames, then clamps the sum. A voice pulls source frames
 * through its RateConverter, whose callback ReadSource reads memory or the voice's own decoder and
 * turns loops at the file's rate.
 */
#include "platform/sound.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/audio_device.h"
#include "platform/handle_table.h"
#include "platform/log.h"
#include "platform/rate_converter.h"
#include "platform/sound_decoder.h"

namespace platform {
namespace {

// Gain changes glide over 5 ms, so a fade step never clicks.
constexpr int RAMP_FRAMES = MIX_RATE * 5 / 1000;
// Output frames a voice renders per pass, and source frames per decode.
constexpr int BLOCK = 256;
// Also caps DecodeWhole's first reservation at 64 blocks (65536 frames).
constexpr int64_t SOURCE_BLOCK = 1024;
// Storage 0 holds decoded frames in memory; a longer sound belongs in
// storage 2, and a tiny file that claims to decode to hours is refused.
constexpr int64_t MAX_DECODED_FRAMES = int64_t{MIX_RATE} * 60 * 10;
// A looping play whose source gives nothing this many turns in a row is
// damaged; ending it keeps the mixer from spinning.
constexpr int MAX_EMPTY_TURNS = 2;

// Clamps to 0..255, then squares a 0..1 fraction. Under the modern curve 128 gives (128/255)^2 ≈
// 0.25. The legacy curve saturates at 100, so 50 gives 0.25 and 200 gives 1.0.
float VolumeCurveGain(int volume, bool legacy)
{
    const int v = std::clamp(volume, 0, 255);
    const float x = legacy ? static_cast<float>(std::min(v, 100)) / 100.0f : static_cast<float>(v) / 255.0f;
    return x * x;
}

// Ramps gain linearly over RAMP_FRAMES, 48000 * 5 / 1000 = 240 frames. Next is called once per
// output frame. A glide from 1.0 to 0.0 therefore steps by -1/240 per frame.
class GainRamp {
public:
    void Jump(float gain)
    {
        gain_ = target_ = gain;
        left_ = 0;
    }
    void GlideTo(float gain)
    {
        // Asking again for the current target keeps a glide that is already running instead of
        // restarting it.
        if (gain == target_) return;
        target_ = gain;
        left_ = RAMP_FRAMES;
        step_ = (target_ - gain_) / RAMP_FRAMES;
    }
    float Target() const { return target_; }
    float Next()
    {
        if (left_ > 0) {
            gain_ += step_;
            // The last step lands exactly on the target, so rounding in step_ never leaves the
            // gain slightly off.
            if (--left_ == 0) gain_ = target_;
        }
        return gain_;
    }

private:
    float gain_ = 1.0f, target_ = 1.0f, step_ = 0.0f;
    int left_ = 0;
};

// Adds n stereo frames of block into out, each at the ramp's next gain.
void AddScaled(float* out, const float* block, int n, GainRamp& ramp)
{
    // Frames are interleaved left/right pairs; both channels of a frame take the same gain so the
    // ramp moves one step per frame.
    for (int i = 0; i < n; ++i) {
        const float g = ramp.Next();
        out[2 * i] += block[2 * i] * g;
        out[2 * i + 1] += block[2 * i + 1] * g;
    }
}

// What a sound and its duplicates share.
struct SoundData {
    SoundStreamInfo info;
    SoundBytes bytes;           // the file image, while streamed
    std::vector<float> frames;  // decoded stereo frames (storage 0)
    // Only LoadSound's streamed path fills bytes; a stored sound keeps frames instead and has no
    // decoder.
    bool Streamed() const { return bytes != nullptr; }
};

// One playable instance of a sound. It owns a decoder only when the sound is streamed, and a
// RateConverter whose pull callback captures this.
class Voice {
public:
    // data_ is declared before frequency_, so data_ is already set when frequency_ reads the
    // native rate; reordering the members would break this.
    Voice(std::shared_ptr<const SoundData> data, std::unique_ptr<SoundDecoder> decoder)
        : data_(std::move(data)), decoder_(std::move(decoder)), frequency_(data_->info.sampleRate),
          converter_([this](float* out, int64_t frames) { return ReadSource(out, frames); })
    {
    }
    // Copying is barred because the converter's callback holds this; a copy would keep pulling
    // from the original voice.
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // A streamed voice without a decoder cannot play, so AddVoice and DuplicateSound refuse it.
    bool Ready() const { return converter_.Ready() && (!data_->Streamed() || decoder_ != nullptr); }
    const std::shared_ptr<const SoundData>& Data() const { return data_; }
    int NativeRate() const { return data_->info.sampleRate; }
    int64_t Length() const { return data_->info.frames; }

    // Position and play state are not copied, so a duplicate starts stopped at frame 0. Its gain
    // jumps because it is not playing.
    void CopySettingsFrom(const Voice& other, bool legacy)
    {
        volume_ = other.volume_;
        frequency_ = other.frequency_;
        loopReturn_ = other.loopReturn_;
        loopJump_ = other.loopJump_;
        gain_.Jump(Gain(legacy));
    }

    bool Playing() const { return playing_; }
    int64_t Position() const { return position_; }
    int Frequency() const { return frequency_; }

    // The loop type is stored even when a playing voice is resumed without fromTop, so that call
    // only switches looping on or off. fromTop rewinds even a playing voice.
    void Play(bool loop, bool fromTop)
    {
        looping_ = loop;
        if (fromTop) MoveTo(0);
        else if (playing_) return;
        // A voice starts at its gain; only changes while it plays glide.
        if (!playing_) gain_.Jump(gain_.Target());
        // A play cleared of damage tries again from the position where the damage stopped it.
        damaged_ = false;
        playing_ = true;
    }
    void Stop()
    {
        playing_ = false;
        // position_ counts frames handed to the converter, so frames it had buffered but not
        // rendered are dropped rather than replayed on resume.
        converter_.Reset();
    }
    void MoveTo(int64_t frame)
    {
        // Clamped to 0..Length; the decoder seeks on its next read and the converter starts
        // afresh.
        position_ = std::clamp<int64_t>(frame, 0, Length());
        needSeek_ = true;
        converter_.Reset();
    }
    void SetVolume(int volume, bool legacy)
    {
        volume_ = std::clamp(volume, 0, 255);
        ApplyGain(legacy);
    }
    void ApplyGain(bool legacy)
    {
        // A stopped voice takes the new gain at once; only a playing one glides.
        if (playing_) gain_.GlideTo(Gain(legacy));
        else gain_.Jump(Gain(legacy));
    }
    void SetFrequency(int hz)
    {
        const int native = NativeRate();
        // With native 44100, other rates clamp to 2756..705600; 0 and negatives other than -1
        // change nothing.
        if (hz == -1) frequency_ = native;
        else if (hz > 0) frequency_ = std::clamp(hz, std::max(1, native / 16), native * 16);
    }
    void SetLoopReturn(int64_t frame) { loopReturn_ = frame; }
    void SetLoopJump(int64_t frame) { loopJump_ = frame; }

    // Adds the voice's next frames into out.
    void MixInto(float* out, int frames)
    {
        float block[BLOCK * MIX_CHANNELS];
        int done = 0;
        // The loop ends when Finish clears playing_; the rest of out keeps what other voices
        // added.
        while (playing_ && done < frames) {
            const int want = std::min(BLOCK, frames - done);
            const int got = Render(block, want);
            AddScaled(out + static_cast<ptrdiff_t>(done) * 2, block, got, gain_);
            done += got;
            // A short render means the source ran out or was damaged.
            if (got < want) Finish();
        }
    }

private:
    float Gain(bool legacy) const { return VolumeCurveGain(volume_, legacy); }

    // With Length 1000: jump 0 or 1200 gives 1000, and jump 600 gives 600.
    int64_t JumpPoint() const { return loopJump_ <= 0 || loopJump_ > Length() ? Length() : loopJump_; }
    int64_t ReturnPoint() const
    {
        // With jump 600, a return point of 700 counts as 0, and so does any negative one.
        return loopReturn_ < 0 || loopReturn_ >= JumpPoint() || loopReturn_ >= Length() ? 0 : loopReturn_;
    }

    // Runs when a render comes up short. An undamaged voice rewinds to 0, so a finished one-shot
    // replays from the top.
    void Finish()
    {
        playing_ = false;
        converter_.Reset();
        // A play that ran to its end starts over next time; a damaged one
        // stays where the damage is.
        if (!damaged_) MoveTo(0);
    }

    int64_t Decode(float* out, int64_t frames)
    {
        if (decoder_) {
            // A failed seek returns -1, which ReadSource treats as damage.
            if (needSeek_ && !decoder_->Seek(position_)) return -1;
            needSeek_ = false;
            return decoder_->Read(out, frames);
        }
        // The stored path clamps to what is held, so a position at or past the end yields 0
        // frames.
        const int64_t stored = static_cast<int64_t>(data_->frames.size() / 2);
        const int64_t n = std::clamp<int64_t>(stored - position_, 0, frames);
        std::copy_n(data_->frames.begin() + position_ * 2, n * 2, out);
        return n;
    }

    // Source frames in the file's own rate; loops turn here, so they are
    // sample-exact whatever the pitch.
    int64_t ReadSource(float* out, int64_t frames)
    {
        int64_t got = 0;
        int emptyTurns = 0;
        while (got < frames) {
            // A jump point set behind the position takes effect at the next turn.
            const int64_t limit = looping_ && position_ <= JumpPoint() ? JumpPoint() : Length();
            int64_t n = 0;
            if (position_ < limit) {
                n = Decode(out + got * 2, std::min(frames - got, limit - position_));
                if (n < 0) {
                    damaged_ = true;
                    break;
                }
            }
            if (n > 0) {
                got += n;
                position_ += n;
                emptyTurns = 0;
                continue;
            }
            // The end (or data that ended before its stated length).
            if (!looping_) break;
            // Each turn sends the position back to ReturnPoint; a third turn in a row that yields
            // nothing marks the voice damaged.
            if (++emptyTurns > MAX_EMPTY_TURNS) {
                damaged_ = true;
                break;
            }
            position_ = ReturnPoint();
            needSeek_ = true;
        }
        return got;
    }

    int Render(float* out, int frames)
    {
        // The converter calls ReadSource as it needs source frames; a converter failure also
        // counts as damage.
        const int n = converter_.Render(out, frames, frequency_);
        if (converter_.Failed()) damaged_ = true;
        return n;
    }

    std::shared_ptr<const SoundData> data_;
    std::unique_ptr<SoundDecoder> decoder_;
    int frequency_;
    RateConverter converter_;
    int volume_ = 255;
    GainRamp gain_;
    int64_t position_ = 0;
    int64_t loopReturn_ = 0;
    int64_t loopJump_ = 0;
    // Starts true so the first decoder read seeks to 0.
    bool needSeek_ = true;
    bool playing_ = false;
    bool looping_ = false;
    bool damaged_ = false;
};

// Never finishes: it always adds a full block, zero-filling what pull did not write. pull's count
// is clamped so a negative or oversized result cannot index past block.
struct StreamInput {
    AudioStreamPull pull;
    GainRamp gain;

    void MixInto(float* out, int frames)
    {
        float block[BLOCK * MIX_CHANNELS];
        for (int done = 0; done < frames;) {
            const int want = std::min(BLOCK, frames - done);
            const int64_t got = std::clamp<int64_t>(pull(block, want), 0, want);
            std::fill(block + got * 2, block + want * 2, 0.0f);
            AddScaled(out + static_cast<ptrdiff_t>(done) * 2, block, want, gain);
            done += want;
        }
    }
};

// Everything the mixer thread reads sits behind `lock`; the main thread
// takes it only to apply a change, never around file reads or decoder
// set-up.
struct Mixer {
    std::mutex lock;
    HandleTable<Voice> voices;
    HandleTable<StreamInput> streams;
    bool legacyCurve = false;
};

Mixer& TheMixer()
{
    // Never destroyed: a device callback may still run while statics end.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

// Main-thread settings for the loads to come.
int soundStorage = 0;
int ignoreLoopTags = 0;

template <class F>
int WithVoice(int handle, F&& f)
{
    // Called before the lock is taken. f runs under the lock and its int result is returned, so it
    // must not block.
    detail::PumpAudioSink();
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    Voice* v = m.voices.Get(handle);
    if (!v) return -1;
    return f(*v);
}

// A change to a voice: 0, or -1 when the handle names none.
template <class F>
int ChangeVoice(int handle, F&& change)
{
    return WithVoice(handle, [&change](Voice& v) {
        change(v);
        return 0;
    });
}

int AddVoice(std::unique_ptr<Voice> voice)
{
    // A voice that is not ready is refused with -1 before the lock is taken.
    if (!voice || !voice->Ready()) return -1;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.voices.Add(std::move(voice));
}

// Reads 1024-frame blocks; a read error keeps what came before it. The reservation is capped, so a
// header claiming 10M frames reserves only 65536. The decoded count then replaces the header's
// frame count, and zero frames fail.
bool DecodeWhole(SoundDecoder& decoder, SoundData& data)
{
    std::vector<float> block(static_cast<size_t>(SOURCE_BLOCK) * 2);
    data.frames.reserve(static_cast<size_t>(std::min<int64_t>(decoder.Info().frames, SOURCE_BLOCK * 64)) * 2);
    for (;;) {
        const int64_t n = decoder.Read(block.data(), SOURCE_BLOCK);
        if (n < 0) break;  // damage: what came before it is the sound
        if (n == 0) break;
        // 48000 * 60 * 10 = 28,800,000 frames, counted in the file's own frames.
        if (static_cast<int64_t>(data.frames.size() / 2) + n > MAX_DECODED_FRAMES) {
            LogLine("platform: a sound is too long to decode whole; it needs streaming");
            return false;
        }
        data.frames.insert(data.frames.end(), block.begin(), block.begin() + n * 2);
    }
    data.info.frames = static_cast<int64_t>(data.frames.size() / 2);
    return data.info.frames > 0;
}

// A streamed sound shares its bytes with the decoder the voice keeps. A stored sound drops its
// decoder, so its voice reads frames.
int LoadSound(std::vector<uint8_t> image, bool streamed)
{
    detail::PumpAudioSink();
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(image));
    auto decoder = OpenSoundDecoder(bytes);
    if (!decoder) return -1;
    auto data = std::make_shared<SoundData>();
    data->info = decoder->Info();
    if (streamed) {
        data->bytes = bytes;
    } else {
        if (!DecodeWhole(*decoder, *data)) return -1;
        decoder.reset();
    }
    auto voice = std::make_unique<Voice>(std::move(data), std::move(decoder));
    return AddVoice(std::move(voice));
}

} // namespace

int ChooseSoundStorage(int storage)
{
    // 1 maps to 0, and 3 or more maps to 2.
    soundStorage = storage >= 2 ? 2 : 0;
    return 0;
}

int GetSoundStorage() { return soundStorage; }

int IgnoreSoundLoopTags(int ignore)
{
    ignoreLoopTags = ignore;
    return 0;
}

int LoadSoundFromFileImage(const void* image, int64_t length, int, int)
{
    if (!image || length <= 0) return -1;
    const auto* p = static_cast<const uint8_t*>(image);
    return LoadSound(std::vector<uint8_t>(p, p + length), soundStorage == 2);
}

int LoadSoundFromBytes(std::vector<uint8_t> bytes, bool stream)
{
    if (bytes.empty()) return -1;
    return LoadSound(std::move(bytes), stream);
}

// Takes the lock twice. The original may be released in between, so it is looked up again before
// its settings are copied. A streamed duplicate gets its own decoder because each decoder keeps
// its own read position.
int DuplicateSound(int handle, int)
{
    detail::PumpAudioSink();
    Mixer& m = TheMixer();
    std::shared_ptr<const SoundData> data;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        const Voice* original = m.voices.Get(handle);
        if (!original) return -1;
        data = original->Data();
    }
    // The new decoder is set up outside the lock.
    std::unique_ptr<SoundDecoder> decoder;
    if (data->Streamed() && !(decoder = OpenSoundDecoder(data->bytes))) return -1;
    auto voice = std::make_unique<Voice>(data, std::move(decoder));
    if (!voice->Ready()) return -1;
    std::lock_guard<std::mutex> guard(m.lock);
    const Voice* original = m.voices.Get(handle);
    if (!original) return -1;
    voice->CopySettingsFrom(*original, m.legacyCurve);
    return m.voices.Add(std::move(voice));
}

int GetSoundFrequency(int handle)
{
    return WithVoice(handle, [](Voice& v) { return v.Frequency(); });
}

int SetSoundFrequency(int hz, int handle)
{
    return ChangeVoice(handle, [hz](Voice& v) { v.SetFrequency(hz); });
}

int SetSoundVolume(int volume, int handle)
{
    return ChangeVoice(handle, [volume](Voice& v) { v.SetVolume(volume, TheMixer().legacyCurve); });
}

float SoundVolumeGain(int volume) { return VolumeCurveGain(volume, TheMixer().legacyCurve); }

bool UsesLegacyVolumeCurve() { return TheMixer().legacyCurve; }

int UseLegacyVolumeCurve(int on)
{
    detail::PumpAudioSink();
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.legacyCurve = on != 0;
    m.voices.ForEach([&m](int32_t, Voice& v) { v.ApplyGain(m.legacyCurve); });
    return 0;
}

int PlaySoundHandle(int handle, int playType, int fromTop)
{
    return ChangeVoice(handle, [=](Voice& v) { v.Play(playType == SOUND_PLAY_LOOP, fromTop != 0); });
}

int StopSoundHandle(int handle)
{
    return ChangeVoice(handle, [](Voice& v) { v.Stop(); });
}

int SeekSound(int milliseconds, int handle)
{
    // At 44100 Hz, 1500 ms gives 66150 frames; the int64 product cannot overflow an int.
    return ChangeVoice(handle, [milliseconds](Voice& v) { v.MoveTo(int64_t{milliseconds} * v.NativeRate() / 1000); });
}

int SetSoundLoopReturnMs(int milliseconds, int handle)
{
    return ChangeVoice(handle, [milliseconds](Voice& v) { v.SetLoopReturn(int64_t{milliseconds} * v.NativeRate() / 1000); });
}

int SetSoundLoopReturnSample(int64_t sample, int handle)
{
    return ChangeVoice(handle, [sample](Voice& v) { v.SetLoopReturn(sample); });
}

int SetSoundLoopJumpSample(int64_t sample, int handle)
{
    return ChangeVoice(handle, [sample](Voice& v) { v.SetLoopJump(sample); });
}

int IsSoundPlaying(int handle)
{
    return WithVoice(handle, [](Voice& v) { return v.Playing() ? 1 : 0; });
}

namespace {

// Source frames at the native rate in milliseconds; -1 for no sound.
int64_t VoiceMilliseconds(int handle, int64_t (Voice::*frames)() const)
{
    // Stays -1 when WithVoice finds no voice. Splitting whole seconds from the remainder keeps
    // products small. 100000 frames at 44100 gives 2 s plus 11800 * 1000 / 44100 = 267 ms, so
    // 2267. Huge counts give INT64_MAX.
    int64_t ms = -1;
    WithVoice(handle, [&](Voice& v) {
        // A damaged header may claim any length: no product may overflow.
        const int64_t count = std::max<int64_t>((v.*frames)(), 0);
        const int64_t rate = std::max<int64_t>(v.NativeRate(), 1);
        const int64_t seconds = count / rate;
        ms = seconds > INT64_MAX / 1000 - 1000 ? INT64_MAX : seconds * 1000 + count % rate * 1000 / rate;
        return 0;
    });
    return ms;
}

} // namespace

int64_t GetSoundPositionMs(int handle) { return VoiceMilliseconds(handle, &Voice::Position); }

int64_t GetSoundLengthMs(int handle) { return VoiceMilliseconds(handle, &Voice::Length); }

int ReleaseSoundHandle(int handle)
{
    detail::PumpAudioSink();
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.voices.Release(handle) ? 0 : -1;
}

int ReleaseAllSounds()
{
    detail::PumpAudioSink();
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.voices.ReleaseAll();
    return 0;
}

int CountSoundHandles()
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return static_cast<int>(m.voices.Count());
}

void MixAudio(float* out, int frames)
{
    if (!out || frames <= 0) return;
    // Voices and streams add into out, so it starts at zero.
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * MIX_CHANNELS, 0.0f);
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // The lock is held across the whole buffer, so a main-thread change waits for the mix in
    // progress.
    m.voices.ForEach([&](int32_t, Voice& v) { v.MixInto(out, frames); });
    m.streams.ForEach([&](int32_t, StreamInput& s) { s.MixInto(out, frames); });
    // Clamped only after every source has been summed, so overlapping loud sources clip here
    // rather than wrap.
    for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(frames) * MIX_CHANNELS; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int OpenAudioStream(AudioStreamPull pull)
{
    if (!pull) return -1;
    auto stream = std::make_unique<StreamInput>();
    stream->pull = std::move(pull);
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.streams.Add(std::move(stream));
}

int SetAudioStreamGain(int stream, float gain)
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    StreamInput* s = m.streams.Get(stream);
    if (!s) return -1;
    // Negative gains count as 0; the new gain glides like a voice volume change.
    s->gain.GlideTo(std::max(0.0f, gain));
    return 0;
}

int CloseAudioStream(int stream)
{
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // Pull runs only inside MixAudio under this lock, so once Release returns no pull can start.
    return m.streams.Release(stream) ? 0 : -1;
}

bool ReadSoundFileInfo(const void* image, int64_t length, SoundFileInfo& info)
{
    if (!image || length <= 0) return false;
    const auto* p = static_cast<const uint8_t*>(image);
    auto decoder = OpenSoundDecoder(std::make_shared<const std::vector<uint8_t>>(p, p + length));
    if (!decoder) return false;
    const SoundStreamInfo& s = decoder->Info();
    // frames is the header's count; a stored sound's length comes from what was decoded instead
    // and may differ.
    info = {SoundFormatName(s.format), s.sampleRate, s.channels, s.frames};
    return true;
}

} // namespace platform
