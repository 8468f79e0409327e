/*
 * Builds sound files in memory: 16-bit PCM WAVE from int16 or float samples, Ogg Vorbis through
 * libvorbis with optional loop tags in the comment header, and sine frames to feed either. Float
 * WAVE input is rounded in WriteWave16 and laid out by WriteWave16Samples through ByteWriter. The
 * Ogg path keeps its libvorbis and libogg states local to one call and appends each finished page
 * to the output vector.
 */
#include "tools/gamekit/audio_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <vorbis/vorbisenc.h>

#include "tools/gamekit/byte_writer.h"

namespace gamekit {
namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> WriteWave16Samples(const std::vector<int16_t>& interleaved, int sampleRate, int channels)
{
    const int64_t dataBytes = static_cast<int64_t>(interleaved.size()) * 2;
    ByteWriter w;
    // The RIFF size counts everything after itself: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk header, hence 36 plus the samples; 1,000 stereo frames give 4,000 data bytes and
    // a RIFF size of 4,036.
    w.Raw("RIFF").I32(36 + dataBytes).Raw("WAVE");
    // PCM format 1, with byte rate sampleRate times channels times 2, so 44,100 Hz stereo gives
    // 176,400; the block align on the next line is one frame, 4 bytes for stereo.
    w.Raw("fmt ").I32(16).I16(1).I16(channels).I32(sampleRate).I32(int64_t{sampleRate} * channels * 2);
    w.I16(channels * 2).I16(16);
    w.Raw("data").I32(dataBytes);
    for (int16_t s : interleaved) w.I16(s);
    return w.bytes;
}

std::vector<uint8_t> WriteWave16(const std::vector<float>& interleaved, int sampleRate, int channels)
{
    std::vector<int16_t> samples(interleaved.size());
    std::transform(interleaved.begin(), interleaved.end(), samples.begin(), [](float v) {
        // Clamping first keeps the product inside int16; 0.5 gives 16,383.5, which rounds to
        // 16,384, and -1 maps to -32,767, so -32,768 is never produced.
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    });
    return WriteWave16Samples(samples, sampleRate, channels);
}

std::vector<uint8_t> WriteOggVorbis(const std::vector<float>& interleaved, int sampleRate, int channels,
                                    const std::optional<OggLoopTags>& loop, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // When libvorbis rejects the channel count, rate or quality, the result is an empty vector.
    if (vorbis_encode_init_vbr(&vi, channels, sampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "zorv gamekit");
    if (loop) {
        vorbis_comment_add_tag(&vc, "LOOPSTART", std::to_string(loop->loopStart).c_str());
        vorbis_comment_add_tag(&vc, "LOOPLENGTH", std::to_string(loop->loopLength).c_str());
    }
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5A6F7276);
    ogg_packet header, comments, codebooks;
    // The three header packets are flushed onto their own pages before any audio, so audio starts
    // on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    // Samples short of a whole trailing frame are dropped; channels must be nonzero.
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    constexpr int64_t BLOCK = 4096;
    bool ended = false;
    // Feeds at most 4,096 frames per pass, de-interleaving into per-channel buffers; 10,000 frames
    // go in as 4,096, 4,096 and 1,808, then a pass writing zero frames marks end of stream and
    // ends the loop.
    for (int64_t at = 0; !ended;) {
        const int64_t n = std::min(BLOCK, frames - at);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[static_cast<size_t>((at + i) * channels + c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
            ended = true;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) AppendPage(out, page);
            }
        }
    }
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> SineFrames(double hz, double amplitude, int64_t frames, int sampleRate, int channels)
{
    std::vector<float> out(static_cast<size_t>(frames * channels));
    // Phase advances by 2 pi times hz over sampleRate per frame, starting at zero, so the first
    // frame is always 0.
    const double step = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i * channels + c)] = v;
    }
    return out;
}

} // namespace gamekit
