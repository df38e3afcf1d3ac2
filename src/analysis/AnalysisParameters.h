#pragma once

// The analysis rate of a source and the frame sizes that follow from it.

#include <cstdint>

namespace harlune
{

struct AnalysisParameters
{
    int32_t analysisRate = 44100;
    bool highRateMode = false;          // analysis rate above 60000 Hz: every size doubled
    int32_t frameSize = 4096;           // N, the FFT length
    int32_t hopSize = 256;              // frame period in analysis samples
    int32_t maxLag = 800;               // largest lag + 1
    int32_t minLag = 50;                // smallest lag considered
    int32_t dftSize = 5120;             // autocorrelation transform length
    int32_t lifterLength = 500;         // cepstral lifter length
    int32_t highBandEnd = 2048;         // upper edge (exclusive) of the high band
    float magnitudeScale = 1.0f;
    int32_t crossingRateDivisor = 512;
    int32_t periodSearchRadius = 8;     // offsets searched around a chosen lag

    /** Frames per second of the analysis: the analysis rate divided by the hop. */
    double frameRate() const noexcept { return (double) analysisRate / hopSize; }

    /** The parameters for a source rate (its integer part is used). */
    static AnalysisParameters forSourceRate (double sourceRate);
};

/** The analysis rate for a source rate: 44100, 48000, 88200 or 96000. */
int32_t analysisRateForSourceRate (double sourceRate);

/** Smallest c x 2^e not below minimumLength, c from {16, 18, 20, 24, 25, 27, 30, 32} and
    e = floor (log2 (minimumLength / 32)) + 1. */
int32_t transformLengthAtLeast (int32_t minimumLength);

} // namespace harlune
