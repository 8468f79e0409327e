// MP4, MPEG and AVI movies made by ffmpeg at test time (frame k the colour
// (red, 5k, blue), a tone of its own per format), decoded by the platform
// and shown as pictures; damaged and hostile files are refused with the
// no-image message.
#include "platform/image_movie.h"

#include "picture/picture_movie.h"
#include "picture/picture_range.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/movie_track_decoder.h"
#include "platform/movie_video.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/tone_level.h"
#include "tools/gamekit/ffmpeg_movies.h"
#include "tools/gamekit/movie_files.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t NEUTRAL = 0x646464;

const gamekit::MovieKind KINDS[] = {gamekit::MovieKind::Mp4, gamekit::MovieKind::Mpg, gamekit::MovieKind::Avi};

struct Format {
    gamekit::FfmpegMovieSpec spec;
    std::string name;  // the extension without its dot
    int red;
    int blue;
    double toneHz;
};

std::vector<Format> Formats()
{
    std::vector<Format> formats;
    for (gamekit::MovieKind kind : KINDS) {
        const gamekit::FfmpegMovieSpec spec = gamekit::FixtureMovieSpec(kind);
        formats.push_back({spec, gamekit::MovieExtension(kind) + 1, spec.red, spec.blue, spec.toneHz});
    }
    return formats;
}

const std::vector<Format> FORMATS = Formats();

std::vector<uint8_t> Clip(const Format& f) { return gamekit::FfmpegMovie(f.spec); }

// The colour of an image's top-left pixel.
std::array<int, 3> ColourOf(int image)
{
    const std::vector<uint8_t> rgba = platform::ReadImagePixels(image);
    if (rgba.size() < 4) return {-1, -1, -1};
    return {rgba[0], rgba[1], rgba[2]};
}

class MovieFormats : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        UsePlainScreen();
        SystemState.bgmMasterVolume = 100;
        platform::ClearLog();
    }
    void TearDown() override
    {
        platform::ReleaseAllImageMovies();
        PictureTest::TearDown();
    }

    static Game_ScreenPicture& Show(const std::string& name)
    {
        ShowPictureRange(1, 1, name, 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
        for (Game_ScreenPicture& p : Pictures.pictures)
            if (p.id == 1) return p;
        static Game_ScreenPicture none;
        ADD_FAILURE() << "no picture 1";
        return none;
    }

    // The no-image message was shown for the name.
    bool NoImageReported(const std::string& name)
    {
        const std::string report = TakeReport();
        return report.find("Loaded Data/" + name + " but could not convert to image data.") != std::string::npos;
    }
};

TEST_F(MovieFormats, EachFormatShowsItsFramesExactlyAfterEverySeek)
{
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const auto bytes = Clip(f);
        ASSERT_FALSE(bytes.empty()) << "ffmpeg made no " << f.name;
        const int image = platform::CreateImageMovie(bytes);
        ASSERT_GT(image, 0);
        int w = 0;
        int h = 0;
        platform::GetImageSize(image, &w, &h);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        EXPECT_EQ(platform::GetImageMovieFrameCount(image), 50);
        EXPECT_EQ(platform::GetImageMovieFrameTime(image), 40'000);
        // Forward within a keyframe interval, across keyframes, back, and
        // onto B-frames on either side of a keyframe.
        for (int frame : {0, 3, 4, 17, 25, 49, 10, 9, 11, 30, 1, 48, 20, 19}) {
            platform::SeekImageMovie(image, frame * 40 + 20);
            EXPECT_EQ(platform::GetImageMovieShownFrame(image), frame);
            const auto colour = ColourOf(image);
            EXPECT_NEAR(colour[0], f.red, 4) << frame;
            EXPECT_NEAR(colour[1], 5 * frame, 4) << frame;
            EXPECT_NEAR(colour[2], f.blue, 4) << frame;
        }
        platform::ReleaseHandle(image);
    }
}

TEST_F(MovieFormats, EachFormatsTrackDecodesItsToneAndSeeks)
{
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        auto decoder =
            platform::OpenMovieTrackDecoder(std::make_shared<const std::vector<uint8_t>>(Clip(f)));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->Info().sampleRate, 44100);
        // An MPEG program stream's length is the libraries' estimate.
        const int64_t length = decoder->Info().frames;
        EXPECT_NEAR(static_cast<double>(length), 88200, 88200 * 0.12);
        std::vector<float> block(2 * 22050);
        ASSERT_EQ(decoder->Read(block.data(), 22050), 22050);
        std::vector<float> left(22050);
        for (size_t i = 0; i < left.size(); ++i) left[i] = block[2 * i];
        EXPECT_NEAR(testsupport::ToneLevel(left, 4410, 13230, f.toneHz, 44100), 0.25, 0.02);
        // At 1.5 s the tone goes on to the track's end.
        ASSERT_TRUE(decoder->Seek(66150));
        ASSERT_EQ(decoder->Read(block.data(), 4410), 4410);
        for (size_t i = 0; i < 4410; ++i) left[i] = block[2 * i];
        EXPECT_NEAR(testsupport::ToneLevel(left, 0, 4410, f.toneHz, 44100), 0.25, 0.02);
        int64_t after = 4410;
        for (int64_t n; (n = decoder->Read(block.data(), 22050)) > 0;) after += n;
        EXPECT_NEAR(static_cast<double>(after), static_cast<double>(length - 66150), 2048);
    }
}

// Damage anywhere: the show either reports the no-image message or gives a
// movie that plays to its end (an MPEG stream starts again at its next
// intact header); nothing crashes. A file cut inside its first header, or
// with no byte intact, always gives the message.
TEST_F(MovieFormats, DamagedFilesShowTheNoImageMessageOrPlay)
{
    struct Damage {
        const char* name;
        bool header;  // reaches the container's headers: no image
        std::vector<uint8_t> (*apply)(std::vector<uint8_t>);
    };
    const Damage damages[] = {
        {"cut-32", true, [](std::vector<uint8_t> b) { b.resize(32); return b; }},
        {"cut-200", false, [](std::vector<uint8_t> b) { b.resize(200); return b; }},
        {"all-flipped", true,
         [](std::vector<uint8_t> b) {
             for (uint8_t& byte : b) byte = static_cast<uint8_t>(~byte);
             return b;
         }},
        {"cut-half", false, [](std::vector<uint8_t> b) { b.resize(b.size() / 2); return b; }},
        {"header-flipped", false,
         [](std::vector<uint8_t> b) {
             for (size_t i = 0; i < 16 && i < b.size(); ++i) b[i] ^= 0xA5;
             return b;
         }},
        {"middle-flipped", false,
         [](std::vector<uint8_t> b) {
             for (size_t i = b.size() / 3; i < b.size() / 3 + 512 && i < b.size(); ++i) b[i] ^= 0x5A;
             return b;
         }},
        {"every-97th-flipped", false,
         [](std::vector<uint8_t> b) {
             for (size_t i = 300; i < b.size(); i += 97) b[i] = static_cast<uint8_t>(~b[i]);
             return b;
         }},
    };
    platform::FakeClock clock;
    for (const Format& f : FORMATS) {
        for (const Damage& d : damages) {
            const std::string name = std::string(d.name) + "." + f.name;
            SCOPED_TRACE(name);
            gamekit::WriteFileBytes(Data() / name, d.apply(Clip(f)));
            Game_ScreenPicture& p = Show(name);
            const bool reported = NoImageReported(name);
            EXPECT_TRUE(reported || !d.header);
            if (reported) {
                EXPECT_TRUE(p.erased);
            } else {
                ASSERT_FALSE(p.erased);
                for (int i = 0; i < 150; ++i) {
                    clock.AdvanceMicroseconds(16'667);
                    UpdatePictures();
                    platform::UpdateImageMovies();
                }
                EXPECT_EQ(platform::GetImageMovieState(p.imageHandle), 0);
                ApplyMovieEffect(p, 19, 700);
                EXPECT_GE(platform::GetImageMovieShownFrame(p.imageHandle), 0);
            }
            Pictures.Clear(true);
        }
    }
}

// ---- hostile claims ------------------------------------------------------------

// Rewrites the Ogg page at `offset` with `edit` applied to it, and its
// checksum set again.
std::vector<uint8_t> EditOggPage(std::vector<uint8_t> bytes, bool last, const std::function<void(ogg_page&)>& edit)
{
    size_t offset = 0;
    size_t chosen = 0;
    size_t chosenSize = 0;
    while (offset + 27 < bytes.size()) {
        const size_t segments = bytes[offset + 26];
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += bytes[offset + 27 + i];
        if (offset + size > bytes.size()) break;
        if (!last && chosenSize == 0) {
            chosen = offset;
            chosenSize = size;
        }
        if (last) {
            chosen = offset;
            chosenSize = size;
        }
        offset += size;
    }
    ogg_page page;
    page.header = bytes.data() + chosen;
    page.header_len = static_cast<long>(27 + bytes[chosen + 26]);
    page.body = page.header + page.header_len;
    page.body_len = static_cast<long>(chosenSize) - page.header_len;
    edit(page);
    ogg_page_checksum_set(&page);
    return bytes;
}

// An Ogg Theora clip whose header claims frames of 16384 x 16384.
std::vector<uint8_t> HugeFrameClaim()
{
    return EditOggPage(gamekit::TheoraMovie({}), false, [](ogg_page& page) {
        uint8_t* h = page.body;
        h[10] = 0x04;  // 1024 macroblocks across and down
        h[11] = 0x00;
        h[12] = 0x04;
        h[13] = 0x00;
        h[14] = 0x00;  // a picture of 16384 x 16384
        h[15] = 0x40;
        h[16] = 0x00;
        h[17] = 0x00;
        h[18] = 0x40;
        h[19] = 0x00;
    });
}

// An Ogg Theora clip whose last page claims to end at frame 2^40.
std::vector<uint8_t> EndlessOggClaim()
{
    return EditOggPage(gamekit::TheoraMovie({.tone = false}), true, [](ogg_page& page) {
        const uint64_t granule = uint64_t{1} << 46;  // keyframe part: the high bits
        for (int i = 0; i < 8; ++i) page.header[6 + i] = static_cast<uint8_t>(granule >> (8 * i));
    });
}

// An MP4 whose movie header claims 2^32 - 1 milliseconds.
std::vector<uint8_t> EndlessMp4Claim()
{
    std::vector<uint8_t> bytes = Clip(FORMATS[0]);
    const char tag[] = "mvhd";
    auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    if (at == bytes.end()) return {};
    const size_t box = static_cast<size_t>(at - bytes.begin()) + 4;
    // Version 0: flags, creation, modification, time scale, duration.
    const uint8_t timescale[] = {0, 0, 0x03, 0xE8};
    std::copy(std::begin(timescale), std::end(timescale), bytes.begin() + static_cast<long>(box + 12));
    std::fill_n(bytes.begin() + static_cast<long>(box + 16), 4, 0xFF);
    return bytes;
}

TEST_F(MovieFormats, HugeFramesAndEndlessLengthsAreRefusedWithTheNoImageMessage)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {"huge.ogv", HugeFrameClaim(), "frame size 16384x16384"},
        {"endless.ogv", EndlessOggClaim(), "hours"},
        {"endless.mp4", EndlessMp4Claim(), "hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        gamekit::WriteFileBytes(Data() / c.name, c.bytes);
        platform::ClearLog();
        Game_ScreenPicture& p = Show(c.name);
        EXPECT_TRUE(p.erased);
        EXPECT_TRUE(NoImageReported(c.name));
        bool said = false;
        for (const std::string& line : platform::LogLines())
            said = said || (line.find(c.name) != std::string::npos && line.find(c.why) != std::string::npos);
        EXPECT_TRUE(said) << c.why;
        Pictures.Clear(true);
    }
}

// The refusal comes before any frame is allocated: opening the claim costs
// no more memory than opening the undamaged clip.
TEST(MovieClaims, AHugeFrameClaimAllocatesNoFrame)
{
    const auto open = [](std::vector<uint8_t> bytes) {
        return testsupport::RunInChild([&bytes] {
            std::string why;
            auto video = platform::MovieVideo::Open(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), why);
            return video ? 1 : 0;
        });
    };
    const testsupport::ChildRun normal = open(gamekit::TheoraMovie({}));
    const testsupport::ChildRun huge = open(HugeFrameClaim());
    ASSERT_EQ(normal.status, 1);
    EXPECT_EQ(huge.status, 0);
    EXPECT_LT(huge.peakRssKb, normal.peakRssKb + 16 * 1024);
}

} // namespace
