// Where each output harmonic takes its level from: a formant ratio moves the whole envelope by
// that ratio, and a lowered pitch moves each harmonic's position in the source envelope along
// the formant model. Measured on the output (an independent amplitude estimate per harmonic, a
// smoothed spectral envelope) and, exactly, on harmonics whose levels rise linearly with their
// number, so that a harmonic's level tells the source position it was taken from.

#include "dsp/SpectralEngine.h"

#include "HarmonicSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace harlune
{
namespace
{

using test::sampleRate;
using test::twoPiD;

constexpr int N = 4096, H = 256;
constexpr size_t steadyFrom = 24 * H;

double semitoneRatio (double semitones) { return std::pow (2.0, semitones / 12.0); }

/** Runs the engine over a whole signal at a constant spacing, one hop per frame, every phase
    locked (so that every output harmonic sits at its target frequency), with a formant set and
    a spacing scale of choice; output aligned with the input as in test::runEngine. */
std::vector<float> runLocked (SpectralEngine& engine, const std::vector<float>& input, double f0, double semitones,
                              double formantSemitones, bool formantSet, float spacingScale)
{
    const float ratio = (float) semitoneRatio (semitones);
    const float formantRatio = (float) semitoneRatio (formantSemitones);
    const float spacing = (float) (f0 / sampleRate * N);
    std::vector<float> output (input.size(), 0.0f), block ((size_t) (4 * N));
    engine.reset();
    int frame = 0;
    for (size_t start = 0; start + (size_t) N <= input.size(); start += (size_t) H, ++frame)
    {
        int alignment = 0;
        const float* frameIn = input.data() + start;
        const float* trajectory = engine.analyseInputFrame (frameIn, H, frame == 2, false, &alignment, spacing, ratio, 1.0f);
        engine.analyseBands (frameIn, false, spacing);
        engine.synthesizeFrame (block.data(), H, formantSet, true, H, spacing * ratio, ratio, formantRatio, 1.0f, spacingScale,
                                0.0f, trajectory);
        const size_t at = start + (size_t) (H + H / 2);
        for (int i = 0; i < H && at + (size_t) i < output.size(); ++i)
            output[at + (size_t) i] = block[(size_t) i];
    }
    return output;
}

// A spacing scale that puts every harmonic above the formant model's last breakpoint (some
// hundred bins): the model then moves nothing.
constexpr float modelOff = 1000.0f;

/** Amplitude of a sinusoid at hz in x over [from, from + length), Hann-windowed. */
double amplitudeAt (const std::vector<float>& x, size_t from, int length, double hz)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    const double stepRe = std::cos (twoPiD * hz / sampleRate), stepIm = -std::sin (twoPiD * hz / sampleRate);
    double rotRe = 1.0, rotIm = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double w = (0.5 - 0.5 * std::cos (twoPiD * n / length)) * x[from + (size_t) n];
        re += w * rotRe;
        im += w * rotIm;
        weights += 0.5 - 0.5 * std::cos (twoPiD * n / length);
        const double nextRe = rotRe * stepRe - rotIm * stepIm;
        rotIm = rotRe * stepIm + rotIm * stepRe;
        rotRe = nextRe;
    }
    return 2.0 * std::hypot (re, im) / weights;
}

//==============================================================================
// A lowered pitch: output harmonic k takes its level from source position k p + c(k), where
// c(k) follows the formant model (the breakpoints at the source fundamental against those at
// the target one), instead of k p. The formant model itself is the engine's breakpoint table.

/** The model's shift of harmonic k's source position, in source harmonics, for source and
    target spacings in bins. */
double modelShift (bool formantSet, int k, double source, double target)
{
    const auto A = SpectralEngine::buildQuadraticTable (formantSet, (float) source);
    const auto B = SpectralEngine::buildQuadraticTable (formantSet, (float) target);
    double D[5];
    for (int j = 0; j < 5; ++j)
        D[j] = (A[(size_t) j] - B[(size_t) j]) / source;
    D[0] = D[4] = 0.0;
    const double f = source * k;
    if (f <= A[0] || f >= A[4])
        return 0.0;
    for (int j = 1; j <= 4; ++j)
        if (A[(size_t) j - 1] <= f && f <= A[(size_t) j])
            return D[j - 1] + (f - A[(size_t) j - 1]) * (D[j] - D[j - 1]) / (A[(size_t) j] - A[(size_t) j - 1]);
    return 0.0;
}

/** Mean distance in dB between the output's harmonics (k times the target fundamental, from
    200 Hz to 4 kHz) and the vowel's harmonic levels interpolated at each harmonic's source
    position: k p + shift(k) source harmonics. */
double levelDeviationDb (const std::vector<float>& output, const test::VowelOptions& vowel, double ratio,
                         const std::function<double (int)>& shift)
{
    double strongest = 0.0;
    for (int j = 1; j * vowel.f0 < 0.45 * sampleRate; ++j)
        strongest = std::max (strongest, test::vowelEnvelope (j * vowel.f0));
    const auto sourceLevel = [&] (double position)
    {
        const int j = (int) std::floor (position);
        const double frac = position - j;
        const auto level = [&] (int i) { return i < 1 ? 0.0 : vowel.peak * test::vowelEnvelope (i * vowel.f0) / strongest; };
        return (1.0 - frac) * level (j) + frac * level (j + 1);
    };

    double sum = 0.0;
    int count = 0;
    for (int k = 1; k * vowel.f0 * ratio < 4000.0; ++k)
    {
        const double hz = k * vowel.f0 * ratio;
        if (hz < 200.0)
            continue;
        const double expected = sourceLevel (k * ratio + shift (k));
        const double measured = amplitudeAt (output, steadyFrom, 16384, hz);
        sum += std::abs (20.0 * std::log10 ((measured + 1e-9) / expected));
        ++count;
    }
    return sum / count;
}

TEST (SpectralEngineFormantTest, LoweredPitchTakesTheLevelsFromTheFormantModelsPositions)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    for (const double f0 : { 147.0, 220.0 })
    {
        const test::VowelOptions vowel { .f0 = f0, .seconds = 1.2 };
        const auto input = test::makeVowel (vowel);
        const double spacing = f0 / sampleRate * N;
        for (const bool formantSet : { false, true })
            for (const double semitones : { -3.0, -5.0, -7.0 })
            {
                const double p = semitoneRatio (semitones);
                const auto moved = [&] (int k) { return modelShift (formantSet, k, spacing, spacing * p); };
                const auto unmoved = [] (int) { return 0.0; };

                const auto output = runLocked (engine, input, f0, semitones, 0.0, formantSet, 1.0f);
                const auto withoutModel = runLocked (engine, input, f0, semitones, 0.0, formantSet, modelOff);
                const double onModel = levelDeviationDb (output, vowel, p, moved);
                const double offModel = levelDeviationDb (output, vowel, p, unmoved);
                const double withoutOnModel = levelDeviationDb (withoutModel, vowel, p, moved);
                const double withoutOffModel = levelDeviationDb (withoutModel, vowel, p, unmoved);

                const std::string what = std::to_string ((int) f0) + " Hz " + std::to_string ((int) semitones) + " st set "
                                         + std::to_string (formantSet);
                // The output follows the moved levels, and follows them as closely as the
                // output without the model follows the unmoved ones.
                EXPECT_LT (onModel, offModel - 0.15) << what;
                EXPECT_LT (onModel, withoutOffModel + 0.15) << what;
                EXPECT_LT (withoutOffModel, withoutOnModel - 0.15) << what;
                std::printf ("%s: model %.2f dB from the moved levels, %.2f from the unmoved; without it %.2f / %.2f\n",
                             what.c_str(), onModel, offModel, withoutOnModel, withoutOffModel);
            }
    }
}

//==============================================================================
// A formant ratio F samples every harmonic's envelope at F times its frequency: the envelope
// moves down by F (up for F below 1), whatever the pitch does.

/** The formant shift, in semitones, that best maps the input's envelope onto the output's:
    the shift g for which output(f) is closest to input(f * 2^(-g/12)). */
double measuredFormantShift (const std::vector<float>& input, const std::vector<float>& output, double halfWidth,
                             double* bestDeviation, double* unshiftedDeviation)
{
    std::vector<double> grid, fine;
    for (double hz = 400.0; hz <= 3500.0; hz += 25.0)
        grid.push_back (hz);
    for (double hz = 200.0; hz <= 5000.0; hz += 10.0)
        fine.push_back (hz);
    const auto after = test::smoothedEnvelopeDb (output, steadyFrom, halfWidth, grid);
    const auto before = test::smoothedEnvelopeDb (input, steadyFrom, halfWidth, fine);
    const auto beforeAt = [&] (double hz)
    {
        const double position = (hz - fine.front()) / 10.0;
        const auto i = (size_t) std::clamp ((int) position, 0, (int) fine.size() - 2);
        const double frac = position - (double) i;
        return before[i] + frac * (before[i + 1] - before[i]);
    };

    double bestShift = 0.0, best = 1e9;
    for (double g = -8.0; g <= 8.0 + 1e-9; g += 0.1)
    {
        double deviation = 0.0;
        for (size_t i = 0; i < grid.size(); ++i)
            deviation += std::abs (after[i] - beforeAt (grid[i] * semitoneRatio (-g)));
        deviation /= (double) grid.size();
        if (deviation < best)
        {
            best = deviation;
            bestShift = g;
        }
        if (std::abs (g) < 1e-6)
            *unshiftedDeviation = deviation;
    }
    *bestDeviation = best;
    return bestShift;
}

TEST (SpectralEngineFormantTest, AFormantRatioMovesTheEnvelopeByThatRatio)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const double f0 = 147.0;
    const test::VowelOptions vowel { .f0 = f0, .seconds = 1.2 };
    const auto input = test::makeVowel (vowel);

    // Formant semitones: positive moves the formants down (a ratio above 1). Pitch ratios of 1
    // and above, where the formant model moves nothing.
    struct Case { double semitones, formantSemitones; };
    for (const auto& c : { Case { 0.0, 3.0 }, Case { 0.0, -3.0 }, Case { 0.0, 5.0 }, Case { 4.0, 3.0 }, Case { 4.0, -4.0 } })
    {
        const auto output = runLocked (engine, input, f0, c.semitones, c.formantSemitones, false, 1.0f);
        const std::string what = std::to_string ((int) c.semitones) + " st, formants " + std::to_string ((int) c.formantSemitones);

        // Harmonic k of the output has the vowel's level at k p F source harmonics.
        const double p = semitoneRatio (c.semitones), F = semitoneRatio (c.formantSemitones);
        const double moved = levelDeviationDb (output, vowel, p, [&] (int k) { return k * p * (F - 1.0); });
        const double unmoved = levelDeviationDb (output, vowel, p, [] (int) { return 0.0; });
        EXPECT_LT (moved, 0.1) << what;
        EXPECT_GT (unmoved, moved + 2.0) << what;

        // The smoothed envelope, compared at the same harmonic spacing: the shift that best maps
        // the input's envelope onto the output's is the formant shift.
        double best = 0.0, unshifted = 0.0, shift = 0.0;
        if (c.semitones == 0.0)
        {
            shift = measuredFormantShift (input, output, 2.0 * f0, &best, &unshifted);
            EXPECT_NEAR (shift, -c.formantSemitones, 0.3) << what;
            EXPECT_LT (best, 1.0) << what;
            EXPECT_GT (unshifted, best + 3.0) << what;
        }
        std::printf ("%s: harmonic levels %.2f dB from the moved envelope, %.2f from the unmoved; smoothed envelope moved "
                     "%+.1f st (%.2f dB off there, %.2f dB unmoved)\n",
                     what.c_str(), moved, unmoved, shift, best, unshifted);
    }
}

//==============================================================================
// Exact source positions. Harmonic j of the probe has level 0.02 j, at an exact bin (its band
// level is exact), so an output harmonic blended from its two neighbouring source bands
// (harmonics 1 to 4 whose source position lies above 1) has level 0.02 s at source position s.
// Harmonic 1 of a lowered voice lies below source harmonic 1 and takes band 1's level alone.

constexpr double levelStep = 0.02;

std::vector<float> linearHarmonics (float spacing, int count, size_t length)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> phase (0.0, twoPiD);
    std::vector<double> phases ((size_t) count + 1);
    for (auto& p : phases)
        p = phase (random);
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
    {
        double v = 0.0;
        for (int j = 1; j <= count; ++j)
            v += levelStep * j * std::cos (twoPiD * j * spacing * (double) n / N + phases[(size_t) j]);
        x[n] = (float) v;
    }
    return x;
}

struct ProbeSettings
{
    double semitones = 0.0;
    bool formantSet = false;
    float spacingScale = 1.0f;
};

/** Runs the probe signal frame by frame, frame f analysed at spacings[f]; the target spacing
    is the mean of the last three spacings times the pitch ratio, as segment rendering passes
    it. Returns the source position of output harmonics 2 to 4 in the last frame's slot. */
std::array<double, 3> sourcePositions (SpectralEngine& engine, const std::vector<float>& input,
                                       const std::vector<float>& spacings, const ProbeSettings& o)
{
    const float ratio = (float) semitoneRatio (o.semitones);
    std::vector<float> block ((size_t) (4 * N));
    engine.reset();
    for (size_t f = 0; f < spacings.size(); ++f)
    {
        const float* frameIn = input.data() + f * (size_t) H;
        float sum = 0.0f;
        int count = 0;
        for (size_t i = f - std::min (f, (size_t) 2); i <= f; ++i, ++count)
            sum += spacings[i];
        const float target = sum / (float) count * ratio;
        int alignment = 0;
        const float* trajectory = engine.analyseInputFrame (frameIn, H, f == 2, false, &alignment, spacings[f], ratio, 1.0f);
        engine.analyseBands (frameIn, false, spacings[f]);
        engine.synthesizeFrame (block.data(), H, o.formantSet, true, H, target, ratio, 1.0f, 1.0f, o.spacingScale, 0.0f, trajectory);
    }
    const int slot = (engine.getCurrentSlot() + engine.getSlotCount() - 1) % engine.getSlotCount();
    std::array<double, 3> positions {};
    for (int k = 2; k <= 4; ++k)
        positions[(size_t) k - 2] = engine.getMagnitudeTrack (k, slot)[H / 2] / levelStep;
    return positions;
}

TEST (SpectralEngineFormantTest, TheModelMovesLoweredHarmonicsUpTheSourceByItsBreakpoints)
{
    // Shifts of the source position (source harmonics) worked out by hand from the breakpoint
    // polynomials: c(k) = D(j-1) + (k x - A(j-1)) (D(j) - D(j-1)) / (A(j) - A(j-1)) on the segment
    // of A that holds k x, with D = (A - B) / x, A the breakpoints at the source spacing x and B
    // at the target spacing.
    struct Case { float spacing; double semitones; bool formantSet; std::array<double, 3> shift; };
    const Case cases[] = {
        { 20.0f, -5.0, false, { 0.2805, 0.3207, 0.3504 } },
        { 30.0f, -5.0, false, { 0.3051, 0.3688, 0.3091 } },
        { 40.0f, -5.0, false, { 0.3303, 0.3621, 0.2646 } },
        { 20.0f, -3.0, false, { 0.1783, 0.2042, 0.2234 } },
        { 20.0f, -7.0, true, { 0.3570, 0.3945, 0.4320 } },
        { 30.0f, -7.0, true, { 0.3778, 0.4331, 0.4178 } },
        { 40.0f, -7.0, true, { 0.3978, 0.4573, 0.3566 } },
        { 30.0f, -3.0, true, { 0.1814, 0.2082, 0.2010 } },
        // A pitch ratio of 1 or above leaves the positions at k p.
        { 30.0f, 0.0, false, { 0.0, 0.0, 0.0 } },
        { 20.0f, 3.0, true, { 0.0, 0.0, 0.0 } },
    };

    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    for (const auto& c : cases)
    {
        const auto input = linearHarmonics (c.spacing, 12, (size_t) (N + 16 * H));
        const std::vector<float> spacings (14, c.spacing);
        const auto positions = sourcePositions (engine, input, spacings, { .semitones = c.semitones, .formantSet = c.formantSet });
        const double p = semitoneRatio (c.semitones);
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR (positions[(size_t) k - 2] - k * p, c.shift[(size_t) k - 2], 0.002)
                << "spacing " << c.spacing << " " << c.semitones << " st set " << c.formantSet << " harmonic " << k;

        // Without the model every position is k p.
        const auto plain = sourcePositions (engine, input, spacings,
                                            { .semitones = c.semitones, .formantSet = c.formantSet, .spacingScale = modelOff });
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR (plain[(size_t) k - 2], k * p, 0.002) << "spacing " << c.spacing << " " << c.semitones << " st, model off";
    }
}

TEST (SpectralEngineFormantTest, TheModelTakesTheSourceFundamentalAsTheMeanOfTheThreeFrames)
{
    // The spacing steps from 19 bins to 21 through 20 (the harmonics stay at 20 bins, inside
    // their bands at all three spacings): the frame after the step holds 19, 20 and 21, whose
    // mean is 20; the one after it 20, 21 and 21.
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = linearHarmonics (20.0f, 12, (size_t) (N + 20 * H));
    const double p = semitoneRatio (-5.0);

    struct Case { std::vector<float> spacings; double mean; std::array<double, 3> shift; };
    std::vector<float> step (10, 19.0f);
    step.push_back (20.0f);
    step.push_back (21.0f);
    auto after = step;
    after.push_back (21.0f);
    const Case cases[] = {
        // Worked out by hand as above, with the mean spacing as the source fundamental.
        { step, 20.0, { 0.2805, 0.3207, 0.3504 } },
        { after, 62.0 / 3.0, { 0.2821, 0.3238, 0.3477 } },
    };
    for (const auto& c : cases)
    {
        const auto positions = sourcePositions (engine, input, c.spacings, { .semitones = -5.0 });
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR (positions[(size_t) k - 2] - k * p, c.shift[(size_t) k - 2], 0.002) << "mean spacing " << c.mean << " harmonic " << k;
    }
}

} // namespace
} // namespace harlune
