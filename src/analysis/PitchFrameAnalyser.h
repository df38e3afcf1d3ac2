#pragma once

// The first pass's per-frame work: window statistics, the centre-clipped low-passed frame, the
// normalised difference function with its lag candidates, the spectral and cepstral features
// of the raw frame and of every candidate. Its work buffers and transform set-ups are made once
// and reused for every frame.
//
// The lags from highRangeLagEnd up are measured on the frame low-passed at 600 Hz, the lags of
// the high range below it on the frame low-passed at 1200 Hz (AnalysisParameters.h says why):
// each copy has its own normalised difference function, its own candidates and its own running
// minimum for their features. The high range's candidates come first in the frame's list.
//
// Threads: one analysis job's worker; an instance is never shared.

#include "analysis/AnalysisParameters.h"
#include "analysis/PitchAnalysisState.h"
#include "foundation/VdspFft.h"
#include "platform/FftBuffer.h"

#include <vector>

namespace harlune
{

class PitchFrameAnalyser
{
public:
    explicit PitchFrameAnalyser (const AnalysisParameters& parameters);

    /** Analyses one frame: raw, filtered (low-passed at 600 Hz) and wideFiltered (low-passed at
        1200 Hz) each hold the frame's N analysis samples. Appends the frame's measurements,
        candidates and features to the state. rawSpectrumRe and rawSpectrumIm, when given, are
        the raw frame's spectrum under the periodic Hann window of N points (bins 0 .. N/2,
        the real transform of FftSetup), which the caller has at hand (the low-pass filter
        transformed the same window): then it is not transformed again here. */
    void analyseFrame (const float* raw, const float* filtered, const float* wideFiltered, PitchAnalysisState& state,
                       const float* rawSpectrumRe = nullptr, const float* rawSpectrumIm = nullptr);

    /** The windowed N-point magnitude spectrum of the last raw frame, before the high-rate
        scaling (N values). */
    const float* unscaledMagnitudes() const noexcept
    {
        return (p.magnitudeScale != 1.0f ? unscaled : magnitudes).data();   // a copy only when scaled
    }

    /** The normalised difference function of the last frame's 600 Hz copy (maxLag values). */
    const std::vector<float>& normalisedDifference() const noexcept { return normalised; }

    /** The candidate lags of a normalised difference function d (at least maxLag values): local
        minima from minLag to maxLag - 2, then pruned (a later minimum fewer than 10 lags after
        an earlier one, with no rise above 1.1 times their mean between them, is dropped). */
    static std::vector<LagCandidate> findLagCandidates (const std::vector<float>& d, int32_t minLag, int32_t maxLag);

    /** Centre clipping of the low-passed frame at level t, in three steps. */
    static float clipSample (float x, float t) noexcept;

private:
    // The normalised difference function of a low-passed frame for the lags 0 .. lags - 1.
    void computeNormalisedDifference (const float* filtered, int lags, float* out);
    void appendCandidateFeatures (const std::vector<LagCandidate>& candidates, const std::vector<float>& d, float g,
                                  std::vector<CandidateFeatures>& features) const;
    void computeSpectra (const float* raw, const float* rawSpectrumRe, const float* rawSpectrumIm);
    void computeCepstralSpectrum();

    AnalysisParameters p;
    VdspFft dft;     // dftSize points, for the autocorrelation
    VdspFft fft;     // N points

    // Every transform here has a real input, so only the first half of each spectrum (bins
    // 0 .. L/2) is computed and kept; the arrays the transforms read are FftBuffers, which
    // the transforms use where they lie.
    std::vector<float> energy;                          // N + 1, filled where read
    FftBuffer padded;                                   // dftSize: the clipped frame, then zeros
    std::vector<float> dftRe, dftIm, power, dftZeros;   // dftSize / 2 + 1
    FftBuffer autocorrelation;                          // dftSize
    std::vector<float> difference, cumulativeDifference, normalised;   // maxLag
    std::vector<float> highRangeNormalised;             // highRangeLagEnd + 1, of the 1200 Hz copy
    FftBuffer windowed;                                 // N
    std::vector<float> specRe, specIm;                  // N / 2 + 1
    std::vector<float> magnitudes, unscaled;            // N
    std::vector<float> logSpectrum, zeros;              // N / 2 + 1
    FftBuffer cepstrum;                                 // N
    std::vector<float> smoothed, smoothedIm;            // N / 2 + 1
    std::vector<float> window;                          // N, periodic Hann
};

} // namespace harlune
