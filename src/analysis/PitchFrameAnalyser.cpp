#include "analysis/PitchFrameAnalyser.h"

#include "analysis/NoteSegmentation.h"
#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"
#include "platform/VectorClones.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace harlune
{

PitchFrameAnalyser::PitchFrameAnalyser (const AnalysisParameters& parameters)
    : p (parameters),
      dft (VdspFft::forLength (parameters.dftSize)),
      fft (VdspFft::forLength (parameters.frameSize))
{
    if (! dft.isValid() || ! fft.isValid())
        throw std::invalid_argument ("unsupported analysis frame size");

    const auto n = (size_t) p.frameSize, m = (size_t) p.dftSize, lags = (size_t) p.maxLag;
    const auto bins = n / 2 + 1, dftBins = m / 2 + 1;
    energy.resize (n + 1);
    padded.assign (m, 0.0f);
    autocorrelation.resize (m);
    for (auto* v : { &dftRe, &dftIm, &power, &dftZeros })
        v->assign (dftBins, 0.0f);
    windowed.resize (n);
    cepstrum.resize (n);
    for (auto* v : { &magnitudes, &unscaled })
        v->resize (n);
    for (auto* v : { &specRe, &specIm, &logSpectrum, &zeros, &smoothed, &smoothedIm })
        v->assign (bins, 0.0f);
    window = makeHannWindow (p.frameSize, false);
    difference.resize (lags);
    cumulativeDifference.resize (lags);
    normalised.resize (lags);
    highRangeNormalised.resize ((size_t) p.highRangeLagEnd + 1);
}

// Selects instead of branches: the steps depend on the signal, so branches would be
// mispredicted all the time. The comparisons are written on differences, a form the compiler
// turns into vector code (x > t itself it keeps as a branch). For finite x and t.
float PitchFrameAnalyser::clipSample (float x, float t) noexcept
{
    x -= x - t > 0.0f ? t : 0.0f;       // x > t (a difference of floats is 0 only when they are equal)
    x = std::abs (x) < t ? 0.0f : x;
    x += x + t < 0.0f ? t : -0.0f;      // x < -t; adding -0 keeps every value, the sign of zero too
    return x;
}

namespace
{
    // Sum of squares in eight interleaved partial sums (vector code), added pairwise.
    float sumOfSquares (const float* y, int n) noexcept
    {
        constexpr int lanes = 8;
        float part[lanes] = {};
        int i = 0;
        for (; i + lanes <= n; i += lanes)
            for (int k = 0; k < lanes; ++k)
                part[k] += y[i + k] * y[i + k];
        for (int k = 0; i < n; ++i, ++k)
            part[k] += y[i] * y[i];
        return ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    }
}

HARLUNE_AVX2_CLONES
void PitchFrameAnalyser::computeNormalisedDifference (const float* filtered, int lags, float* out)
{
    const int n = p.frameSize, half = n / 2;
    const float t = 0.2f * std::min (vec::maximumMagnitude (filtered, half), vec::maximumMagnitude (filtered + half, n - half));
    float* y = padded.data();   // samples n .. dftSize - 1 stay zero
    for (int i = 0; i < n; ++i)
        y[i] = clipSample (filtered[i], t);

    // Cumulative energy E[i] = y[0]^2 + ... + y[i-1]^2. The difference function reads it only
    // at i <= lags and i >= N - lags, so the samples between are summed in one piece.
    float* e = energy.data();
    e[0] = 0.0f;
    for (int i = 0; i < lags; ++i)
        e[i + 1] = e[i] + y[i] * y[i];
    const int top = n - lags;
    e[top] = e[lags] + sumOfSquares (y + lags, top - lags);
    for (int i = top; i < n; ++i)
        e[i + 1] = e[i] + y[i] * y[i];

    // Autocorrelation through the zero-padded transform (unnormalised: dftSize times). The
    // frame is real, so its power spectrum is real and even, and the inverse of that is the
    // real autocorrelation: half-spectrum real transforms do both steps.
    dft.forwardReal (y, dftRe.data(), dftIm.data());
    vec::squaredMagnitude (dftRe.data(), dftIm.data(), power.data(), (int) power.size());
    dft.inverseReal (power.data(), dftZeros.data(), autocorrelation.data());
    const float* acRe = autocorrelation.data();

    const float scale = 2.0f / (float) p.dftSize;
    for (int tau = 0; tau < lags; ++tau)
        difference[(size_t) tau] = energy[(size_t) (n - 1 - tau)] + energy[(size_t) n] - energy[(size_t) tau]
                                   - acRe[tau] * scale;
    vec::addScalar (difference.data(), 2.0f * std::abs (difference[0]), difference.data(), lags);

    // The running sums first (a chain of additions), then the divisions (vector code).
    float* running = cumulativeDifference.data();
    running[0] = 0.0f;
    for (int tau = 1; tau < lags; ++tau)
        running[tau] = running[tau - 1] + difference[(size_t) tau];
    out[0] = 1.0f;
    for (int tau = 1; tau < lags; ++tau)
        out[tau] = (float) tau * difference[(size_t) tau] / running[tau];
}

std::vector<LagCandidate> PitchFrameAnalyser::findLagCandidates (const std::vector<float>& d, int32_t minLag, int32_t maxLag)
{
    std::vector<LagCandidate> list;
    for (int32_t lag = minLag; lag <= maxLag - 2; ++lag)
        if (d[(size_t) lag - 1] >= d[(size_t) lag] && d[(size_t) lag] < d[(size_t) lag + 1])
            list.push_back ({ lag, d[(size_t) lag] });

    for (auto b = (std::ptrdiff_t) list.size() - 1; b >= 1; --b)
    {
        if ((size_t) b >= list.size())
            continue;
        const auto& first = list[(size_t) b - 1];
        const auto& second = list[(size_t) b];
        if (second.lag - first.lag >= 10)
            continue;
        const float limit = 1.1f * (d[(size_t) first.lag] + d[(size_t) second.lag]) / 2.0f;
        bool rises = false;
        for (int32_t tau = first.lag; tau <= second.lag && ! rises; ++tau)
            rises = d[(size_t) tau] > limit;
        if (! rises)
            list.erase (list.begin() + b);
    }
    return list;
}

void PitchFrameAnalyser::computeSpectra (const float* raw, const float* rawSpectrumRe, const float* rawSpectrumIm)
{
    const int n = p.frameSize, bins = n / 2 + 1;
    const float* re = rawSpectrumRe;
    const float* im = rawSpectrumIm;
    if (re == nullptr || im == nullptr)
    {
        vec::multiply (raw, window.data(), windowed.data(), n);
        fft.forwardReal (windowed.data(), specRe.data(), specIm.data());
        re = specRe.data();
        im = specIm.data();
    }
    vec::magnitude (re, im, magnitudes.data(), bins);
    for (int k = 0; k < bins; ++k)
        if (std::isinf (magnitudes[(size_t) k]))
            magnitudes[(size_t) k] = (float) std::hypot ((double) re[k], (double) im[k]);
    // The spectrum of a real frame is conjugate-symmetric: |X[N - k]| = |X[k]|.
    for (int k = bins; k < n; ++k)
        magnitudes[(size_t) k] = magnitudes[(size_t) (n - k)];
    if (p.magnitudeScale != 1.0f)
    {
        std::copy (magnitudes.begin(), magnitudes.end(), unscaled.begin());
        vec::multiplyScalar (magnitudes.data(), p.magnitudeScale, magnitudes.data(), n);
    }
}

void PitchFrameAnalyser::computeCepstralSpectrum()
{
    const int n = p.frameSize, bins = n / 2 + 1;

    // Log spectrum and its cepstrally smoothed form. The log spectrum is real and even, so its
    // inverse transform, the cepstrum, is real: a half-spectrum inverse gives it. The liftered
    // cepstrum is real too, and S is the real part of its spectrum below N / 2, where the
    // features read it.
    vec::addScalar (magnitudes.data(), 0.000000001f, logSpectrum.data(), bins);
    vec::log10 (logSpectrum.data(), logSpectrum.data(), bins);
    fft.inverseReal (logSpectrum.data(), zeros.data(), cepstrum.data());
    cepstrum[0] *= 0.5f;
    const int q = p.lifterLength;
    vec::multiplyScalar (cepstrum.data(), 1.0f / (float) n, cepstrum.data(), q);
    vec::clear (cepstrum.data() + q, n - q);
    fft.forwardReal (cepstrum.data(), smoothed.data(), smoothedIm.data());
}

void PitchFrameAnalyser::appendCandidateFeatures (const std::vector<LagCandidate>& candidates, const std::vector<float>& d,
                                                  float g, std::vector<CandidateFeatures>& features) const
{
    const int n = p.frameSize;
    float runningMin = std::numeric_limits<float>::max();
    int32_t start = 0;
    const float* lg = logSpectrum.data();
    constexpr float ratios[] = { 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f };

    for (const auto [lag, v] : candidates)
    {
        CandidateFeatures f {};
        f[0] = v - g;
        if (lag - 8 > start)
            runningMin = std::min (runningMin, vec::minimum (d.data() + start, lag - 8 - start));
        f[1] = v - runningMin;
        start = lag - 8;

        const float b = (float) n / (float) lag;
        for (size_t r = 0; r < 8; ++r)
            f[2 + r] = 2.0f * smoothed[(size_t) roundHalfAwayFromZero (ratios[r] * b)];

        const int i0 = roundHalfAwayFromZero (b);
        f[10] = pearsonCorrelation (lg + i0, lg, 200 - i0);
        f[11] = (float) features.size();   // the index in the frame's whole list
        features.push_back (f);
    }
}

void PitchFrameAnalyser::analyseFrame (const float* raw, const float* filtered, const float* wideFiltered,
                                       PitchAnalysisState& state, const float* rawSpectrumRe, const float* rawSpectrumIm)
{
    const int n = p.frameSize, hop = p.hopSize;

    // Window statistics over the central 2 x hop samples.
    const float* centre = raw + n / 2 - hop;
    const int count = 2 * hop;
    const float peak = vec::maximumMagnitude (centre, count);
    const float mean = vec::sum (centre, count) / (float) count;
    int crossings = 1;
    for (int i = 1; i < count; ++i)
        if ((centre[i] > mean) != (centre[i - 1] > mean))
            ++crossings;
    const float crossingRate = (float) crossings / (float) p.crossingRateDivisor;

    // The candidates of the high range (minLag .. highRangeLagEnd - 1), then the others. The
    // frame's global minimum g is that of the 600 Hz copy's function.
    computeNormalisedDifference (filtered, p.maxLag, normalised.data());
    const auto candidates = findLagCandidates (normalised, p.highRangeLagEnd, p.maxLag);
    computeNormalisedDifference (wideFiltered, p.highRangeLagEnd + 1, highRangeNormalised.data());
    auto highRange = findLagCandidates (highRangeNormalised, p.minLag, p.highRangeLagEnd + 1);
    float g = vec::minimum (normalised.data(), p.maxLag);
    if (std::isnan (g))
        g = 1.0f;

    // The log spectrum and its smoothed form are read only by the candidates' features.
    computeSpectra (raw, rawSpectrumRe, rawSpectrumIm);
    if (! highRange.empty() || ! candidates.empty())
        computeCepstralSpectrum();
    // Sums in lanes (vector code; only the rounding differs from sums in bin order). The
    // largest m[k] = |X[k]| + 0.1 is the largest |X[k]| plus 0.1, since rounding is monotonic.
    const float low = vec::sumInLanes (magnitudes.data(), 400);
    const float high = vec::sumInLanes (magnitudes.data() + 400, p.highBandEnd - 400);
    const float bandRatio = high / (low + 0.000001f);

    const float peakBin = vec::maximum (magnitudes.data() + 2, 1598) + 0.1f;
    const float binSum = vec::sumInLanesWithOffset (magnitudes.data() + 2, 0.1f, 1598);
    const float spectralPeakRatio = peakBin / (binSum / 1600.0f);

    std::vector<CandidateFeatures> features;
    features.reserve (highRange.size() + candidates.size());
    appendCandidateFeatures (highRange, highRangeNormalised, g, features);
    appendCandidateFeatures (candidates, normalised, g, features);
    auto& list = highRange;   // the frame's whole list, in lag order
    list.insert (list.end(), candidates.begin(), candidates.end());

    state.framePeak.push_back (peak);
    state.frameCrossingRate.push_back (crossingRate);
    state.frameLevel.push_back (peak);
    // The list kept is exactly as long as it is (the searches' grew by doubling).
    state.lagCandidates.emplace_back (list.begin(), list.end());
    state.candidateFeatures.push_back (std::move (features));
    state.minNormalisedDifference.push_back (g);
    state.voicingFeatures.push_back ({ peak, crossingRate, bandRatio, g, spectralPeakRatio });
    ++state.frameCount;
}

} // namespace harlune
