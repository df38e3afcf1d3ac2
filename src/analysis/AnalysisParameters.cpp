/*
 * Turns a source's sample rate into the analysis rate and the frame, lag and transform sizes that
 * follow from it. forSourceRate picks the rate first, since the doubling of sizes and both lag
 * limits depend on it, and sizes the transform last, once frame and lag lengths are known.
 */
#include "analysis/AnalysisParameters.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace harlune
{

int32_t analysisRateForSourceRate (double sourceRate)
{
    const auto r = (int64_t) sourceRate;

    if (r == 44100 || r == 48000 || r == 88200 || r == 96000)
        return (int32_t) r;
    if (r < 44100)
        return 44100;
    // Without this case 176400 would reach the last return and give 96000 instead of its exact
    // half; 64000 gives 48000.
    if (r == 176400)
        return 88200;
    if (r <= 96000)
        return 48000;
    return 96000;
}

int32_t transformLengthAtLeast (int32_t minimumLength)
{
    // This exponent makes 32 x 2^e exceed the minimum, so a candidate always fits: for 4896, e is
    // 8 and 20 x 256 = 5120 wins. The minimum must be positive for the logarithm.
    const int e = (int) std::floor (std::log2 ((double) minimumLength / 32.0)) + 1;
    const auto scale = std::ldexp (1.0, e);
    auto best = std::numeric_limits<int64_t>::max();

    for (int c : { 16, 18, 20, 24, 25, 27, 30, 32 })
    {
        const auto length = (int64_t) (c * scale);
        if (length >= minimumLength && length < best)
            best = length;
    }
    return (int32_t) best;
}

AnalysisParameters AnalysisParameters::forSourceRate (double sourceRate)
{
    AnalysisParameters p;
    p.analysisRate = analysisRateForSourceRate (sourceRate);
    p.highRateMode = p.analysisRate > 60000;

    const int scale = p.highRateMode ? 2 : 1;
    p.frameSize = 4096 * scale;
    p.hopSize = 256 * scale;
    p.maxLag = 800 * scale;
    p.minLag = p.analysisRate / highRangeTopHz;
    p.highRangeLagEnd = p.analysisRate / highRangeBottomHz;
    p.dftSize = transformLengthAtLeast (p.frameSize + p.maxLag);
    p.lifterLength = 500 * scale;
    // Both branches give bin 2048.
    p.highBandEnd = p.highRateMode ? p.frameSize / 4 : p.frameSize / 2;
    p.magnitudeScale = p.highRateMode ? 0.5f : 1.0f;
    p.crossingRateDivisor = 512;
    p.periodSearchRadius = 8 * scale;
    return p;
}

} // namespace harlune
