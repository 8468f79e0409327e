// Movie frames: the Y'CbCr to RGBA conversion every shown frame passes
// through, against the per-pixel floating-point conversion it replaced
// (kept here as the reference), and whole movies decoded and shown frame
// by frame.
#include "platform/movie_video.h"
#include "platform/yuv_to_rgba.h"
#include "tools/gamekit/ffmpeg_movies.h"
#include "tools/gamekit/movie_files.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_timing.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// A 4:2:0 frame of varied content.
struct Frame {
    std::vector<uint8_t> y = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> cb = std::vector<uint8_t>(WIDTH * HEIGHT / 4);
    std::vector<uint8_t> cr = std::vector<uint8_t>(WIDTH * HEIGHT / 4);

    Frame()
    {
        uint32_t seed = 12345;
        auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
        for (auto& v : y) v = next();
        for (auto& v : cb) v = next();
        for (auto& v : cr) v = next();
    }
};

uint8_t ClampReference(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The conversion the movie path used before: BT.601 studio range, doubles
// and three roundings a pixel.
void ReferenceToRgba(const Frame& f, std::vector<uint8_t>& rgba)
{
    rgba.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 255);
    for (int y = 0; y < HEIGHT; ++y) {
        const uint8_t* yRow = f.y.data() + static_cast<ptrdiff_t>(y) * WIDTH;
        const uint8_t* cbRow = f.cb.data() + static_cast<ptrdiff_t>(y >> 1) * (WIDTH / 2);
        const uint8_t* crRow = f.cr.data() + static_cast<ptrdiff_t>(y >> 1) * (WIDTH / 2);
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * WIDTH * 4;
        for (int x = 0; x < WIDTH; ++x) {
            const double l = 1.164 * (yRow[x] - 16);
            const double cb = cbRow[x >> 1] - 128;
            const double cr = crRow[x >> 1] - 128;
            out[4 * x + 0] = ClampReference(l + 1.596 * cr);
            out[4 * x + 1] = ClampReference(l - 0.392 * cb - 0.813 * cr);
            out[4 * x + 2] = ClampReference(l + 2.017 * cb);
        }
    }
}

void FixedToRgba(const Frame& f, std::vector<uint8_t>& rgba)
{
    rgba.resize(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    platform::YuvPlanes planes;
    planes.data[0] = f.y.data();
    planes.data[1] = f.cb.data();
    planes.data[2] = f.cr.data();
    planes.stride[0] = WIDTH;
    planes.stride[1] = planes.stride[2] = WIDTH / 2;
    platform::YuvToRgba(planes, 0, 0, WIDTH, HEIGHT, rgba.data());
}

// Both conversions of one 640 x 480 frame, timed in turn in the same run;
// "speedup" is the reference's time over ours, and "max_difference" the
// largest channel difference between the two.
void BM_YuvToRgbaAgainstReference(benchmark::State& state)
{
    const Frame frame;
    std::vector<uint8_t> reference;
    std::vector<uint8_t> fixed;
    double referenceSeconds = 0;
    double fixedSeconds = 0;
    for (auto _ : state) {
        referenceSeconds += bench::ThreadCpuSeconds([&] { ReferenceToRgba(frame, reference); });
        fixedSeconds += bench::ThreadCpuSeconds([&] { FixedToRgba(frame, fixed); });
        benchmark::DoNotOptimize(reference.data());
        benchmark::DoNotOptimize(fixed.data());
    }
    int difference = 0;
    for (size_t i = 0; i < fixed.size(); ++i) difference = std::max(difference, std::abs(fixed[i] - reference[i]));
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["reference_us"] = referenceSeconds / n * 1e6;
    state.counters["fixed_us"] = fixedSeconds / n * 1e6;
    state.counters["speedup"] = referenceSeconds / fixedSeconds;
    state.counters["max_difference"] = difference;
}
BENCHMARK(BM_YuvToRgbaAgainstReference)->Unit(benchmark::kMillisecond);

// A 640 x 480 movie of 50 frames decoded and converted frame by frame, as
// a playing picture shows it; frames a second of thread CPU time.
void ShowWholeMovie(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        state.SkipWithError("no movie (is ffmpeg installed?)");
        return;
    }
    auto shared = std::make_shared<const std::vector<uint8_t>>(bytes);
    std::vector<uint8_t> rgba;
    int64_t frames = 0;
    const double start = bench::ThreadCpuSeconds();
    for (auto _ : state) {
        std::string why;
        auto video = platform::MovieVideo::Open(shared, why);
        if (!video) {
            state.SkipWithError(why.c_str());
            return;
        }
        for (int64_t f = 0; f < video->FrameCount(); ++f) frames += video->Show(f, rgba) ? 1 : 0;
    }
    state.counters["frames_per_s"] = static_cast<double>(frames) / (bench::ThreadCpuSeconds() - start);
}

void BM_ShowMovieMp4(benchmark::State& state)
{
    gamekit::FfmpegMovieSpec spec;
    spec.width = WIDTH;
    spec.height = HEIGHT;
    spec.keyframeEvery = 25;
    ShowWholeMovie(state, gamekit::FfmpegMovie(spec));
}
BENCHMARK(BM_ShowMovieMp4)->Unit(benchmark::kMillisecond);

void BM_ShowMovieOgv(benchmark::State& state)
{
    ShowWholeMovie(state, gamekit::TheoraMovie({.width = WIDTH, .height = HEIGHT, .frames = 50, .texture = 160}));
}
BENCHMARK(BM_ShowMovieOgv)->Unit(benchmark::kMillisecond);

} // namespace
