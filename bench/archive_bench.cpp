// Decoding speed of archive entries against zlib's inflate on the same
// bytes: 50 MiB of text-like and of binary data, each as the stored stream
// of an LZ, a Huffman and an LZ+Huffman entry, with each codec's stored
// size beside its speed.
#include "bench/bench_timing.h"
#include "files/archive/archive_huffman.h"
#include "files/archive/archive_lz.h"
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"
#include "tools/gamekit/archive_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <zlib.h>

namespace {

constexpr size_t SIZE = 50u << 20;

std::vector<uint8_t> TextLike()
{
    static const char* words[] = {"the ", "hero ", "walks ", "into ", "a ", "dark ", "cave ", "and ", "finds ",
                                  "gold.\n", "Map001 ", "event ", "switch ", "variable ", "= ", "42; ", "\\C[2]",
                                  "message ", "window ", "picture ", "sound ", "\r\n", "Common ", "call "};
    std::mt19937 rng(1);
    std::vector<uint8_t> out;
    out.reserve(SIZE + 16);
    while (out.size() < SIZE) {
        const char* w = words[rng() % 24];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if (rng() % 8 == 0) out.push_back(static_cast<uint8_t>('0' + rng() % 10));
    }
    out.resize(SIZE);
    return out;
}

// Binary data of the kind games hold: small values, repeated records,
// some noise.
std::vector<uint8_t> BinaryLike()
{
    std::mt19937 rng(2);
    std::vector<uint8_t> out;
    out.reserve(SIZE);
    std::vector<uint8_t> record(64);
    while (out.size() < SIZE) {
        for (auto& b : record) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 16);
        int repeats = 1 + static_cast<int>(rng() % 4);
        for (int r = 0; r < repeats; ++r) {
            out.insert(out.end(), record.begin(), record.end());
            record[rng() % 64] = static_cast<uint8_t>(rng());
        }
    }
    out.resize(SIZE);
    return out;
}

struct Prepared {
    std::vector<uint8_t> data;
    std::vector<uint8_t> lz;        // an LZ entry's stored stream
    std::vector<uint8_t> huffman;   // a Huffman entry's stored stream
    std::vector<uint8_t> lzHuffman; // an LZ+Huffman entry's stored stream
    std::vector<uint8_t> archive;   // the LZ+Huffman entry in an archive
    std::vector<uint8_t> deflated;  // zlib level 6
};

const Prepared& Prepare(int kind)
{
    static std::map<int, Prepared> cache;
    auto it = cache.find(kind);
    if (it != cache.end()) return it->second;
    Prepared p;
    p.data = kind == 0 ? TextLike() : BinaryLike();
    p.lz = gamekit::EncodeArchiveLzStream(p.data);
    p.huffman = gamekit::EncodeArchiveHuffmanStream(p.data);
    p.lzHuffman = gamekit::EncodeArchiveHuffmanStream(p.lz);
    gamekit::ArchiveWriteOptions options;
    options.form = gamekit::ArchiveForm::LzHuffman;
    options.keyString = "bench";
    p.archive = gamekit::WriteArchive({gamekit::ArchiveItem::File("data.bin", p.data)}, options);
    uLongf bound = compressBound(static_cast<uLong>(p.data.size()));
    p.deflated.resize(bound);
    if (compress2(p.deflated.data(), &bound, p.data.data(), static_cast<uLong>(p.data.size()), 6) != Z_OK) bound = 0;
    p.deflated.resize(bound);  // empty when deflating failed: the inflate check then fails
    return cache.emplace(kind, std::move(p)).first->second;
}

using bench::ThreadCpuSeconds;

// A fresh output buffer, uninitialised, as an entry open allocates it: its
// pages are first touched by the decoder, inside the timed part.
std::unique_ptr<uint8_t[]> Fresh(size_t size) { return std::make_unique_for_overwrite<uint8_t[]>(size); }

bool SameBytes(const uint8_t* decoded, const std::vector<uint8_t>& expected)
{
    return decoded && std::memcmp(decoded, expected.data(), expected.size()) == 0;
}

// Each decoder into fresh buffers, as a reader decodes an entry, with every
// result and output checked; then the whole entry open of an LZ+Huffman
// entry, read back and compared. zlib's inflate runs the same way.
void BM_ArchiveDecode(benchmark::State& state)
{
    const Prepared& p = Prepare(static_cast<int>(state.range(0)));
    DataArchive archive;
    if (archive.OpenFromMemory(p.archive, "bench") != 0) state.SkipWithError("archive does not open");
    const size_t size = p.data.size();
    const auto whole = static_cast<int64_t>(size);
    double lz = 0, huffman = 0, both = 0, open = 0, inflate = 0;
    bool same = true;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out;
        int64_t result = -1;
        lz += ThreadCpuSeconds([&] {
            out = Fresh(size);
            result = DecodeArchiveLz(p.lz, std::span<uint8_t>(out.get(), size));
        });
        same = same && result == whole && SameBytes(out.get(), p.data);
        out.reset();

        huffman += ThreadCpuSeconds([&] {
            out = Fresh(size);
            result = DecodeArchiveHuffman(p.huffman, std::span<uint8_t>(out.get(), size));
        });
        same = same && result == whole && SameBytes(out.get(), p.data);
        out.reset();

        both += ThreadCpuSeconds([&] {
            auto middle = Fresh(p.lz.size());
            const int64_t stream = DecodeArchiveHuffman(p.lzHuffman, std::span<uint8_t>(middle.get(), p.lz.size()));
            out = Fresh(size);
            result = stream == static_cast<int64_t>(p.lz.size())
                         ? DecodeArchiveLz(std::span<const uint8_t>(middle.get(), p.lz.size()),
                                           std::span<uint8_t>(out.get(), size))
                         : -1;
        });
        same = same && result == whole && SameBytes(out.get(), p.data);
        out.reset();

        ArchiveStream entry;
        int opened = -1;
        open += ThreadCpuSeconds([&] { opened = entry.Open(archive, "data.bin"); });
        if (opened != 0) {
            state.SkipWithError("entry does not open");
            break;
        }
        std::vector<uint8_t> read(size);
        same = same && entry.Read(read.data(), size) == size && read == p.data;

        int inflated = Z_DATA_ERROR;
        uLongf length = static_cast<uLongf>(size);
        inflate += ThreadCpuSeconds([&] {
            out = Fresh(size);
            inflated = uncompress(out.get(), &length, p.deflated.data(), static_cast<uLong>(p.deflated.size()));
        });
        same = same && inflated == Z_OK && length == size && SameBytes(out.get(), p.data);
    }
    if (!same) state.SkipWithError("a decoder failed or its bytes differ");
    const double mib = static_cast<double>(size) / (1 << 20) * static_cast<double>(state.iterations());
    auto stored = [&](const std::vector<uint8_t>& s) { return static_cast<double>(s.size()) / static_cast<double>(size); };
    state.counters["lz_MiBps"] = mib / lz;
    state.counters["huffman_MiBps"] = mib / huffman;
    state.counters["lzhuff_MiBps"] = mib / both;
    state.counters["entry_open_MiBps"] = mib / open;
    state.counters["zlib_MiBps"] = mib / inflate;
    state.counters["lz/zlib"] = inflate / lz;
    state.counters["lzhuff/zlib"] = inflate / both;
    state.counters["size_lz"] = stored(p.lz);
    state.counters["size_huffman"] = stored(p.huffman);
    state.counters["size_lzhuff"] = stored(p.lzHuffman);
    state.counters["size_zlib"] = stored(p.deflated);
}

// The writer's LZ encoder (zorvtool archive create) over the first 8 MiB of
// the same data: its cost per byte must not grow with how often short
// strings repeat.
void BM_ArchiveLzEncode(benchmark::State& state)
{
    const Prepared& p = Prepare(static_cast<int>(state.range(0)));
    const std::span<const uint8_t> input(p.data.data(), std::min<size_t>(p.data.size(), 8u << 20));
    double seconds = 0;
    size_t stored = 0;
    for (auto _ : state) {
        std::vector<uint8_t> lz;
        seconds += ThreadCpuSeconds([&] { lz = gamekit::EncodeArchiveLzStream(input); });
        stored = lz.size();
        benchmark::DoNotOptimize(lz.data());
    }
    const double mib = static_cast<double>(input.size()) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["encode_MiBps"] = mib / seconds;
    state.counters["size_lz"] = static_cast<double>(stored) / static_cast<double>(input.size());
}

} // namespace

// 0: text-like, 1: binary.
BENCHMARK(BM_ArchiveDecode)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLzEncode)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
