#pragma once

// The analysis rate of a source and the frame sizes that follow from it.
//
// Lags stand for frequencies from 55 Hz (maxLag - 2) to 1160 Hz (minLag) at every rate. The lags
// of 700 Hz and below (from highRangeLagEnd up) are measured on the signal low-passed at 600 Hz,
// which keeps a low voice's formants out of the difference function. That copy holds a higher
// fundamental only weakened (by 15 dB at 800 Hz, 38 dB at 1000 Hz at 44100 Hz), under any
// low-frequency noise of the recording, so the high range, 700 to 1160 Hz (minLag to
// highRangeLagEnd - 1), is measured on a second copy low-passed at 1200 Hz. A soprano's C6 with a
// vibrato of a semitone either way reaches 1109 Hz.

#include <cstdint>

namespace harlune
{

struct AnalysisParameters
{
    static constexpr int32_t highRangeTopHz = 1160;
    static constexpr int32_t highRangeBottomHz = 700;

    int32_t analysisRate = 44100;
    bool highRateMode = false;          // analysis rate above 60000 Hz: every size doubled
    int32_t frameSize = 4096;           // N, the FFT length
    int32_t hopSize = 256;              // frame period in analysis samples
    int32_t maxLag = 800;               // largest lag + 1
    int32_t minLag = 38;                // smallest lag considered: analysisRate / highRangeTopHz
    int32_t highRangeLagEnd = 63;       // lags below it (analysisRate / highRangeBottomHz) are the high range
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
