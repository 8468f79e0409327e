/*
 * Encodes a short Ogg file with a Theora video stream and, when spec.tone is set, a Vorbis audio
 * stream, appending both page by page to one byte vector. Header pages go first in a fixed order.
 * Then, for each frame, its video packets and its slice of sine samples go to the two encoders,
 * and any full pages are drained. The last drains flush whatever remains. Drain is the only place
 * bytes reach the output, so its flush flag decides whether a partial page is cut now or held for
 * more packets.
 */
#include "tools/gamekit/movie_files.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

namespace gamekit {
namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr double TONE_HZ = 440.0;

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    // An Ogg page is its header bytes followed directly by its body bytes.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Pages that are full (or every page, when flushing) go out.
void Drain(std::vector<uint8_t>& out, ogg_stream_state& stream, bool flush)
{
    // ogg_stream_flush emits partial pages too, while ogg_stream_pageout emits only complete ones.
    // The loop ends when either returns 0.
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) Append(out, page);
}

} // namespace

std::vector<uint8_t> TheoraMovie(const MovieSpec& spec)
{
    std::vector<uint8_t> out;
    th_info info;
    th_info_init(&info);
    // Theora frame sizes are multiples of 16: a width of 50 becomes 64, while pic_width keeps the
    // visible 50.
    info.frame_width = static_cast<ogg_uint32_t>((spec.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((spec.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(spec.width);
    info.pic_height = static_cast<ogg_uint32_t>(spec.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(spec.fps);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // With no target bitrate, quality (0-63) drives the encoder.
    info.target_bitrate = 0;
    info.quality = 48;
    info.keyframe_granule_shift = 4;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    // If the encoder rejects the settings, the result is an empty vector.
    if (!encoder) return out;

    ogg_stream_state video;
    // The two serial numbers differ so both logical streams can share one Ogg file.
    ogg_stream_init(&video, 0x7A01);
    ogg_stream_state audio;
    ogg_stream_init(&audio, 0x7A02);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    const bool sound = spec.tone;
    if (sound) {
        vorbis_info_init(&vi);
        // Mono at SAMPLE_RATE, in variable-bitrate mode at quality 0.1.
        vorbis_encode_init_vbr(&vi, 1, SAMPLE_RATE, 0.1f);
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
    }

    // Each stream's first header alone on its first page, the Theora one
    // first; then the other headers.
    th_encode_flushheader(encoder, &comment, &packet);
    ogg_stream_packetin(&video, &packet);
    Drain(out, video, true);
    // All three Vorbis headers are made at once. The first goes out immediately; the other two
    // wait until every Theora header has been queued.
    ogg_packet vorbisHeaders[3];
    if (sound) {
        vorbis_analysis_headerout(&vd, &vc, &vorbisHeaders[0], &vorbisHeaders[1], &vorbisHeaders[2]);
        ogg_stream_packetin(&audio, &vorbisHeaders[0]);
        Drain(out, audio, true);
    }
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
    // flushheader returns 0 after the last header packet. These flushes then put the remaining
    // headers on their own pages, so no frame data shares a page with them.
    Drain(out, video, true);
    if (sound) {
        ogg_stream_packetin(&audio, &vorbisHeaders[1]);
        ogg_stream_packetin(&audio, &vorbisHeaders[2]);
        Drain(out, audio, true);
    }

    const int fw = (spec.width + 15) & ~15;
    const int fh = (spec.height + 15) & ~15;
    std::vector<uint8_t> luma(static_cast<size_t>(fw) * fh);
    // Chroma is 128 everywhere, meaning no colour. Both chroma planes point at this one buffer,
    // each half size for 4:2:0.
    std::vector<uint8_t> chroma(static_cast<size_t>(fw / 2) * (fh / 2), 128);
    // At 25 fps each frame gets 44100 / 25 = 1764 samples. The division rounds down.
    const int samplesPerFrame = SAMPLE_RATE / spec.fps;
    int64_t sample = 0;
    for (int k = 0; k < spec.frames; ++k) {
        // Frame k is grey 5k: studio-range luma of that grey.
        const int grey = std::min(255, 5 * k);
        // Frame 10 is grey 50, giving luma 16 + 50 * 219 / 255 = 58. From k = 51 the grey stays at
        // 255, which is luma 235.
        std::fill(luma.begin(), luma.end(), static_cast<uint8_t>(16 + grey * 219 / 255));
        if (spec.texture > 0) {
            // The state restarts at the same seed for every frame, so each frame gets the same
            // pattern over its own grey. Each sample gains (state >> 24) % texture, capped at 235.
            uint32_t state = 0x9E3779B9u;
            for (uint8_t& y : luma) {
                state = state * 1664525u + 1013904223u;
                y = static_cast<uint8_t>(std::min(235, y + static_cast<int>((state >> 24) % static_cast<uint32_t>(spec.texture))));
            }
        }
        th_ycbcr_buffer planes;
        // Each plane entry is width, height, stride, then data.
        planes[0] = {fw, fh, fw, luma.data()};
        planes[1] = {fw / 2, fh / 2, fw / 2, chroma.data()};
        planes[2] = {fw / 2, fh / 2, fw / 2, chroma.data()};
        // After the frame is submitted, its packets are pulled. For the final frame the second
        // packetout argument is true, which marks the end of the stream on the last packet.
        th_encode_ycbcr_in(encoder, planes);
        while (th_encode_packetout(encoder, k + 1 == spec.frames, &packet) > 0) ogg_stream_packetin(&video, &packet);
        Drain(out, video, false);

        if (sound) {
            // Gets room for one frame's worth of samples; the tone goes into channel 0, the only
            // channel.
            float** buffer = vorbis_analysis_buffer(&vd, samplesPerFrame);
            for (int i = 0; i < samplesPerFrame; ++i, ++sample)
                buffer[0][i] = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * TONE_HZ *
                                                                  static_cast<double>(sample) / SAMPLE_RATE));
            vorbis_analysis_wrote(&vd, samplesPerFrame);
            // Writing 0 samples after the final frame marks the end of input, so the blockout loop
            // below also emits the remaining blocks.
            if (k + 1 == spec.frames) vorbis_analysis_wrote(&vd, 0);
            // Each ready block is analysed, passed through bitrate management, and its finished
            // packets are queued on the audio stream.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &packet)) ogg_stream_packetin(&audio, &packet);
            }
            Drain(out, audio, false);
        }
    }
    // Flushes out the partial pages that pageout held back.
    Drain(out, video, true);
    if (sound) {
        Drain(out, audio, true);
        // Vorbis state is cleared in the reverse of its setup order.
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    th_comment_clear(&comment);
    th_encode_free(encoder);
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    return out;
}

} // namespace gamekit
