#include "platform/image_movie.h"

#include <theora/theoradec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/movie_sound.h"
#include "platform/ogg_page_feed.h"

namespace platform {
namespace {

// Movies larger than the renderer takes are refused like images.
constexpr int MAX_MOVIE_SIDE = 8192;

// One pass over the Theora stream of an Ogg file held in memory: headers
// first, then one packet per frame. A seek builds a fresh pass that reads
// its headers and then goes on from the page where a keyframe's packet
// starts.
class TheoraStream {
public:
    explicit TheoraStream(OggBytes bytes) : feed_(std::move(bytes))
    {
        th_info_init(&info_);
        th_comment_init(&comment_);
    }
    ~TheoraStream()
    {
        if (decoder_) th_decode_free(decoder_);
        if (setup_) th_setup_free(setup_);
        if (haveStream_) ogg_stream_clear(&stream_);
        th_comment_clear(&comment_);
        th_info_clear(&info_);
    }
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    // Reads the three headers; false when the bytes hold no Theora stream
    // or its headers are damaged or cut.
    bool Open()
    {
        // The stream's first page names it; later pages of other streams
        // (sound) are passed over.
        haveStream_ = feed_.FindStream(
            stream_, [this](ogg_packet& packet) { return th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0; });
        if (!haveStream_) return false;
        for (int headers = 1; headers < 3; ++headers) {
            ogg_packet packet;
            if (!feed_.NextPacket(stream_, packet) || th_decode_headerin(&info_, &comment_, &setup_, &packet) <= 0)
                return false;
        }
        if (info_.pic_width == 0 || info_.pic_height == 0 || info_.pic_width > MAX_MOVIE_SIDE ||
            info_.pic_height > MAX_MOVIE_SIDE || info_.fps_numerator == 0 || info_.fps_denominator == 0)
            return false;
        decoder_ = th_decode_alloc(&info_, setup_);
        return decoder_ != nullptr;
    }

    int Width() const { return static_cast<int>(info_.pic_width); }
    int Height() const { return static_cast<int>(info_.pic_height); }
    int64_t FrameTimeUs() const
    {
        return std::max<int64_t>(1, static_cast<int64_t>(1'000'000) * info_.fps_denominator / info_.fps_numerator);
    }
    uint32_t Serial() const { return static_cast<uint32_t>(stream_.serialno); }
    th_dec_ctx* Decoder() const { return decoder_; }
    int GranuleShift() const { return info_.keyframe_granule_shift; }

    // Goes on from the page at `offset`: a packet that page continues from
    // an earlier one is passed over.
    void ContinueAt(size_t offset)
    {
        ogg_stream_reset(&stream_);
        feed_.Restart(offset);
    }

    // Passes over the next frame's packet without decoding it; false at the
    // end of the stream.
    bool SkipNext()
    {
        ogg_packet packet;
        return feed_.NextPacket(stream_, packet);
    }

    // Decodes the next frame's packet; false at the end of the stream.
    bool DecodeNext()
    {
        ogg_packet packet;
        if (!feed_.NextPacket(stream_, packet)) return false;
        ogg_int64_t granule = 0;
        th_decode_packetin(decoder_, &packet, &granule);
        return true;
    }

    // The current frame as RGBA (BT.601, studio range).
    void Pixels(std::vector<uint8_t>& rgba) const
    {
        th_ycbcr_buffer planes;
        const int w = Width();
        const int h = Height();
        rgba.assign(static_cast<size_t>(w) * h * 4, 255);
        if (th_decode_ycbcr_out(decoder_, planes) != 0) return;
        const int xShift = info_.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int yShift = info_.pixel_fmt == TH_PF_420 ? 1 : 0;
        const int px = static_cast<int>(info_.pic_x);
        const int py = static_cast<int>(info_.pic_y);
        for (int y = 0; y < h; ++y) {
            const uint8_t* yRow = planes[0].data + static_cast<ptrdiff_t>(py + y) * planes[0].stride;
            const int cy = (py + y) >> yShift;
            const uint8_t* cbRow = planes[1].data + static_cast<ptrdiff_t>(cy) * planes[1].stride;
            const uint8_t* crRow = planes[2].data + static_cast<ptrdiff_t>(cy) * planes[2].stride;
            uint8_t* out = rgba.data() + static_cast<size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                const int cx = (px + x) >> xShift;
                const double l = 1.164 * (yRow[px + x] - 16);
                const double cb = cbRow[cx] - 128;
                const double cr = crRow[cx] - 128;
                out[4 * x + 0] = Clamp(l + 1.596 * cr);
                out[4 * x + 1] = Clamp(l - 0.392 * cb - 0.813 * cr);
                out[4 * x + 2] = Clamp(l + 2.017 * cb);
            }
        }
    }

private:
    static uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

    OggPageFeed feed_;
    ogg_stream_state stream_{};
    bool haveStream_ = false;
    th_info info_{};
    th_comment comment_{};
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
};

// A page of the Theora stream on which at least one frame's packet ends.
struct MoviePage {
    size_t offset = 0;
    int64_t firstFrame = 0; // the first frame a pass started at this page reads
    int64_t lastFrame = 0;  // the frame of the last packet that ends here
    int64_t keyframe = 0;   // the keyframe that frame is decoded from
};

// The Theora stream's pages that name a frame (Theora counts frames in its
// granule positions), in order. The frame count is one past the last frame
// any page names; the seek index keeps the pages whose frames rise, since a
// damaged page may claim anything. A pass started at a page reads first the
// packets that end on it, except one continued from an earlier page.
struct PageIndex {
    int64_t frameCount = 0;
    std::vector<MoviePage> pages;
};

PageIndex IndexPages(const std::vector<uint8_t>& bytes, const TheoraStream& stream)
{
    PageIndex index;
    ForEachOggPage(bytes, [&](size_t offset, ogg_page& page) {
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        if (static_cast<uint32_t>(ogg_page_serialno(&page)) != stream.Serial() || granule < 0) return;
        MoviePage entry;
        entry.offset = offset;
        entry.lastFrame = th_granule_frame(stream.Decoder(), granule);
        // The granule's high bits count keyframes the way its frames are
        // counted.
        const int shift = stream.GranuleShift();
        entry.keyframe = th_granule_frame(stream.Decoder(), (granule >> shift) << shift);
        index.frameCount = std::max<int64_t>(index.frameCount, entry.lastFrame + 1);
        const int64_t ended = ogg_page_packets(&page) - (ogg_page_continued(&page) ? 1 : 0);
        entry.firstFrame = entry.lastFrame - std::max<int64_t>(0, ended) + 1;
        if (entry.firstFrame < 0 || entry.keyframe > entry.lastFrame ||
            (!index.pages.empty() && entry.lastFrame <= index.pages.back().lastFrame))
            return;
        index.pages.push_back(entry);
    });
    return index;
}

struct Movie {
    OggBytes bytes;
    std::unique_ptr<TheoraStream> stream;
    std::vector<MoviePage> pages;
    int width = 0;
    int height = 0;
    int64_t frameCount = 0;
    int64_t frameUs = 1;
    int64_t decoded = -1;  // frames decoded by the stream so far, minus 1
    int64_t shown = -1;    // the frame the image shows
    bool playing = false;
    double speed = 1.0;
    int volume = 10000;
    int64_t anchorUs = 0;   // the position when the clock was last anchored
    int64_t anchorTick = 0; // the platform clock then
    std::vector<uint8_t> rgba;
    std::unique_ptr<MovieSound> sound;  // none when the file has no sound track

    // A damaged stream may claim any frame count or rate: no product
    // overflows.
    int64_t LengthUs() const { return frameCount > INT64_MAX / frameUs ? INT64_MAX : frameCount * frameUs; }

    int64_t PositionUs() const
    {
        if (!playing || speed <= 0.0) return anchorUs;
        const double run = static_cast<double>(GetMicrosecondTick() - anchorTick) * speed;
        return std::min<int64_t>(LengthUs(), anchorUs + static_cast<int64_t>(run));
    }

    void Anchor(int64_t positionUs)
    {
        anchorUs = std::clamp<int64_t>(positionUs, 0, LengthUs());
        anchorTick = GetMicrosecondTick();
    }

    // The sound track follows every change of the clock.
    void SetPlaying(bool on)
    {
        playing = on;
        if (!sound) return;
        if (on) sound->Play(speed);
        else sound->Pause();
    }

    void SeekTo(int64_t positionUs)
    {
        Anchor(positionUs);
        if (sound) sound->Seek(anchorUs);
    }

    // A playing movie that reached its end stops there.
    void Settle()
    {
        if (playing && PositionUs() >= LengthUs()) {
            Anchor(LengthUs());
            SetPlaying(false);
        }
    }

    bool Restart()
    {
        stream = std::make_unique<TheoraStream>(bytes);
        decoded = -1;
        return stream->Open();
    }

    // The keyframe `frame` can be decoded from, at or before it: that of the
    // last page ending at or before the frame (0 when none does).
    int64_t KeyframeFor(int64_t frame) const
    {
        auto after = std::upper_bound(pages.begin(), pages.end(), frame,
                                      [](int64_t f, const MoviePage& page) { return f < page.lastFrame; });
        return after == pages.begin() ? 0 : std::prev(after)->keyframe;
    }

    // A fresh pass whose next packet to decode is `keyframe`'s; it reads on
    // from the last page where a pass reaches that packet first.
    bool StartAt(int64_t keyframe)
    {
        const MoviePage* from = nullptr;
        for (const MoviePage& page : pages)
            if (page.firstFrame <= keyframe) from = &page;
        if (!Restart()) return false;
        if (!from || keyframe == 0) return true;
        stream->ContinueAt(from->offset);
        decoded = from->firstFrame - 1;
        while (decoded + 1 < keyframe && stream->SkipNext()) ++decoded;
        return decoded + 1 == keyframe;
    }

    // Shows frame `frame`, decoding forward, after a jump to its keyframe
    // when it lies behind or past that keyframe; a stream that ends early
    // keeps its last frame.
    void Show(int64_t frame, int image)
    {
        frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, frameCount - 1));
        if (frame == shown) return;
        const int64_t keyframe = KeyframeFor(frame);
        if ((frame < decoded || keyframe > decoded + 1) && !StartAt(keyframe) && !Restart()) return;
        while (decoded < frame && stream->DecodeNext()) ++decoded;
        stream->Pixels(rgba);
        WriteImagePixels(image, rgba.data(), width, height);
        shown = frame;
    }

    void ShowPosition(int image) { Show(PositionUs() / frameUs, image); }
};

std::map<int, Movie>& Movies()
{
    static std::map<int, Movie> movies;
    return movies;
}

Movie* Find(int image)
{
    auto it = Movies().find(image);
    return it == Movies().end() ? nullptr : &it->second;
}

} // namespace

bool IsOggTheora(const uint8_t* bytes, size_t count)
{
    // The first page's first packet: the header type 0x80 and "theora".
    if (count < 28 + 7 || std::memcmp(bytes, "OggS", 4) != 0) return false;
    const size_t segments = bytes[26];
    const size_t body = 27 + segments;
    return count >= body + 7 && bytes[body] == 0x80 && std::memcmp(bytes + body + 1, "theora", 6) == 0;
}

int CreateImageMovie(std::vector<uint8_t> bytes)
{
    if (!IsOggTheora(bytes.data(), bytes.size())) return -1;
    Movie movie;
    movie.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    if (!movie.Restart()) return -1;
    movie.width = movie.stream->Width();
    movie.height = movie.stream->Height();
    movie.frameUs = movie.stream->FrameTimeUs();
    PageIndex index = IndexPages(*movie.bytes, *movie.stream);
    movie.pages = std::move(index.pages);
    movie.frameCount = index.frameCount;
    // A movie without a frame is no movie.
    if (movie.frameCount <= 0 || !movie.stream->DecodeNext()) return -1;
    movie.decoded = 0;
    const int image = CreateEmptyImage(movie.width, movie.height, 0);
    if (image == -1) return -1;
    movie.stream->Pixels(movie.rgba);
    WriteImagePixels(image, movie.rgba.data(), movie.width, movie.height);
    movie.shown = 0;
    movie.Anchor(0);
    movie.sound = MovieSound::Open(movie.bytes);
    Movies()[image] = std::move(movie);
    return image;
}

int PlayImageMovie(int image, int, int)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Settle();
    if (!m->playing) {
        m->Anchor(m->anchorUs);
        m->SetPlaying(true);
    }
    return 0;
}

int PauseImageMovie(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Anchor(m->PositionUs());
    m->SetPlaying(false);
    return 0;
}

int SeekImageMovie(int image, int milliseconds)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->SeekTo(static_cast<int64_t>(milliseconds) * 1000);
    m->ShowPosition(image);
    return 0;
}

int SetImageMovieSpeed(int image, double speed)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Anchor(m->PositionUs());
    m->speed = std::isfinite(speed) ? speed : 1.0;
    if (m->sound) m->sound->SetSpeed(m->speed);
    return 0;
}

int SetImageMovieVolume(int image, int volume)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->volume = std::clamp(volume, 0, 10000);
    if (m->sound) m->sound->SetGain(ImageMovieGain(image));
    return 0;
}

double ImageMovieGain(int image)
{
    const Movie* m = Find(image);
    if (!m || m->volume <= 0) return 0.0;
    return std::pow(10.0, (m->volume - 10000) / 2000.0);
}

int GetImageMoviePosition(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Settle();
    return static_cast<int>(std::min<int64_t>(m->PositionUs() / 1000, INT32_MAX));
}

int GetImageMovieState(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Settle();
    return m->playing ? 1 : 0;
}

int64_t GetImageMovieFrameTime(int image)
{
    const Movie* m = Find(image);
    return m ? m->frameUs : -1;
}

int64_t GetImageMovieFrameCount(int image)
{
    const Movie* m = Find(image);
    return m ? m->frameCount : -1;
}

int64_t GetImageMovieShownFrame(int image)
{
    const Movie* m = Find(image);
    return m ? m->shown : -1;
}

void UpdateImageMovies()
{
    for (auto& [image, movie] : Movies()) {
        movie.Settle();
        movie.ShowPosition(image);
        if (movie.playing && movie.sound) movie.sound->Follow(movie.PositionUs());
    }
}

void ReleaseImageMovie(int image) { Movies().erase(image); }

void ReleaseAllImageMovies() { Movies().clear(); }

int CountImageMovies() { return static_cast<int>(Movies().size()); }

} // namespace platform
