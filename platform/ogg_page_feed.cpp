/*
 * Hands an in-memory Ogg file to libogg's sync layer in blocks of at most FEED_BYTES and pulls out
 * whole pages, packets of one stream, or the stream a caller accepts. fed_ counts the bytes
 * already handed over, so Restart only resets the sync layer and moves that count. ForEachOggPage
 * keeps its own sync state.
 */
#include "platform/ogg_page_feed.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr size_t FEED_BYTES = 4096;

// Hands the sync layer the next block; false when nothing is left.
bool Feed(ogg_sync_state& sync, const std::vector<uint8_t>& bytes, size_t& fed)
{
    // A 10,000-byte file goes in as blocks of 4096, 4096 and 1808 bytes.
    if (fed >= bytes.size()) return false;
    const size_t n = std::min(FEED_BYTES, bytes.size() - fed);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
    if (!buffer) return false;
    std::memcpy(buffer, bytes.data() + fed, n);
    ogg_sync_wrote(&sync, static_cast<long>(n));
    fed += n;
    return true;
}

} // namespace

OggPageFeed::OggPageFeed(OggBytes bytes) : bytes_(std::move(bytes)) { ogg_sync_init(&sync_); }

OggPageFeed::~OggPageFeed() { ogg_sync_clear(&sync_); }

bool OggPageFeed::NextPage(ogg_page& page)
{
    for (;;) {
        // 1 is a page, and 0 asks for more bytes, which one more block supplies.
        const int got = ogg_sync_pageout(&sync_, &page);
        if (got == 1) return true;
        if (got < 0) continue;  // skipped bytes up to the next page
        if (!Feed(sync_, *bytes_, fed_)) return false;
    }
}

bool OggPageFeed::NextPacket(ogg_stream_state& stream, ogg_packet& packet)
{
    for (;;) {
        const int got = ogg_stream_packetout(&stream, &packet);
        if (got == 1) return true;
        if (got < 0) continue;  // a gap: take the next packet
        ogg_page page;
        if (!NextPage(page)) return false;
        // Pages with another serial number are dropped.
        if (ogg_page_serialno(&page) == stream.serialno) ogg_stream_pagein(&stream, &page);
    }
}

bool OggPageFeed::FindStream(ogg_stream_state& stream, const std::function<bool(ogg_packet&)>& accept)
{
    ogg_page page;
    // Every stream's first page comes before any other page.
    while (NextPage(page) && ogg_page_bos(&page)) {
        ogg_stream_state test;
        ogg_stream_init(&test, ogg_page_serialno(&page));
        ogg_stream_pagein(&test, &page);
        ogg_packet packet;
        if (ogg_stream_packetout(&test, &packet) == 1 && accept(packet)) {
            // The struct copy hands test's buffers to the caller's stream, so test is cleared only
            // when it is refused.
            stream = test;
            return true;
        }
        ogg_stream_clear(&test);
    }
    return false;
}

void OggPageFeed::Restart(size_t offset)
{
    ogg_sync_reset(&sync_);
    fed_ = offset;
}

void ForEachOggPage(const std::vector<uint8_t>& bytes, const std::function<void(size_t offset, ogg_page& page)>& visit)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t fed = 0;
    size_t at = 0;
    for (;;) {
        ogg_page page;
        // n > 0 is the length of a page starting here, n < 0 counts skipped bytes, and 0 asks for
        // input; a 10-byte skip followed by a 4500-byte page visits offset 10 and leaves at at
        // 4510.
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n > 0) visit(at, page);
        if (n != 0) {
            at += static_cast<size_t>(n > 0 ? n : -n);
            continue;
        }
        if (!Feed(sync, bytes, fed)) break;
    }
    ogg_sync_clear(&sync);
}

} // namespace platform
