// Decoding speed of archive entries against zlib's inflate on the same
// bytes: 50 MiB of text-like and of binary data, each as the stored stream
// of an LZ, a Huffman and an LZ+Huffman entry.
#include "files/archive/archive_huffman.h"
#include "files/archive/archive_lz.h"
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"
#include "tools/gamekit/archive_writer.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>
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
    compress2(p.deflated.data(), &bound, p.data.data(), static_cast<uLong>(p.data.size()), 6);
    p.deflated.resize(bound);
    return cache.emplace(kind, std::move(p)).first->second;
}

// Thread CPU time, so a busy machine does not skew the ratios.
double Seconds(const std::function<void()>& run)
{
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double start = now();
    run();
    return now() - start;
}

// Each decoder into an output buffer that is reused, as zlib's is; then
// the whole entry open of an LZ+Huffman entry, which also allocates.
void BM_ArchiveDecode(benchmark::State& state)
{
    const Prepared& p = Prepare(static_cast<int>(state.range(0)));
    DataArchive archive;
    if (archive.OpenFromMemory(p.archive, "bench") != 0) state.SkipWithError("archive does not open");
    double lz = 0, huffman = 0, both = 0, open = 0, inflate = 0;
    std::vector<uint8_t> out(p.data.size());
    std::vector<uint8_t> middle(p.lz.size());
    bool same = true;
    for (auto _ : state) {
        lz += Seconds([&] { DecodeArchiveLz(p.lz, out); });
        same = same && out == p.data;
        huffman += Seconds([&] { DecodeArchiveHuffman(p.huffman, out); });
        same = same && out == p.data;
        both += Seconds([&] {
            DecodeArchiveHuffman(p.lzHuffman, middle);
            DecodeArchiveLz(middle, out);
        });
        same = same && out == p.data;
        open += Seconds([&] {
            ArchiveStream s;
            if (s.Open(archive, "data.bin") != 0) state.SkipWithError("entry does not open");
        });
        inflate += Seconds([&] {
            uLongf length = static_cast<uLongf>(out.size());
            uncompress(out.data(), &length, p.deflated.data(), static_cast<uLong>(p.deflated.size()));
            benchmark::DoNotOptimize(out.data());
        });
    }
    if (!same) state.SkipWithError("decoded bytes differ");
    const double mib = static_cast<double>(p.data.size()) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["lz_MiBps"] = mib / lz;
    state.counters["huffman_MiBps"] = mib / huffman;
    state.counters["lzhuff_MiBps"] = mib / both;
    state.counters["entry_open_MiBps"] = mib / open;
    state.counters["zlib_MiBps"] = mib / inflate;
    state.counters["lz/zlib"] = inflate / lz;
    state.counters["lzhuff/zlib"] = inflate / both;
    state.counters["size_lz"] = static_cast<double>(p.lz.size()) / static_cast<double>(p.data.size());
    state.counters["size_lzhuff"] = static_cast<double>(p.lzHuffman.size()) / static_cast<double>(p.data.size());
    state.counters["size_zlib"] = static_cast<double>(p.deflated.size()) / static_cast<double>(p.data.size());
}

} // namespace

// 0: text-like, 1: binary.
BENCHMARK(BM_ArchiveDecode)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
