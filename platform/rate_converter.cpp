/*
 * Wraps a libsamplerate callback converter. Render either copies the source straight through at
 * MIX_RATE or asks the converter for output frames. The converter calls back into Pull, which
 * refills input_ from the source one SOURCE_BLOCK at a time. converting_ makes Render reset the
 * converter's held frames when conversion resumes after a pass-through or a Reset.
 */
#include "platform/rate_converter.h"

#include <algorithm>

#include <samplerate.h>

#include "platform/sound.h"

namespace platform {
namespace {

// Source frames pulled per refill of the converter.
constexpr long SOURCE_BLOCK = 1024;
// libsamplerate refuses ratios beyond 256 either way.
constexpr double MAX_RATIO = 256.0;

} // namespace

void RateConverter::Deleter::operator()(SRC_STATE* s) const { src_delete(s); }

RateConverter::RateConverter(Source source)
    : source_(std::move(source)), input_(static_cast<size_t>(SOURCE_BLOCK) * MIX_CHANNELS)
{
    int error = 0;
    // A failure leaves converter_ null: Ready reports it, and Render fails for any rate but
    // MIX_RATE.
    converter_.reset(src_callback_new(Pull, SRC_SINC_FASTEST, MIX_CHANNELS, &error, this));
}

RateConverter::~RateConverter() = default;

long RateConverter::Pull(void* self, float** data)
{
    auto& c = *static_cast<RateConverter*>(self);
    *data = c.input_.data();
    // A negative count from the source is read as end of input.
    return static_cast<long>(std::max<int64_t>(0, c.source_(c.input_.data(), SOURCE_BLOCK)));
}

int RateConverter::Render(float* out, int frames, double sourceRate)
{
    failed_ = false;
    if (sourceRate == MIX_RATE) {
        // One source frame per output frame: copied as they are.
        converting_ = false;
        return static_cast<int>(std::max<int64_t>(0, source_(out, frames)));
    }
    if (!converter_) {
        failed_ = true;
        return 0;
    }
    if (!converting_) {
        src_reset(converter_.get());
        converting_ = true;
    }
    // Output rate over source rate: a source at half MIX_RATE gives 2.0. Rates of zero or below
    // are floored to 1e-9 and then clamped to 256.
    const double ratio = std::clamp(MIX_RATE / std::max(sourceRate, 1e-9), 1.0 / MAX_RATIO, MAX_RATIO);
    const long n = src_callback_read(converter_.get(), ratio, frames, out);
    // A short read fails only when the converter reports an error; a source running out is no
    // failure.
    if (n < frames && src_error(converter_.get()) != 0) failed_ = true;
    return static_cast<int>(std::max(0L, n));
}

} // namespace platform
