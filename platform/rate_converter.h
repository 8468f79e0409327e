#pragma once
// Hands out stereo float frames at MIX_RATE from a source read at any rate,
// through one libsamplerate converter. A source at exactly MIX_RATE passes
// through unconverted. For the mixer's thread: the voices and the movie
// sound tracks each own one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace platform {

class RateConverter {
public:
    // Up to `frames` stereo source frames into out; fewer (0) at the end.
    using Source = std::function<int64_t(float* out, int64_t frames)>;

    explicit RateConverter(Source source);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    bool Ready() const { return converter_ != nullptr; }
    // Fills out with up to `frames` frames of the source played at
    // sourceRate (clamped to what the converter takes); fewer when the
    // source ends or the converter fails (Failed then tells).
    int Render(float* out, int frames, double sourceRate);
    // The source jumped (a seek, a stop): frames held for conversion are
    // dropped at the next Render.
    void Reset() { converting_ = false; }
    bool Failed() const { return failed_; }

private:
    struct Deleter {
        void operator()(SRC_STATE* s) const;
    };
    static long Pull(void* self, float** data);

    Source source_;
    std::unique_ptr<SRC_STATE, Deleter> converter_;
    std::vector<float> input_;
    bool converting_ = false;
    bool failed_ = false;
};

} // namespace platform
