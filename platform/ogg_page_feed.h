#pragma once
// The pages and packets of an Ogg file held in memory, for the movie
// decoders (Theora pictures, the Vorbis sound track). Bytes go to libogg's
// sync layer a block at a time, so damaged bytes are passed over up to the
// next page whose checksum holds.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using OggBytes = std::shared_ptr<const std::vector<uint8_t>>;

class OggPageFeed {
public:
    explicit OggPageFeed(OggBytes bytes);
    ~OggPageFeed();
    OggPageFeed(const OggPageFeed&) = delete;
    OggPageFeed& operator=(const OggPageFeed&) = delete;

    // The next whole page; false at the end of the bytes.
    bool NextPage(ogg_page& page);
    // The next packet of `stream`, which takes the pages of its serial
    // number as they come (a gap is passed over); false at the end.
    bool NextPacket(ogg_stream_state& stream, ogg_packet& packet);
    // Of the streams whose first pages open the file, the first whose first
    // packet `accept` takes; `stream` then holds it (the caller clears it).
    // False when none does.
    bool FindStream(ogg_stream_state& stream, const std::function<bool(ogg_packet&)>& accept);
    // Reads on from `offset`, the start of a page.
    void Restart(size_t offset);

private:
    OggBytes bytes_;
    size_t fed_ = 0;
    ogg_sync_state sync_{};
};

// Every whole page of the bytes in order, with the offset it starts at.
void ForEachOggPage(const std::vector<uint8_t>& bytes, const std::function<void(size_t offset, ogg_page& page)>& visit);

} // namespace platform
