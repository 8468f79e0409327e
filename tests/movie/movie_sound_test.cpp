// A movie's sound track as the mixer plays it: gamekit's clips carry a
// 440 Hz tone of amplitude 0.25 for their whole length, rendered here
// through MixAudio while the movie is steered like a picture steers it.
#include "platform/image_movie.h"

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/sound.h"
#include "platform/movie_track_decoder.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/tone_level.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/movie_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int RATE = platform::MIX_RATE;
constexpr double TONE = 440.0;
constexpr double LEVEL = 0.25;

// The left channel of `ms` milliseconds of the mix.
std::vector<float> Mix(int ms)
{
    std::vector<float> stereo(static_cast<size_t>(ms) * RATE / 1000 * 2);
    platform::MixAudio(stereo.data(), static_cast<int>(stereo.size() / 2));
    return testsupport::LeftChannel(stereo);
}

// The tone's level over [fromMs, toMs) of a mix.
double Level(const std::vector<float>& mix, int fromMs, int toMs, double hz = TONE)
{
    return testsupport::ToneLevel(mix, static_cast<size_t>(fromMs) * RATE / 1000,
                                  static_cast<size_t>(toMs - fromMs) * RATE / 1000, hz, RATE);
}

double Peak(const std::vector<float>& mix)
{
    double peak = 0;
    for (float s : mix) peak = std::max(peak, static_cast<double>(std::abs(s)));
    return peak;
}

class MovieSound : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        // Movies of other tests would sound in the mix.
        platform::ReleaseAllImageMovies();
        platform::ReleaseAllSounds();
        image_ = platform::CreateImageMovie(gamekit::TheoraMovie({}));
        ASSERT_GT(image_, 0);
    }
    void TearDown() override
    {
        platform::ReleaseAllImageMovies();
        PictureTest::TearDown();
    }

    platform::FakeClock clock_;
    int image_ = -1;
};

TEST_F(MovieSound, TheToneSoundsOnlyWhilePlayingAndAtTheMoviesGain)
{
    EXPECT_EQ(Peak(Mix(100)), 0.0) << "stopped at 0";
    ASSERT_EQ(platform::PlayImageMovie(image_, 1, 0), 0);
    const auto full = Mix(400);
    EXPECT_NEAR(Level(full, 50, 400), LEVEL, 0.02);
    EXPECT_LT(Level(full, 50, 400, 2 * TONE), 0.01);

    // Volume 8750 (effect 20 at 50 under a master volume of 100).
    platform::SetImageMovieVolume(image_, 8750);
    const auto quiet = Mix(300);
    EXPECT_NEAR(Level(quiet, 20, 300) / Level(full, 50, 400), std::pow(10.0, -0.625), 0.01);

    platform::SetImageMovieVolume(image_, 0);
    const auto muted = Mix(200);
    EXPECT_EQ(Peak(std::vector<float>(muted.begin() + RATE / 100, muted.end())), 0.0) << "volume 0";

    platform::SetImageMovieVolume(image_, 10000);
    platform::PauseImageMovie(image_);
    EXPECT_EQ(Peak(Mix(200)), 0.0) << "paused";
    platform::PlayImageMovie(image_, 1, 0);
    EXPECT_NEAR(Level(Mix(200), 20, 200), LEVEL, 0.02) << "resumed";

    // Released while it plays: nothing of it is mixed any more.
    platform::ReleaseHandle(image_);
    EXPECT_EQ(Peak(Mix(100)), 0.0) << "released";
}

TEST_F(MovieSound, SeekAndSpeedMoveTheTrackWithThePicture)
{
    // From 1500 ms the track has half a second left.
    platform::SeekImageMovie(image_, 1500);
    platform::PlayImageMovie(image_, 1, 0);
    const auto tail = Mix(1000);
    EXPECT_NEAR(Level(tail, 50, 450), LEVEL, 0.02);
    EXPECT_LT(Peak(std::vector<float>(tail.begin() + RATE * 55 / 100, tail.end())), 1e-3);

    struct Case {
        double speed;
        int playsMs;  // how long the whole track lasts at that speed
    };
    for (const Case c : {Case{2.0, 1000}, Case{0.5, 4000}}) {
        platform::SeekImageMovie(image_, 0);
        platform::SetImageMovieSpeed(image_, c.speed);
        platform::PlayImageMovie(image_, 1, 0);
        const auto mix = Mix(c.playsMs + 300);
        // Pitch moves with the speed.
        EXPECT_NEAR(Level(mix, 100, c.playsMs - 100, TONE * c.speed), LEVEL, 0.02) << c.speed;
        EXPECT_LT(Level(mix, 100, c.playsMs - 100, TONE), 0.01) << c.speed;
        EXPECT_LT(Peak(std::vector<float>(mix.begin() + (c.playsMs + 50) * RATE / 1000, mix.end())), 1e-3) << c.speed;
    }

    // Speed 0 holds the track like the picture.
    platform::SeekImageMovie(image_, 0);
    platform::SetImageMovieSpeed(image_, 0.0);
    platform::PlayImageMovie(image_, 1, 0);
    EXPECT_EQ(Peak(Mix(100)), 0.0);
}

TEST_F(MovieSound, ATrackThatDriftsFromThePictureIsPutBack)
{
    platform::PlayImageMovie(image_, 1, 0);
    // The picture runs 1500 ms while the output played only 200 ms of it.
    Mix(200);
    clock_.AdvanceMilliseconds(1500);
    platform::UpdateImageMovies();
    const auto mix = Mix(1000);
    EXPECT_NEAR(Level(mix, 50, 450), LEVEL, 0.02);
    EXPECT_LT(Peak(std::vector<float>(mix.begin() + RATE * 55 / 100, mix.end())), 1e-3);
}

TEST_F(MovieSound, AMovieWithoutSoundPlaysSilently)
{
    gamekit::MovieSpec spec;
    spec.tone = false;
    const int silent = platform::CreateImageMovie(gamekit::TheoraMovie(spec));
    ASSERT_GT(silent, 0);
    platform::ReleaseHandle(image_);
    platform::PlayImageMovie(silent, 1, 0);
    platform::SetImageMovieVolume(silent, 10000);
    clock_.AdvanceMilliseconds(500);
    platform::UpdateImageMovies();
    EXPECT_EQ(platform::GetImageMoviePosition(silent), 500);
    EXPECT_EQ(Peak(Mix(300)), 0.0);
}

// The mixer thread pulls the track while the main thread steers the movie
// (a thread sanitizer build tells a race).
TEST_F(MovieSound, TheMixerThreadPullsWhileTheMovieIsSteered)
{
    std::atomic<bool> done{false};
    std::thread mixer([&done] {
        std::vector<float> block(2 * 256);
        while (!done) platform::MixAudio(block.data(), 256);
    });
    platform::PlayImageMovie(image_, 1, 0);
    for (int i = 0; i < 200; ++i) {
        platform::SeekImageMovie(image_, (i * 37) % 2000);
        platform::SetImageMovieSpeed(image_, 0.5 + (i % 4) * 0.5);
        platform::SetImageMovieVolume(image_, 5000 + i * 10);
        if (i % 3 == 0) platform::PauseImageMovie(image_);
        else platform::PlayImageMovie(image_, 1, 0);
        clock_.AdvanceMilliseconds(7);
        platform::UpdateImageMovies();
    }
    platform::ReleaseHandle(image_);
    done = true;
    mixer.join();
    EXPECT_EQ(platform::GetImageMovieState(image_), -1);
}

// ---- the track decoder -------------------------------------------------------

std::vector<float> DecodeAll(platform::SoundDecoder& decoder)
{
    std::vector<float> all;
    std::vector<float> block(2 * 1000);
    for (int64_t n; (n = decoder.Read(block.data(), 1000)) > 0;) all.insert(all.end(), block.begin(), block.begin() + n * 2);
    return all;
}

TEST(MovieTrackDecoder, SeeksLandOnTheSameSamplesAsAWholeDecode)
{
    // Ten seconds, so the track spans many pages.
    gamekit::MovieSpec spec;
    spec.frames = 250;
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(gamekit::TheoraMovie(spec));
    auto decoder = platform::OpenMovieTrackDecoder(bytes);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Info().sampleRate, 44100);
    EXPECT_EQ(decoder->Info().channels, 1);
    EXPECT_EQ(decoder->Info().frames, 441000);
    const auto whole = DecodeAll(*decoder);
    ASSERT_EQ(whole.size(), 441000u * 2);
    // Inside the last page (from about 9 s on, for this tone), libavformat
    // counts positions back from the page's end, which the encoder trims,
    // so there a seek lands a few samples off; only the count to the end
    // holds.
    struct Case {
        int64_t at;
        bool exact;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{4095, true}, Case{44100, true}, Case{200'000, true},
                         Case{350'000, true}, Case{440'000, false}, Case{440'999, false}}) {
        ASSERT_TRUE(decoder->Seek(c.at));
        std::vector<float> got(2 * 500);
        const int64_t n = decoder->Read(got.data(), 500);
        ASSERT_EQ(n, std::min<int64_t>(500, 441000 - c.at)) << c.at;
        for (int64_t i = 0; c.exact && i < n * 2; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], whole[static_cast<size_t>(c.at * 2 + i)]) << c.at << " + " << i / 2;
    }
    ASSERT_TRUE(decoder->Seek(500'000));
    std::vector<float> past(2);
    EXPECT_EQ(decoder->Read(past.data(), 1), 0);
}

TEST(MovieTrackDecoder, FilesWithoutATrackOrCutInItsHeadersGiveNone)
{
    gamekit::MovieSpec spec;
    spec.tone = false;
    const auto clip = gamekit::TheoraMovie({});
    for (const auto& bytes : {gamekit::TheoraMovie(spec), std::vector<uint8_t>(clip.begin(), clip.begin() + 300),
                              std::vector<uint8_t>{}}) {
        EXPECT_FALSE(platform::OpenMovieTrackDecoder(std::make_shared<const std::vector<uint8_t>>(bytes)));
    }
    // A plain Ogg Vorbis file is a track of its own.
    const auto music = gamekit::WriteOggVorbis(gamekit::SineFrames(440, 0.25, 44100, 44100, 2), 44100, 2);
    auto decoder = platform::OpenMovieTrackDecoder(std::make_shared<const std::vector<uint8_t>>(music));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Info().channels, 2);
    EXPECT_EQ(decoder->Info().frames, 44100);
    // libavcodec's Vorbis decoder gives no samples for the first packet's
    // overlap.
    EXPECT_NEAR(static_cast<double>(DecodeAll(*decoder).size() / 2), 44100, 256);
}

} // namespace
