#pragma once

// Synthetic harmonic test signals and independent measurements for the spectral engine's sound
// checks: a vowel generator, a driver that runs an engine over a whole signal, an
// autocorrelation f0 estimator and a smoothed spectral envelope and a click measure.

#include "dsp/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace harlune::test
{

constexpr double sampleRate = 44100.0;
constexpr double twoPiD = 6.283185307179586476925286766559;

/** Amplitude of a vowel-like envelope at a frequency: three resonances over a gentle tilt. */
inline double vowelEnvelope (double hz)
{
    struct Formant { double centre, bandwidth, gain; };
    static constexpr Formant formants[] = { { 730.0, 90.0, 1.0 }, { 1090.0, 110.0, 0.6 }, { 2440.0, 170.0, 0.25 } };
    double value = 0.02;
    for (const auto& f : formants)
    {
        const double x = (hz - f.centre) / f.bandwidth;
        value += f.gain / (1.0 + x * x);
    }
    return value / (1.0 + hz / 3000.0);
}

struct VowelOptions
{
    double f0 = 147.0;
    double seconds = 1.5;
    double vibratoDepthCents = 0.0; // peak deviation
    double vibratoRate = 5.0;
    double peak = 0.5;              // amplitude of the strongest harmonic
    int firstHarmonic = 1;
    int lastHarmonic = 1000;        // limited by the Nyquist frequency
    unsigned seed = 12;
    double rate = sampleRate;
};

/** A harmonic vowel with random harmonic phases (fixed seed). */
inline std::vector<float> makeVowel (const VowelOptions& o)
{
    const int length = (int) (o.seconds * o.rate);
    std::mt19937 random (o.seed);
    std::uniform_real_distribution<double> phaseDist (0.0, twoPiD);

    const int harmonics = std::min (o.lastHarmonic, (int) (0.45 * o.rate / o.f0));
    std::vector<double> phases ((size_t) harmonics + 1), amplitudes ((size_t) harmonics + 1);
    double strongest = 0.0;
    for (int k = 1; k <= harmonics; ++k)
    {
        phases[(size_t) k] = phaseDist (random);
        amplitudes[(size_t) k] = k >= o.firstHarmonic ? vowelEnvelope (k * o.f0) : 0.0;
        strongest = std::max (strongest, amplitudes[(size_t) k]);
    }

    std::vector<float> signal ((size_t) length);
    double fundamentalPhase = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double cents = o.vibratoDepthCents * std::sin (twoPiD * o.vibratoRate * n / o.rate);
        const double f = o.f0 * std::pow (2.0, cents / 1200.0);
        double value = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            if (amplitudes[(size_t) k] > 0.0)
                value += amplitudes[(size_t) k] * std::cos (k * fundamentalPhase + phases[(size_t) k]);
        signal[(size_t) n] = (float) (o.peak * value / strongest);
        fundamentalPhase += twoPiD * f / o.rate;
    }
    return signal;
}

struct ShiftOptions
{
    double f0 = 147.0;          // of the input, known
    double semitones = 0.0;
    double formantSemitones = 0.0; // positive moves formants down (formant ratio above 1)
    bool lockAllPhases = false;
    double rate = sampleRate;
    double vibratoDepthCents = 0.0; // of the input, as made by makeVowel: the spacing follows it
    double vibratoRate = 5.0;
};

/** Runs an engine over a whole signal with a constant spacing and pitch ratio, one hop per
    frame and output length = hop. Output sample positions are aligned with the input: the
    block of the frame starting at p is written at p + 1.5 H. Samples that no block covers stay
    zero. */
inline std::vector<float> runEngine (SpectralEngine& engine, const std::vector<float>& input, const ShiftOptions& o)
{
    const int N = engine.getFrameSize(), H = engine.getHopSize();
    const float ratio = (float) std::pow (2.0, o.semitones / 12.0);
    const float formantRatio = (float) std::pow (2.0, o.formantSemitones / 12.0);

    std::vector<float> output (input.size(), 0.0f);
    std::vector<float> block ((size_t) (4 * N));
    engine.reset();
    int frame = 0;
    for (size_t start = 0; start + (size_t) N <= input.size(); start += (size_t) H, ++frame)
    {
        int alignment = 0;
        const float* frameIn = input.data() + start;
        const double centre = (double) start + N / 2;
        const double cents = o.vibratoDepthCents * std::sin (twoPiD * o.vibratoRate * centre / o.rate);
        const float spacing = (float) (o.f0 * std::pow (2.0, cents / 1200.0) / o.rate * N);
        const float* trajectory = engine.analyseInputFrame (frameIn, H, frame == 2, false, &alignment, spacing, ratio, 1.0f);
        engine.analyseBands (frameIn, false, spacing);
        engine.synthesizeFrame (block.data(), H, false, o.lockAllPhases, H, spacing * ratio, ratio, formantRatio, 1.0f, 1.0f,
                                0.0f, trajectory);
        const size_t at = start + (size_t) (H + H / 2);
        for (int i = 0; i < H && at + (size_t) i < output.size(); ++i)
            output[at + (size_t) i] = block[(size_t) i];
    }
    return output;
}

/** Error energy over signal energy in dB, over [from, to). */
inline double errorDb (const std::vector<float>& reference, const std::vector<float>& test, size_t from, size_t to)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        signal += (double) reference[i] * reference[i];
        const double d = (double) test[i] - reference[i];
        error += d * d;
    }
    return 10.0 * std::log10 (error / signal);
}

/** Fundamental of a steady stretch by autocorrelation: the first strong peak gives the period,
    the peak nearest to a lag of many periods (refined by a parabola) gives it precisely. */
inline double estimateF0 (const std::vector<float>& x, size_t from, size_t to, double minHz = 60.0, double maxHz = 1000.0,
                          double rate = sampleRate)
{
    const int length = (int) (to - from);
    const float* s = x.data() + from;
    const int window = length / 2;
    auto correlation = [&] (int lag)
    {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < window; ++i)
        {
            sum += (double) s[i] * s[i + lag];
            e0 += (double) s[i] * s[i];
            e1 += (double) s[i + lag] * s[i + lag];
        }
        return sum / std::sqrt (e0 * e1 + 1e-30);
    };

    const int minLag = (int) (rate / maxHz), maxLag = (int) (rate / minHz);
    int best = minLag;
    double bestValue = -2.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double c = correlation (lag);
        if (c > bestValue)
        {
            bestValue = c;
            best = lag;
        }
    }
    // The shortest lag that correlates almost as well is the period (not a multiple of it).
    for (int lag = minLag; lag < best; ++lag)
        if (correlation (lag) > 0.9 * bestValue && correlation (lag) >= correlation (lag - 1) && correlation (lag) >= correlation (lag + 1))
        {
            best = lag;
            break;
        }

    const int periods = std::max (1, (int) ((length - window - 2) / best));
    const int around = best * periods;
    int peak = around;
    for (int lag = around - periods; lag <= around + periods; ++lag)
        if (lag + 1 < length - window && correlation (lag) > correlation (peak))
            peak = lag;
    const double a = correlation (peak - 1), b = correlation (peak), c = correlation (peak + 1);
    const double denominator = a - 2.0 * b + c;
    const double refined = peak + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
    return rate * periods / refined;
}

/** Spectral envelope in dB on a grid of frequencies: the power spectrum of a long
    Hann-windowed stretch (16384 samples from `from`), smoothed with a Hann kernel of
    2 * halfWidthHz, so that the envelope does not depend on where the harmonics fall. */
inline std::vector<double> smoothedEnvelopeDb (const std::vector<float>& x, size_t from, double halfWidthHz,
                                               const std::vector<double>& gridHz, double rate = sampleRate)
{
    const int length = 16384;
    const double stepHz = 5.0;
    const double topHz = gridHz.back() + halfWidthHz;
    std::vector<double> windowed ((size_t) length);
    for (int n = 0; n < length; ++n)
        windowed[(size_t) n] = x[from + (size_t) n] * (0.5 - 0.5 * std::cos (twoPiD * n / length));

    std::vector<double> power;
    for (double hz = 0.0; hz <= topHz; hz += stepHz)
    {
        const double stepRe = std::cos (twoPiD * hz / rate), stepIm = -std::sin (twoPiD * hz / rate);
        double rotRe = 1.0, rotIm = 0.0, re = 0.0, im = 0.0;
        for (int n = 0; n < length; ++n)
        {
            const double v = windowed[(size_t) n];
            re += v * rotRe;
            im += v * rotIm;
            const double nextRe = rotRe * stepRe - rotIm * stepIm;
            rotIm = rotRe * stepIm + rotIm * stepRe;
            rotRe = nextRe;
        }
        power.push_back (re * re + im * im);
    }

    std::vector<double> envelope;
    for (double hz : gridHz)
    {
        double sum = 0.0, weights = 0.0;
        for (size_t i = 0; i < power.size(); ++i)
        {
            const double d = (i * stepHz - hz) / halfWidthHz;
            if (std::abs (d) < 1.0)
            {
                const double w = 0.5 + 0.5 * std::cos (M_PI * d);
                sum += w * power[i];
                weights += w;
            }
        }
        envelope.push_back (10.0 * std::log10 (sum / weights + 1e-30));
    }
    return envelope;
}

/** Peakiness of the sample-to-sample steps: the largest step over the median of the largest
    steps of blocks of blockLength samples. A click raises one block far above the others. */
inline double stepPeakiness (const std::vector<float>& x, size_t from, size_t to, int blockLength)
{
    std::vector<double> peaks;
    for (size_t start = from; start + (size_t) blockLength <= to; start += (size_t) blockLength)
    {
        double peak = 0.0;
        for (size_t i = start + 1; i < start + (size_t) blockLength; ++i)
            peak = std::max (peak, (double) std::abs (x[i] - x[i - 1]));
        peaks.push_back (peak);
    }
    std::vector<double> sorted = peaks;
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    return *std::max_element (peaks.begin(), peaks.end()) / sorted[sorted.size() / 2];
}

} // namespace harlune::test
