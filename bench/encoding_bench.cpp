// Throughput of the text conversions that every data-file string passes
// through when a game's data are in its code page.
#include "files/encoding.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Repeat(const std::string& unit, size_t bytes)
{
    std::string out;
    while (out.size() < bytes) out += unit;
    return out;
}

void BM_DecodeCodePage932(benchmark::State& state)
{
    // Kana, kanji and ASCII, as in a typical event text.
    const std::string text = Repeat("\x82\xA0\x82\xA2\x8A\xBF\x8E\x9A abc ", 64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeCodePage(text, 932));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeCodePage932);

void BM_CodePageToUtf8ShortStrings(benchmark::State& state)
{
    // Data files hold thousands of short names; each is one ring call.
    for (auto _ : state) benchmark::DoNotOptimize(CodePageToUtf8("\x82\xA0\x82\xA2 item", nullptr, "jpn_jpn.932"));
}
BENCHMARK(BM_CodePageToUtf8ShortStrings);

void BM_Utf8ToUtf16(benchmark::State& state)
{
    const std::string text = Repeat("\xE3\x81\x82\xE6\xBC\xA2 abc ", 64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(Utf8ToUtf16(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16);

} // namespace
