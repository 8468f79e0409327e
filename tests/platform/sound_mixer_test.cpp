// The mixer rendered offline through MixAudio: volume curves, pitch,
// duplicates, restarts, seeking, sample-exact loops in both storages, and
// what a released handle does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound.h"
#include "tools/gamekit/audio_files.h"

namespace {

// Mixer output rate; the tests size every render in frames of this rate, so RATE / 4 is a quarter
// second and RATE / 10 is 100 ms.
constexpr int RATE = platform::MIX_RATE;

// Loads a sound in the given storage; every test releases what it made.
int Load(const std::vector<uint8_t>& image, int storage)
{
    // The storage choice is global. It is set for this one load and put back to 0 afterwards, so a
    // later load that does not choose a storage does not inherit storage 2.
    platform::ChooseSoundStorage(storage);
    int h = platform::LoadSoundFromFileImage(image.data(), static_cast<int64_t>(image.size()), 3, -1);
    platform::ChooseSoundStorage(0);
    return h;
}

// MixAudio writes interleaved stereo: two floats per frame, left at even indices and right at odd
// ones. This is the layout that Rms, Frequency and the index arithmetic in the tests all assume.
std::vector<float> Mix(int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    platform::MixAudio(out.data(), frames);
    return out;
}

// Measures the left channel only, starting at frame `from`: the stride of 2 skips the right
// samples and n counts frames. For example, from = 241 on a 480-frame render averages the 239
// frames 241..479. A start at or past the end yields 0 rather than dividing by zero.
double Rms(const std::vector<float>& stereo, size_t from = 0)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from * 2; i < stereo.size(); i += 2, ++n) sum += double{stereo[i]} * stereo[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Upward zero crossings of the left channel per second.
double Frequency(const std::vector<float>& stereo)
{
    // Averages over whole cycles. With c upward crossings between frames first and last there are
    // c - 1 cycles in (last - first) frames. So 11 crossings spanning 500 frames give 10 * RATE /
    // 500 Hz. Fewer than two crossings give 0.
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) {
        if (stereo[i - 2] < 0 && stereo[i] >= 0) {
            if (crossings == 0) first = i / 2;
            last = i / 2;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * static_cast<double>(RATE) / static_cast<double>(last - first) : 0.0;
}

std::vector<uint8_t> SineWave(double seconds, double amplitude = 0.25)
{
    // A 1000 Hz mono tone written at the mixer's own rate, so its native frequency equals RATE;
    // the frame count is truncated.
    const auto frames = static_cast<int64_t>(seconds * RATE);
    return gamekit::WriteWave16(gamekit::SineFrames(1000.0, amplitude, frames, RATE, 1), RATE, 1);
}

class SoundMixer : public testing::Test {
protected:
    // Both the loaded sounds and the volume-curve choice are global to the mixer. Clearing them
    // before and after each test keeps tests independent of order.
    void SetUp() override
    {
        platform::ReleaseAllSounds();
        platform::UseLegacyVolumeCurve(0);
    }
    void TearDown() override
    {
        platform::ReleaseAllSounds();
        platform::UseLegacyVolumeCurve(0);
    }
};

TEST_F(SoundMixer, VolumeFollowsTheSquaredCurveInBothStorages)
{
    const auto wave = SineWave(0.5);
    struct Case {
        bool legacy;
        int volume;
        double expectedRatio;
    };
    // On the squared curve, volume 128 of 255 gives (128/255)^2, about 0.252 of the full RMS.
    const double half = (128.0 / 255.0) * (128.0 / 255.0);
    // The expected ratios show volumes above 255 clamping to full and 0 giving silence. In legacy
    // mode 100 is already full and 50 gives a quarter.
    const Case cases[] = {
        {false, 255, 1.0}, {false, 128, half}, {false, 375, 1.0}, {false, 0, 0.0},
        {true, 100, 1.0},  {true, 255, 1.0},   {true, 50, 0.25},
    };
    for (int storage : {0, 2}) {
        // The reference level is measured separately for each storage at the default volume, so
        // each ratio compares like with like.
        const int reference = Load(wave, storage);
        platform::PlaySoundHandle(reference, platform::SOUND_PLAY_ONCE, 1);
        const double full = Rms(Mix(RATE / 4));
        platform::ReleaseSoundHandle(reference);
        ASSERT_GT(full, 0.1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "storage " << storage << " legacy " << c.legacy << " volume " << c.volume);
            // The curve is chosen before the sound is loaded and its volume set, then reset after
            // each case so the next case starts from the default curve.
            platform::UseLegacyVolumeCurve(c.legacy ? 1 : 0);
            const int h = Load(wave, storage);
            ASSERT_GT(h, 0);
            platform::SetSoundVolume(c.volume, h);
            platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
            EXPECT_NEAR(Rms(Mix(RATE / 4)) / full, c.expectedRatio, 0.002);
            platform::ReleaseSoundHandle(h);
            platform::UseLegacyVolumeCurve(0);
        }
    }
}

TEST_F(SoundMixer, VolumeChangeWhilePlayingGlidesOverFiveMilliseconds)
{
    const int h = Load(SineWave(0.5, 0.5), 0);
    platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
    // The first block lets the sound play at full level, so the volume change lands mid-play,
    // where a glide applies.
    Mix(480);
    platform::SetSoundVolume(0, h);
    const auto out = Mix(480);
    // Some sound remains during the glide; none after 240 frames.
    EXPECT_GT(Rms(std::vector<float>(out.begin(), out.begin() + 100)), 0.05);
    // An exact 0.0 means the glide finishes within 240 frames and holds silence rather than
    // decaying toward it.
    EXPECT_EQ(Rms(out, 241), 0.0);
}

TEST_F(SoundMixer, DoubleFrequencyDoublesPitchAndHalvesTheTime)
{
    const int h = Load(SineWave(1.0), 2);
    // A fresh sound reports its file's native rate, which here is RATE.
    EXPECT_EQ(platform::GetSoundFrequency(h), RATE);
    platform::SetSoundFrequency(2 * RATE, h);
    EXPECT_EQ(platform::GetSoundFrequency(h), 2 * RATE);
    platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
    // At twice the rate the source advances two samples per output frame. The 1000 Hz tone
    // therefore sounds at 2000 Hz, and the one-second file lasts half a second: 0.45 s in it still
    // plays, and after 0.55 s it has stopped.
    const auto first = Mix(RATE * 45 / 100);
    EXPECT_NEAR(Frequency(first), 2000.0, 5.0);
    EXPECT_EQ(platform::IsSoundPlaying(h), 1);
    Mix(RATE / 10);  // past half a second: the one-second file is done
    EXPECT_EQ(platform::IsSoundPlaying(h), 0);
}

TEST_F(SoundMixer, FrequencyArgumentsOutsideTheRangeAreClampedOrIgnored)
{
    const int h = Load(SineWave(0.1), 0);
    struct Case {
        int hz;
        int expected;
    };
    // The cases run in order on one sound, and each builds on the last. -50 and 0 are ignored and
    // keep the 24000 set just before, while -1 restores the native RATE. Out-of-range values clamp
    // to between RATE / 16 and 16 * RATE.
    const Case cases[] = {{24000, 24000}, {-50, 24000}, {0, 24000}, {-1, RATE},
                          {RATE * 100, RATE * 16}, {10, RATE / 16}};
    for (const Case& c : cases) {
        platform::SetSoundFrequency(c.hz, h);
        EXPECT_EQ(platform::GetSoundFrequency(h), c.expected) << c.hz;
    }
}

TEST_F(SoundMixer, DuplicatesPlayTogetherAndAddUp)
{
    for (int storage : {0, 2}) {
        const int h = Load(SineWave(0.5, 0.2), storage);
        const int copy = platform::DuplicateSound(h, 1);
        ASSERT_GT(copy, 0);
        EXPECT_NE(copy, h);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        const double one = Rms(Mix(RATE / 10));
        // A play with the top flag of 1 restarts from sample 0, so after this stop both handles
        // start together in phase. Two identical in-phase signals double every sample, hence twice
        // the RMS.
        platform::StopSoundHandle(h);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        platform::PlaySoundHandle(copy, platform::SOUND_PLAY_ONCE, 1);
        EXPECT_NEAR(Rms(Mix(RATE / 10)), 2 * one, 0.002) << storage;
        // Each keeps its own position.
        platform::StopSoundHandle(copy);
        // RATE / 10 frames at the native rate are 100 ms for each handle.
        EXPECT_EQ(platform::GetSoundPositionMs(h), 100);
        EXPECT_EQ(platform::GetSoundPositionMs(copy), 100);
        platform::SeekSound(300, copy);
        EXPECT_EQ(platform::GetSoundPositionMs(h), 100);
        // Releases both handles before the next storage is tried.
        platform::ReleaseAllSounds();
    }
}

TEST_F(SoundMixer, PlayFromTheTopRestartsAndSeekSetsWhereAPlayResumes)
{
    // A ramp file: the output sample tells which source sample plays.
    std::vector<int16_t> ramp(RATE);
    // Values wrap below 30000 so they fit in int16_t. At full volume an output sample times 32768
    // gives back the source sample number, modulo 30000.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 30000);
    const auto wave = gamekit::WriteWave16Samples(ramp, RATE, 1);
    for (int storage : {0, 2}) {
        SCOPED_TRACE(storage);
        const int h = Load(wave, storage);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        Mix(1000);
        // Playing from the top while already playing restarts at sample 0, not at frame 1000.
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 1);
        EXPECT_EQ(Mix(1)[0] * 32768.0f, 0.0f);
        // A stop keeps the position; a play not from the top goes on there.
        Mix(99);
        platform::StopSoundHandle(h);
        EXPECT_EQ(platform::IsSoundPlaying(h), 0);
        EXPECT_EQ(Mix(10)[0], 0.0f);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 0);
        // The top flag of 0 resumes where the stop left off: sample 100.
        EXPECT_EQ(Mix(1)[0] * 32768.0f, 100.0f);
        platform::StopSoundHandle(h);
        platform::SeekSound(500, h);
        EXPECT_EQ(platform::GetSoundPositionMs(h), 500);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_ONCE, 0);
        // Half a second in, the ramp holds the sample numbered RATE / 2, taken modulo 30000.
        EXPECT_EQ(Mix(1)[0] * 32768.0f, 24000.0f);
        platform::ReleaseSoundHandle(h);
    }
}

TEST_F(SoundMixer, LoopPointsAreSampleExactInBothStorages)
{
    std::vector<int16_t> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    const auto wave = gamekit::WriteWave16Samples(ramp, RATE, 1);
    for (int storage : {0, 2}) {
        SCOPED_TRACE(storage);
        const int h = Load(wave, storage);
        platform::SetSoundVolume(255, h);
        platform::SetSoundLoopReturnSample(1000, h);
        platform::SetSoundLoopJumpSample(3000, h);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_LOOP, 1);
        // The first pass plays samples 0..2999, and each later turn replays 1000..2999: 3000 + 5 *
        // 2000 frames in all, ending right at a turn.
        const auto out = Mix(3000 + 2000 * 5);
        std::vector<int> expected;
        for (int i = 0; i < 3000; ++i) expected.push_back(i);
        for (int turn = 0; turn < 5; ++turn)
            for (int i = 1000; i < 3000; ++i) expected.push_back(i);
        int mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Each frame must carry the source sample exactly, and the mono source must appear
            // identically on both channels.
            if (out[2 * i] * 32768.0f != static_cast<float>(expected[i]) || out[2 * i + 1] != out[2 * i]) {
                // Only the first four mismatches are reported, so a shifted loop does not flood
                // the log.
                if (++mismatches < 5) ADD_FAILURE() << "frame " << i << " holds " << out[2 * i] * 32768.0f;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // A looping sound is still playing after five turns.
        EXPECT_EQ(platform::IsSoundPlaying(h), 1);
        platform::ReleaseSoundHandle(h);
    }
}

TEST_F(SoundMixer, LoopPointsOutsideTheSoundFallBackToTheWholeFile)
{
    std::vector<int16_t> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    const auto wave = gamekit::WriteWave16Samples(ramp, RATE, 1);
    struct Case {
        int64_t loopReturn, jump;
        int firstAfterTurn;  // sample after the first turn
        int turnAt;          // output frame of the first turn
    };
    // The last row expects a negative jump point to behave like having none, with the turn coming
    // at the file's end.
    const Case cases[] = {
        {1500, 1000, 0, 1000},   // return past the jump point counts as 0
        {500, 0, 500, 2000},     // no jump point: the end
        {500, 5000, 500, 2000},  // jump past the length: the end
        {2500, 0, 0, 2000},      // return past the length
        {500, -3, 500, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopReturn << " " << c.jump);
        const int h = Load(wave, 0);
        platform::SetSoundLoopReturnSample(c.loopReturn, h);
        platform::SetSoundLoopJumpSample(c.jump, h);
        platform::PlaySoundHandle(h, platform::SOUND_PLAY_LOOP, 1);
        const auto out = Mix(c.turnAt + 1);
        // The frame just before the turn still holds its own sample, so the turn happens at
        // exactly turnAt and not a frame early.
        EXPECT_EQ(out[2 * (c.turnAt - 1)] * 32768.0f, static_cast<float>(c.turnAt - 1));
        EXPECT_EQ(out[2 * c.turnAt] * 32768.0f, static_cast<float>(c.firstAfterTurn));
        platform::ReleaseSoundHandle(h);
    }
}

TEST_F(SoundMixer, LoopReturnInMillisecondsCountsNativeSamples)
{
    std::vector<int16_t> ramp(RATE / 2);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    const int h = Load(gamekit::WriteWave16Samples(ramp, RATE, 1), 2);
    // 100 ms is counted in the file's native samples, which here is RATE / 10.
    platform::SetSoundLoopReturnMs(100, h);
    platform::PlaySoundHandle(h, platform::SOUND_PLAY_LOOP, 1);
    const auto out = Mix(RATE / 2 + 1);
    // Index RATE is the left sample of frame RATE / 2. That is the first frame after the
    // half-second file ends, so it should hold the return sample.
    EXPECT_EQ(out[RATE] * 32768.0f, 4800.0f);
    EXPECT_EQ(platform::GetSoundLengthMs(h), 500);
}

TEST_F(SoundMixer, ReleasedHandlesAreInertAndCountsAreExact)
{
    const auto wave = SineWave(0.2);
    EXPECT_EQ(platform::CountSoundHandles(), 0);
    const int a = Load(wave, 0);
    const int b = Load(wave, 2);
    const int a2 = platform::DuplicateSound(a, 1);
    const int b2 = platform::DuplicateSound(b, 1);
    EXPECT_EQ(platform::CountSoundHandles(), 4);

    platform::PlaySoundHandle(a, platform::SOUND_PLAY_LOOP, 1);
    // Releasing a playing handle succeeds once. A second release of the same handle returns -1 and
    // does not change the count.
    EXPECT_EQ(platform::ReleaseSoundHandle(a), 0);
    EXPECT_EQ(platform::ReleaseSoundHandle(a), -1);
    EXPECT_EQ(platform::CountSoundHandles(), 3);
    // The duplicate lives on with the shared data.
    platform::PlaySoundHandle(a2, platform::SOUND_PLAY_ONCE, 1);
    // The duplicate still reaches the data it shares with a, even though a is gone.
    EXPECT_GT(Rms(Mix(480)), 0.1);
    platform::StopSoundHandle(a2);

    EXPECT_EQ(platform::IsSoundPlaying(a), -1);
    EXPECT_EQ(platform::SetSoundVolume(100, a), -1);
    EXPECT_EQ(platform::PlaySoundHandle(a, platform::SOUND_PLAY_ONCE, 1), -1);
    EXPECT_EQ(platform::StopSoundHandle(a), -1);
    EXPECT_EQ(platform::GetSoundPositionMs(a), -1);
    EXPECT_EQ(platform::GetSoundFrequency(a), -1);
    EXPECT_EQ(platform::DuplicateSound(a, 1), -1);
    // Silence here shows that the released, looping handle was also taken out of the mix.
    EXPECT_EQ(Rms(Mix(480)), 0.0);
    for (int bad : {0, -1, 12345678})
        EXPECT_EQ(platform::IsSoundPlaying(bad), -1) << bad;

    // ReleaseAllSounds invalidates every handle, duplicates included, in both storages.
    EXPECT_EQ(platform::ReleaseAllSounds(), 0);
    EXPECT_EQ(platform::CountSoundHandles(), 0);
    for (int h : {a2, b, b2}) EXPECT_EQ(platform::IsSoundPlaying(h), -1);
}

TEST_F(SoundMixer, AStreamInputIsPulledAndScaledByItsGain)
{
    int64_t pulled = 0;
    // The callback fills all frames * 2 floats but returns how many frames it produced. Frames
    // past that count come out silent, so frame 200 of a 256-frame block is 0.
    const int stream = platform::OpenAudioStream([&pulled](float* out, int64_t frames) {
        for (int64_t i = 0; i < frames * 2; ++i) out[i] = 0.5f;
        pulled += frames;
        return frames / 2;  // half a block: the rest is silence
    });
    ASSERT_GT(stream, 0);
    auto out = Mix(256);
    // A 256-frame mix pulls exactly 256 frames from the stream, in total across however many
    // calls.
    EXPECT_EQ(pulled, 256);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[2 * 200], 0.0f);
    platform::SetAudioStreamGain(stream, 0.5f);
    // The 480 frames mixed first let the gain change settle before the two checked frames.
    Mix(480);
    out = Mix(2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_EQ(platform::CloseAudioStream(stream), 0);
    Mix(256);
    // Once closed, the stream is no longer pulled: the count stays at the 256 + 480 + 2 frames
    // mixed while it was open.
    EXPECT_EQ(pulled, 256 + 482);
    EXPECT_EQ(platform::CloseAudioStream(stream), -1);
}

} // namespace
