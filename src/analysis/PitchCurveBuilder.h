#pragma once

// The last stages of the pitch tracker before note segmentation: the period search around a
// chosen lag, the voicing clean-up by note range, and the pitch curve from the measured periods.

#include <cstdint>
#include <utility>
#include <vector>

namespace harlune
{

namespace pitch_curve
{
    /** The period near lag (its rounded value, offsets -radius .. +radius) with the smallest
        sum of |x[i + j] - x[i + j + period]| over j < rounded lag: the first of equal sums. */
    int32_t refinePeriod (const float* x, int32_t position, float lag, int32_t radius) noexcept;

    /** Per frame, the mean of its measured periods, or -1 when it has none. */
    std::vector<float> meanPeriods (const std::vector<std::vector<int32_t>>& refinedPeriods);

    /** Runs of unvoiced frames as (first unvoiced frame, first voiced frame after it); a run
        reaching the last frame gets the last frame's index. */
    std::vector<std::pair<int32_t, int32_t>> unvoicedRuns (const std::vector<bool>& voiced);

    /** MIDI note of a lag at the analysis rate, rounded half away from zero. */
    int32_t noteOfLag (double analysisRate, float lag) noexcept;

    /** Clears voiced frames at the edges of voiced stretches whose note lies outside the range
        that the histogram of voiced notes supports, unless the voicing score is above 0.85;
        then removes voiced runs of 1 to 3 frames. */
    void trimVoicing (std::vector<bool>& voiced, const std::vector<float>& chosenPitch,
                      const std::vector<float>& voicingScore, double analysisRate);

    /** The pitch curve in bins of N: mean periods filled over unvoiced runs, N / P (at least
        1.0), low-passed. */
    std::vector<float> buildPitchCurve (std::vector<float> meanPeriod, const std::vector<bool>& voiced, int32_t frameSize);
}

} // namespace harlune
