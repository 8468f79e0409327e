#include "platform/vorbis_track_decoder.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ogg_page_feed.h"

namespace platform {
namespace {

// Rates and channel counts outside these are not sound we can play.
constexpr long MAX_RATE = 384000;
constexpr int MAX_CHANNELS = 255;

// Where a page of the track starts, and the sample its last packet ends at.
struct PageMark {
    size_t offset;
    int64_t granule;
};

class VorbisTrackDecoder final : public SoundDecoder {
public:
    explicit VorbisTrackDecoder(SoundBytes bytes) : bytes_(std::move(bytes)), feed_(bytes_)
    {
        vorbis_info_init(&vorbis_);
        vorbis_comment_init(&comment_);
    }
    ~VorbisTrackDecoder() override
    {
        if (synthesis_) {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        if (haveStream_) ogg_stream_clear(&stream_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&vorbis_);
    }
    VorbisTrackDecoder(const VorbisTrackDecoder&) = delete;
    VorbisTrackDecoder& operator=(const VorbisTrackDecoder&) = delete;

    bool Open()
    {
        if (!ReadHeaders()) return false;
        if (vorbis_.rate <= 0 || vorbis_.rate > MAX_RATE || vorbis_.channels < 1 || vorbis_.channels > MAX_CHANNELS)
            return false;
        if (vorbis_synthesis_init(&dsp_, &vorbis_) != 0) return false;
        vorbis_block_init(&dsp_, &block_);
        synthesis_ = true;
        info_ = {SoundFormat::OggVorbis, static_cast<int>(vorbis_.rate), vorbis_.channels, IndexPages()};
        return Seek(0);
    }

    int64_t Read(float* out, int64_t frames) override
    {
        int64_t got = 0;
        while (got < frames) {
            float** pcm = nullptr;
            const int n = vorbis_synthesis_pcmout(&dsp_, &pcm);
            if (n <= 0) {
                if (!DecodePacket()) break;
                continue;
            }
            // Frames before the first known position, or before the sought
            // one, are passed over.
            const int64_t start = end_ - n;
            if (!known_ || start < target_) {
                const int64_t skip = known_ ? std::min<int64_t>(n, target_ - start) : n;
                vorbis_synthesis_read(&dsp_, static_cast<int>(skip));
                continue;
            }
            const int take = static_cast<int>(std::min<int64_t>(n, frames - got));
            // Vorbis orders three or more channels left, centre, right.
            const int right = vorbis_.channels >= 3 ? 2 : vorbis_.channels - 1;
            for (int i = 0; i < take; ++i) {
                out[2 * (got + i)] = pcm[0][i];
                out[2 * (got + i) + 1] = pcm[right][i];
            }
            vorbis_synthesis_read(&dsp_, take);
            got += take;
        }
        return got;
    }

    // From a page well before the frame: the packet that ends on the page
    // before it tells the position, and decoding runs forward from there.
    bool Seek(int64_t frame) override
    {
        target_ = std::max<int64_t>(0, frame);
        const auto after = std::upper_bound(marks_.begin(), marks_.end(), target_,
                                            [](int64_t f, const PageMark& m) { return f < m.granule; });
        const auto marksBefore = after - marks_.begin();
        ogg_stream_reset(&stream_);
        vorbis_synthesis_restart(&dsp_);
        if (marksBefore >= 2) {
            // The first packet of a page may continue one that began
            // before it and is lost; one page earlier still ends in time.
            feed_.Restart(marks_[static_cast<size_t>(marksBefore - 2)].offset);
            known_ = false;
        } else {
            // From the stream's start: its header packets decode to nothing.
            feed_.Restart(0);
            known_ = true;
        }
        end_ = 0;
        return true;
    }

private:
    // The first stream whose first packet is a Vorbis identification
    // header, and its comment and set-up headers.
    bool ReadHeaders()
    {
        haveStream_ = feed_.FindStream(stream_, [this](ogg_packet& packet) {
            return vorbis_synthesis_idheader(&packet) == 1 &&
                   vorbis_synthesis_headerin(&vorbis_, &comment_, &packet) == 0;
        });
        if (!haveStream_) return false;
        for (int headers = 1; headers < 3; ++headers) {
            ogg_packet packet;
            if (!feed_.NextPacket(stream_, packet) || vorbis_synthesis_headerin(&vorbis_, &comment_, &packet) != 0)
                return false;
        }
        return true;
    }

    // Notes where the track's pages start and end; gives the track's
    // length (its last page's granule position).
    int64_t IndexPages()
    {
        int64_t length = 0;
        ForEachOggPage(*bytes_, [&](size_t offset, ogg_page& page) {
            const int64_t granule = ogg_page_granulepos(&page);
            // Only rising positions, so a damaged page cannot unsort the index.
            if (ogg_page_serialno(&page) != stream_.serialno || granule <= length) return;
            marks_.push_back({offset, granule});
            length = granule;
        });
        return length;
    }

    // Decodes the track's next packet; false at the end of the bytes.
    bool DecodePacket()
    {
        ogg_packet packet;
        if (!feed_.NextPacket(stream_, packet)) return false;
        const int before = vorbis_synthesis_pcmout(&dsp_, nullptr);
        // Header and damaged packets give no sound.
        if (vorbis_synthesis(&block_, &packet) != 0 || vorbis_synthesis_blockin(&dsp_, &block_) != 0) return true;
        // A packet that ends a page names the sample its frames end at.
        if (packet.granulepos >= 0) {
            end_ = packet.granulepos;
            known_ = true;
        } else {
            // A damaged page may have named any position: no sum overflows.
            const int64_t added = vorbis_synthesis_pcmout(&dsp_, nullptr) - before;
            end_ = end_ > INT64_MAX - std::max<int64_t>(added, 0) ? INT64_MAX : end_ + added;
        }
        return true;
    }

    SoundBytes bytes_;
    OggPageFeed feed_;
    ogg_stream_state stream_{};
    bool haveStream_ = false;
    vorbis_info vorbis_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    bool synthesis_ = false;
    std::vector<PageMark> marks_;
    // The sample at which the decoded frames end, once a page tells it.
    int64_t end_ = 0;
    bool known_ = true;
    int64_t target_ = 0;
};

} // namespace

std::unique_ptr<SoundDecoder> OpenVorbisTrackDecoder(const SoundBytes& bytes)
{
    if (!bytes) return nullptr;
    auto decoder = std::make_unique<VorbisTrackDecoder>(bytes);
    if (!decoder->Open()) return nullptr;
    return decoder;
}

} // namespace platform
