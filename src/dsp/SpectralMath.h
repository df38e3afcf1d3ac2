#pragma once

#include <cmath>
#include <vector>

/** The array kernels of the spectral engine: phase (atan2), cosine, sine-with-cosine, modulus,
    the unwrapped polar form, the oscillator that adds one harmonic to the output, and the
    direct evaluation of band signals from their bins. They are written once and compiled for
    SSE2 (four lanes), AVX2 with FMA (eight lanes) and AVX-512 (sixteen lanes); the processor's
    best is chosen at the first call. Absolute error below 3e-7 for the phase, and for sine and
    cosine of arguments of a few thousand radians (as far as the engine's phases reach), which
    is what its single-precision phase arithmetic needs. No state, no allocation, any thread
    (but see setKernelLevel). */
namespace harlune::spectral
{

/** The instruction sets the kernels are compiled for. */
enum class KernelLevel
{
    sse2,
    avx2,
    avx512
};

/** The levels this processor runs, lowest first; the last is the one chosen by default. */
std::vector<KernelLevel> availableKernelLevels();

KernelLevel getKernelLevel() noexcept;

/** Makes every later kernel call use the given level, if this processor runs it (for checks and
    measurements of each level). Not to be called while kernels run on other threads. */
void setKernelLevel (KernelLevel level) noexcept;

constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

/** Maps x into (-pi, pi]: x + 2 pi (1 - ceil ((x + pi) / (2 pi))). */
inline float wrap (float x) noexcept
{
    return x + twoPi * (1.0f - std::ceil ((x + pi) / twoPi));
}

/** out[i] = atan2 (im[i], re[i]); atan2 (0, 0) = 0. */
void phase (const float* re, const float* im, float* out, int n) noexcept;

/** out[i] = cos (in[i]). */
void cos (const float* in, float* out, int n) noexcept;

/** sinOut[i] = sin (in[i]), cosOut[i] = cos (in[i]). */
void sinCos (const float* in, float* sinOut, float* cosOut, int n) noexcept;

/** out[i] = sqrt (re[i]^2 + im[i]^2). */
void magnitude (const float* re, const float* im, float* out, int n) noexcept;

/** The largest of x[0 .. n-1] (NaNs are not expected); -infinity for n <= 0. */
float largest (const float* x, int n) noexcept;

/** phaseOut[i] = atan2 (im[i], re[i]) unwrapped upwards only: 2 pi for every i' <= i whose raw
    phase is more than pi below the raw phase of i' - 1. magnitudeOut (may be null) receives
    the modulus. magnitudeOut may be re or im (the work goes element by element); otherwise
    outputs must not overlap the inputs. */
void polar (const float* re, const float* im, float* phaseOut, float* magnitudeOut, int n) noexcept;

/** output[t] += cos (phase[t] + correction[t] + phaseOffset) * (magnitude[t] + from + t * slope)
    for t < n: one harmonic added to the output. correction may be null (no correction). */
void addOscillator (const float* phase, const float* correction, float phaseOffset, const float* magnitude, float from, float slope,
                    float* output, int n) noexcept;

/** phaseOut[i] = start + factor * phaseScale * (phase[i] - phase[0]) and
    magnitudeOut[i] = magnitude[i] * magnitudeScale for i < n: a harmonic's output-rate track
    taken from a band's samples. A null phase counts as all zeros. */
void scaleTrack (const float* phase, float phaseScale, float start, float factor, const float* magnitude, float magnitudeScale,
                 float* phaseOut, float* magnitudeOut, int n) noexcept;

/** Tables for evaluating the centre samples of a band's inverse transform of size `size`
    directly from its few non-zero bins, for bands of that size: the unit phasors
    e^(2 pi i k / size) for k < size + padding (periodic), and the band window (padded with
    zeros by padding). Bins are taken in chunks of at most chunkBins. */
struct BandTables
{
    static constexpr int chunkBins = 64;
    static constexpr int padding = 16;

    BandTables (int size, int centreStart, const std::vector<float>& bandWindow);

    int size = 0, centreStart = 0;
    std::vector<float> unitRe, unitIm, window;
};

/** out[i] = window[first + i] * sum over bins j < bins of scale * X[lo + j] *
    e^(2 pi i (lo + j) (centreStart + first + i) / size), for i < count: samples first ..
    first + count - 1 of the band [lo, lo + bins) of the spectrum X (bins and X as split real and
    imaginary arrays, indexed by bin). The same values as the windowed centre of the band's
    inverse transform, within float rounding; bins <= 0 gives zeros. With addToOutput the
    values are added to out (out[i] + value) instead. first + count must not exceed twice the
    band's hop. */
void evaluateBand (const BandTables& tables, const float* binsRe, const float* binsIm, float scale, int lo, int bins, int first, int count,
                   bool addToOutput, float* outRe, float* outIm) noexcept;

} // namespace harlune::spectral
