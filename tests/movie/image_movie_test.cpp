// Movies shown as images: gamekit's Ogg Theora clips decoded by the
// platform on a fake clock, and the picture side that shows, steers,
// polls, saves and restores them.
#include "platform/image_movie.h"

#include "data/save_buffer.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_movie.h"
#include "picture/picture_range.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/movie_files.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t NEUTRAL = 0x646464;

// The grey of an image's top-left pixel.
int GreyOf(int image)
{
    const std::vector<uint8_t> rgba = platform::ReadImagePixels(image);
    // Index 1 is the green byte of the first RGBA pixel; the clip's frames are grey, so one
    // channel is enough. -1 when no pixels are read makes any NEAR check against a grey fail.
    return rgba.empty() ? -1 : rgba[1];
}

// The pages of an Ogg file that continue a packet begun on an earlier one.
int ContinuedPages(const std::vector<uint8_t>& bytes)
{
    // The whole file goes into one sync buffer and is split into pages; ogg_sync_clear frees that
    // buffer before returning.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    int continued = 0;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) continued += ogg_page_continued(&page) ? 1 : 0;
    ogg_sync_clear(&sync);
    return continued;
}

// Frame k of a gamekit clip is grey 5k.
int FrameOfGrey(int grey) { return static_cast<int>(std::lround(grey / 5.0)); }

class ImageMovie : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        // When the base fixture skips the test, nothing further is set up.
        if (IsSkipped()) return;
        UsePlainScreen();
        clip_ = gamekit::TheoraMovie({});
        gamekit::WriteFileBytes(Data() / "clip.ogv", clip_);
        // The same bytes under a second name: the looping test shows that only this name loops, so
        // looping follows the file name and not the content.
        gamekit::WriteFileBytes(Data() / "clip_loop.ogv", clip_);
        // The volume checks rely on a master volume of 100: a picture volume of 50 then gives the
        // platform volume 8750.
        SystemState.bgmMasterVolume = 100;
        // Log checks later in a test then see only that test's lines.
        platform::ClearLog();
    }

    static void Show(int32_t id, const std::string& name)
    {
        ShowPictureRange(id, id, name, 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
    }

    static Game_ScreenPicture& Picture(int32_t id)
    {
        for (Game_ScreenPicture& p : Pictures.pictures)
            if (p.id == id) return p;
        // A missing picture records a non-fatal failure and returns a shared default so the test
        // goes on without a dangling reference.
        ADD_FAILURE() << "no picture " << id;
        static Game_ScreenPicture none;
        return none;
    }

    // One frame at 60 Hz: the clock, the pictures' update, the present's
    // decode.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // 16,667 µs is one 60 Hz frame, so 30 frames are about 500 ms and 60 frames about 1000
            // ms. The clock moves first, so both the picture update and the decode see the new
            // time.
            clock_.AdvanceMicroseconds(16'667);
            UpdatePictures();
            platform::UpdateImageMovies();
        }
    }

    std::vector<uint8_t> clip_;
    // Advancing this clock is the only thing that moves movie positions; no real time passes in
    // these tests.
    platform::FakeClock clock_;
};

// ---- the platform movie --------------------------------------------------------

TEST_F(ImageMovie, ClipDecodesAndKeepsTimeByTheClock)
{
    const int image = platform::CreateImageMovie(clip_);
    ASSERT_GT(image, 0);
    int w = 0;
    int h = 0;
    platform::GetImageSize(image, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // 50 frames of 40,000 µs each give a 2000 ms clip; state 0 means not playing.
    EXPECT_EQ(platform::GetImageMovieFrameCount(image), 50);
    EXPECT_EQ(platform::GetImageMovieFrameTime(image), 40'000);
    EXPECT_EQ(platform::GetImageMovieState(image), 0);
    EXPECT_EQ(platform::GetImageMoviePosition(image), 0);
    EXPECT_NEAR(GreyOf(image), 0, 3);

    // 500 ms at 40 ms a frame lands inside frame 12 (500 / 40 = 12.5), whose grey is 60.
    ASSERT_EQ(platform::PlayImageMovie(image, 1, 0), 0);
    clock_.AdvanceMilliseconds(500);
    platform::UpdateImageMovies();
    EXPECT_EQ(platform::GetImageMoviePosition(image), 500);
    EXPECT_EQ(platform::GetImageMovieShownFrame(image), 12);
    EXPECT_NEAR(GreyOf(image), 60, 3);

    // Forward, and back behind the shown frame.
    for (const auto& [ms, frame] : std::vector<std::pair<int, int>>{{1000, 25}, {200, 5}, {1999, 49}}) {
        // A seek shows its frame at once, with no update call: 1999 / 40 = 49.975 gives frame 49.
        platform::SeekImageMovie(image, ms);
        EXPECT_EQ(platform::GetImageMovieShownFrame(image), frame) << ms;
        EXPECT_NEAR(GreyOf(image), 5 * frame, 3) << ms;
    }

    // Half speed, then the end: stopped at the length.
    platform::SeekImageMovie(image, 1000);
    platform::SetImageMovieSpeed(image, 0.5);
    clock_.AdvanceMilliseconds(400);
    // 400 ms of clock at half speed moves the position 200 ms, from 1000 to 1200, which can be
    // read before any update.
    EXPECT_EQ(platform::GetImageMoviePosition(image), 1200);
    clock_.AdvanceMilliseconds(5000);
    platform::UpdateImageMovies();
    // 5000 ms more carries the movie past its end: it stops at 2000 on frame 49.
    EXPECT_EQ(platform::GetImageMovieState(image), 0);
    EXPECT_EQ(platform::GetImageMoviePosition(image), 2000);
    EXPECT_EQ(platform::GetImageMovieShownFrame(image), 49);

    // Paused, the clock runs on without it.
    platform::SetImageMovieSpeed(image, 1.0);
    platform::SeekImageMovie(image, 300);
    platform::PlayImageMovie(image, 1, 0);
    clock_.AdvanceMilliseconds(100);
    platform::PauseImageMovie(image);
    clock_.AdvanceMilliseconds(700);
    // Playing from 300 for 100 ms gives 400; the 700 ms that follow the pause add nothing, and a
    // paused movie reports state 0 like a stopped one.
    EXPECT_EQ(platform::GetImageMoviePosition(image), 400);
    EXPECT_EQ(platform::GetImageMovieState(image), 0);

    platform::SetImageMovieVolume(image, 8750);
    // 8750 gives a gain of 10^-0.625 and 0 gives silence.
    EXPECT_NEAR(platform::ImageMovieGain(image), std::pow(10.0, -0.625), 1e-9);
    platform::SetImageMovieVolume(image, 0);
    EXPECT_EQ(platform::ImageMovieGain(image), 0.0);

    platform::ReleaseHandle(image);
    // A released handle answers -1, as an unknown one does.
    EXPECT_EQ(platform::GetImageMovieState(image), -1);
    EXPECT_EQ(platform::PlayImageMovie(image, 1, 0), -1);
}

TEST_F(ImageMovie, DamagedAndForeignMoviesGiveNoImage)
{
    // The handle count is taken first so that the failed creations are shown to leave no handle
    // behind.
    const int handles = platform::CountImageHandles();
    // Cut inside the headers, a stream of another kind, nothing at all.
    std::vector<uint8_t> cut(clip_.begin(), clip_.begin() + 100);
    std::vector<uint8_t> foreign(clip_);
    foreign[28 + 1] = 'x';
    for (const auto& bytes : {cut, foreign, std::vector<uint8_t>{}}) EXPECT_EQ(platform::CreateImageMovie(bytes), -1);
    EXPECT_EQ(platform::CountImageHandles(), handles);
    // A plain image carries no movie.
    const int still = platform::CreateEmptyImage(8, 8);
    EXPECT_EQ(platform::PlayImageMovie(still, 1, 0), -1);
    EXPECT_EQ(platform::GetImageMovieFrameCount(still), -1);
}

// Seeks start decoding at the keyframe before the target, on pages whose
// first packets may be continued from earlier pages: every frame reached by a
// seek, backwards or far forwards, holds the same pixels as the frame a
// decode from the start reaches.
TEST_F(ImageMovie, SeeksShowTheFramesADecodeFromTheStartShows)
{
    gamekit::MovieSpec textured;
    textured.width = 480;
    textured.height = 360;
    textured.frames = 40;
    textured.tone = false;
    textured.texture = 160;
    // Large frames with texture make packets longer than one page, which the assertion below
    // confirms before the seeks are trusted.
    const std::vector<uint8_t> ownClip = gamekit::TheoraMovie(textured);
    ASSERT_GT(ContinuedPages(ownClip), 0) << "the clip should have packets that span pages";
    const std::vector<uint8_t> otherClip =
        testsupport::ReadFileBytes(testsupport::SourceDir() / "tests/fixtures/theora_ffmpeg_1500ms.ogv");

    for (const std::vector<uint8_t>* bytes : {&ownClip, &otherClip}) {
        const int reference = platform::CreateImageMovie(*bytes);
        // Two handles on the same bytes: the reference is stepped forward frame by frame, while
        // the other is sent around in a mixed order.
        const int movie = platform::CreateImageMovie(*bytes);
        ASSERT_GT(reference, 0);
        ASSERT_GT(movie, 0);
        const int64_t frames = platform::GetImageMovieFrameCount(reference);
        const int64_t frameMs = platform::GetImageMovieFrameTime(reference) / 1000;
        // Seeking to the middle of a frame keeps ms rounding of the frame time off its edges: with
        // 40 ms frames, frame 3 is sought at 140.
        const auto middleOf = [&](int64_t frame) { return static_cast<int>(frame * frameMs + frameMs / 2); };
        std::vector<std::vector<uint8_t>> pixels;
        // Targets rise one frame at a time, so each seek on the reference is a short step forward
        // from the frame before.
        for (int64_t f = 0; f < frames; ++f) {
            platform::SeekImageMovie(reference, middleOf(f));
            pixels.push_back(platform::ReadImagePixels(reference));
        }
        // Differing first and last frames make the pixel comparisons below able to fail.
        ASSERT_NE(pixels.front(), pixels.back());
        for (int64_t target : {frames - 3, int64_t{3}, frames * 2 / 3, frames * 2 / 3 + 1, int64_t{17}, int64_t{16},
                               int64_t{15}, frames - 1, int64_t{0}, frames / 2, frames / 2 - 1, int64_t{1}}) {
            // Clamping keeps fixed targets valid for short clips: in a 15-frame clip 15, 16 and 17
            // all become frame 14.
            target = std::clamp<int64_t>(target, 0, frames - 1);
            platform::SeekImageMovie(movie, middleOf(target));
            EXPECT_EQ(platform::GetImageMovieShownFrame(movie), target);
            EXPECT_TRUE(platform::ReadImagePixels(movie) == pixels[static_cast<size_t>(target)])
                << "frame " << target << " of " << frames;
        }
        platform::ReleaseHandle(reference);
        platform::ReleaseHandle(movie);
    }
}

TEST_F(ImageMovie, ClipsOfOtherEncodersPlayWithTheirLength)
{
    // Made once by Debian's ffmpeg with libtheora (32x24, 10 fps, 15
    // frames); ffprobe gave it 1.5 s.
    const std::vector<uint8_t> bytes =
        testsupport::ReadFileBytes(testsupport::SourceDir() / "tests/fixtures/theora_ffmpeg_1500ms.ogv");
    const int image = platform::CreateImageMovie(bytes);
    ASSERT_GT(image, 0);
    const int64_t lengthMs =
        platform::GetImageMovieFrameCount(image) * platform::GetImageMovieFrameTime(image) / 1000;
    EXPECT_NEAR(lengthMs, 1500, 100);
    platform::PlayImageMovie(image, 1, 0);
    clock_.AdvanceMilliseconds(5000);
    platform::UpdateImageMovies();
    EXPECT_EQ(platform::GetImageMovieState(image), 0);
    // Played well past its end, the clip stops at its length on its last frame.
    EXPECT_EQ(platform::GetImageMoviePosition(image), lengthMs);
    EXPECT_EQ(platform::GetImageMovieShownFrame(image), platform::GetImageMovieFrameCount(image) - 1);
    platform::ReleaseHandle(image);
}

// ---- movie pictures ----------------------------------------------------------------

TEST_F(ImageMovie, ShownMoviePlaysAndAnswersItsValues)
{
    Show(1, "clip.ogv");
    Game_ScreenPicture& p = Picture(1);
    ASSERT_FALSE(p.erased);
    EXPECT_EQ(p.isMovie, 1);
    EXPECT_EQ(p.movieLoops, 0);
    // The picture reports the 2000 ms length as soon as it is shown, before any frame runs.
    EXPECT_EQ(p.GetValue(PV_MOVIE_LENGTH), 2000);
    Frame(30);
    // 30 frames are about 500 ms; the tolerance covers whole 16.667 ms steps.
    EXPECT_NEAR(p.GetValue(PV_MOVIE_POSITION), 500, 40);
    EXPECT_NEAR(FrameOfGrey(GreyOf(p.imageHandle)), 12, 1);

    // Effects: seek, half rate, pause.
    ASSERT_TRUE(ApplyMovieEffect(p, 19, 1000));
    EXPECT_EQ(platform::GetImageMovieShownFrame(p.imageHandle), 25);
    ASSERT_TRUE(ApplyMovieEffect(p, 18, 50));
    const int32_t before = p.GetValue(PV_MOVIE_POSITION);
    Frame(60);
    // At 50 percent, 60 frames (about 1000 ms) move the position about 500 ms.
    EXPECT_NEAR(p.GetValue(PV_MOVIE_POSITION) - before, 500, 20);
    ASSERT_TRUE(ApplyMovieEffect(p, 18, 0));
    const int32_t paused = p.GetValue(PV_MOVIE_POSITION);
    Frame(30);
    EXPECT_EQ(p.GetValue(PV_MOVIE_POSITION), paused);
    EXPECT_EQ(p.movieState, 0);

    // Volume 50 under a master volume of 100: 8750.
    ASSERT_TRUE(ApplyMovieEffect(p, 20, 50));
    EXPECT_EQ(p.movieVolume, 50);
    EXPECT_NEAR(platform::ImageMovieGain(p.imageHandle), std::pow(10.0, -0.625), 1e-9);
    // Effect 17 with the same value is refused.
    EXPECT_FALSE(ApplyMovieEffect(p, 17, 50));

    // Paused near the end: within 24 ms it answers the length.
    for (const auto& [at, answer] : std::vector<std::pair<int, int>>{{1980, 2000}, {1970, 1970}}) {
        ApplyMovieEffect(p, 19, at);
        Frame();
        EXPECT_EQ(p.GetValue(PV_MOVIE_POSITION), answer) << at;
    }
}

TEST_F(ImageMovie, OnlyTheLoopingClipStartsAgainAtItsEnd)
{
    Show(1, "clip.ogv");
    Show(2, "clip_loop.ogv");
    EXPECT_EQ(Picture(2).movieLoops, 1);
    // 2000 / 16 + 6 = 131 frames, about 2183 ms, past the 2000 ms end; the looping clip has
    // wrapped to about 183 ms.
    Frame(2000 / 16 + 6);
    EXPECT_EQ(Picture(1).movieState, 0);
    EXPECT_EQ(Picture(1).moviePositionMs, 2000);
    EXPECT_EQ(Picture(2).movieState, 1);
    EXPECT_LT(Picture(2).moviePositionMs, 200);
}

TEST_F(ImageMovie, ASavedMovieResumesWhereItWas)
{
    Show(1, "clip.ogv");
    ApplyMovieEffect(Picture(1), 19, 1000);
    ApplyMovieEffect(Picture(1), 18, 200);
    Frame();
    SaveBuffer b;
    // The first pass sizes the buffer, the second writes the same data into it; only the bytes up
    // to Position are kept.
    b.BeginMeasure();
    Pictures.WriteSave(b);
    b.BeginWrite();
    Pictures.WriteSave(b);
    std::vector<uint8_t> bytes(b.Data.begin(), b.Data.begin() + b.Position);
    // Clearing first makes ReadSave rebuild the picture rather than find the old one.
    Pictures.Clear(true);

    SaveBuffer r;
    r.LoadForRead(bytes);
    r.Version = 138;
    ASSERT_TRUE(Pictures.ReadSave(r, true));
    Game_ScreenPicture& p = Picture(1);
    // The read only marks the movie for restoring; the next frame opens it again and clears the
    // mark.
    EXPECT_EQ(p.movieRestorePending, 1);
    Frame();
    EXPECT_EQ(p.movieRestorePending, 0);
    EXPECT_EQ(p.movieState, 1);
    EXPECT_EQ(p.movieSpeed, 200);
    // One frame at 200 percent is about 33 ms: saved at 1000 + 33, then another 33 after the
    // restoring frame.
    EXPECT_NEAR(p.GetValue(PV_MOVIE_POSITION), 1033 + 33, 40);
}

TEST_F(ImageMovie, AReloadOfTheImagesPutsTheMovieBackWhereItWas)
{
    Show(1, "clip.ogv");
    ApplyMovieEffect(Picture(1), 19, 1000);
    Frame();
    const int32_t before = Picture(1).moviePositionMs;
    // The seek to 1000 plus one frame at normal speed gives about 1017.
    ASSERT_NEAR(before, 1017, 20);
    ReloadAllPictureImages(1);
    Frame();
    Game_ScreenPicture& p = Picture(1);
    EXPECT_EQ(p.movieRestorePending, 0);
    EXPECT_EQ(p.movieState, 1);
    EXPECT_NEAR(p.GetValue(PV_MOVIE_POSITION), before, 20);
    // About 1017 / 40 = 25: the shown frame matches the restored position, not just the number.
    EXPECT_NEAR(FrameOfGrey(GreyOf(p.imageHandle)), before / 40, 1);
}

TEST_F(ImageMovie, AReloadOfTheImagesKeepsTheMoviesSpeedAndPause)
{
    struct Case {
        int32_t speed;  // effect 18's value: 0 pauses
        int32_t state;
        int32_t movesIn30Frames;
    };
    // 30 frames are about 500 ms, so speed 200 moves about 1000 ms and a pause moves nothing.
    for (const Case c : {Case{200, 1, 1000}, Case{0, 0, 0}}) {
        Show(1, "clip.ogv");
        ApplyMovieEffect(Picture(1), 19, 500);
        ApplyMovieEffect(Picture(1), 18, c.speed);
        Frame();
        ReloadAllPictureImages(1);
        Frame();
        Game_ScreenPicture& p = Picture(1);
        EXPECT_EQ(p.movieSpeed, c.speed);
        EXPECT_EQ(p.movieState, c.state);
        // The picture's state and the platform movie's state must agree after the reload.
        EXPECT_EQ(platform::GetImageMovieState(p.imageHandle), c.state);
        const int32_t before = p.GetValue(PV_MOVIE_POSITION);
        Frame(30);
        EXPECT_NEAR(p.GetValue(PV_MOVIE_POSITION) - before, c.movesIn30Frames, 20) << c.speed;
        // Clearing between cases makes the next Show build a fresh picture.
        Pictures.Clear(true);
    }
}

TEST_F(ImageMovie, OtherMovieFormatsAreRefusedWithTheNoImageMessage)
{
    // 64 bytes of one repeated value carry no movie header at all; the Ogg clip is cut inside its
    // headers.
    gamekit::WriteFileBytes(Data() / "a.mp4", std::vector<uint8_t>(64, 7));
    gamekit::WriteFileBytes(Data() / "cut.ogv", std::vector<uint8_t>(clip_.begin(), clip_.begin() + 120));
    bool logged = false;
    for (const std::string name : {"a.mp4", "cut.ogv"}) {
        platform::ClearLog();
        Show(1, name);
        for (const std::string& line : platform::LogLines())
            logged = logged || line.find("a.mp4: unsupported movie format") != std::string::npos;
        EXPECT_TRUE(Picture(1).erased) << name;
        const std::string report = TakeReport();
        EXPECT_NE(report.find("File Read Error"), std::string::npos) << report;
        EXPECT_NE(report.find("Loaded Data/" + name + " but could not convert to image data."), std::string::npos)
            << report;
        Pictures.Clear(true);
    }
    EXPECT_TRUE(logged);
}

} // namespace
