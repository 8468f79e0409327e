// The marker conversions over a whole file's worth of marked-up text: the
// commands hand them files, so each must stay one pass.
#include "text/text_codes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 4 MiB with 200,000 markers: colour, size, alignment and backslash markers
// between plain words.
std::string LargeMarkedText()
{
    const std::string colour("\x01\x06\x02\x0E\x0E\x11\x01", 7);
    const std::string size("\x01\x05\x03\x0E\x26\x01", 6);
    const std::string right("\x01\x02\x15", 3);
    const std::string backslash("\x01\x02\x01", 3);
    const std::string markers[] = {colour, size, right, backslash};
    std::string text;
    text.reserve(4u << 20);
    for (int k = 0; k < 200000; ++k) text += markers[k % 4] + "word";
    while (text.size() < (4u << 20)) text += "plain text ";
    return text;
}

void BM_MarkersToEscapeText(benchmark::State& state)
{
    const std::string text = LargeMarkedText();
    for (auto _ : state) benchmark::DoNotOptimize(MarkersToEscapeText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkersToEscapeText)->Unit(benchmark::kMillisecond);

void BM_RestoreBackslashes(benchmark::State& state)
{
    const std::string text = LargeMarkedText();
    for (auto _ : state) benchmark::DoNotOptimize(RestoreBackslashes(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RestoreBackslashes)->Unit(benchmark::kMillisecond);

void BM_ScanTextCodes(benchmark::State& state)
{
    const std::string text = LargeMarkedText();
    for (auto _ : state) benchmark::DoNotOptimize(ScanTextCodes(text, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanTextCodes)->Unit(benchmark::kMillisecond);

} // namespace
