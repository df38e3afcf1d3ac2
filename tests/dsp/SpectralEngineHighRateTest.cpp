// The high-rate engine (frames of 8192, hop 512, 400 bands) on a source at 96 kHz, through the
// sound checks of the standard engine: identity, pitch accuracy, clicks and the spectral
// envelope after a pitch shift, each measured independently of the engine.

#include "dsp/SpectralEngine.h"

#include "HarmonicSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace harlune
{
namespace
{

constexpr int N = 8192, H = 512;
constexpr double rate = 96000.0;

// As in the standard engine's checks: before this the slot ring and the phase error windows
// are still starting up.
constexpr size_t steadyFrom = 24 * H;

size_t steadyTo (size_t length) { return length - (size_t) N; }

TEST (SpectralEngineHighRateTest, UnitRatioReproducesTheVowel)
{
    SpectralEngine engine (N, H, 400, 10.0f, 60.0f);
    for (const double f0 : { 147.0, 294.0 })
    {
        const auto input = test::makeVowel ({ .f0 = f0, .seconds = 0.8, .rate = rate });
        const auto output = test::runEngine (engine, input, { .f0 = f0, .lockAllPhases = true, .rate = rate });
        const double db = test::errorDb (input, output, steadyFrom, steadyTo (input.size()));
        EXPECT_LT (db, -40.0) << "f0 " << f0;
        std::printf ("identity at %.0f Hz, 96 kHz: %.1f dB\n", f0, db);
    }

    // With vibrato, the spacing following it frame by frame.
    const auto input = test::makeVowel ({ .f0 = 220.0, .seconds = 0.8, .vibratoDepthCents = 40.0, .vibratoRate = 5.5, .rate = rate });
    const auto output = test::runEngine (engine, input,
                                         { .f0 = 220.0, .lockAllPhases = true, .rate = rate, .vibratoDepthCents = 40.0, .vibratoRate = 5.5 });
    const double db = test::errorDb (input, output, steadyFrom, steadyTo (input.size()));
    EXPECT_LT (db, -40.0) << "vibrato";
    std::printf ("identity at 220 Hz with vibrato, 96 kHz: %.1f dB\n", db);
}

struct ShiftCase { double f0, semitones; };

class SpectralEngineHighRateShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (SpectralEngineHighRateShiftTest, ShiftedVowelHasTheTargetPitchNoClicksAndItsEnvelope)
{
    const auto c = GetParam();
    SpectralEngine engine (N, H, 400, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = c.f0, .seconds = 1.2, .rate = rate });
    const auto output = test::runEngine (engine, input, { .f0 = c.f0, .semitones = c.semitones, .rate = rate });
    const size_t from = steadyFrom, to = steadyTo (input.size());

    const double target = c.f0 * std::pow (2.0, c.semitones / 12.0);
    const double measured = test::estimateF0 (output, from, to, 60.0, 1000.0, rate);
    const double cents = 1200.0 * std::log2 (measured / target);
    EXPECT_LT (std::abs (cents), 2.0) << "measured " << measured << " Hz for " << target << " Hz";

    // No clicks, in blocks of about the duration of the standard checks' 1024 samples at
    // 44.1 kHz. With every phase locked the bound is the standard one. Unlocked, the harmonics
    // of a lowered voice that share a band keep that band's own frequency and beat slowly
    // against the others (a swell of the block peaks over some 70 ms, once a second): 294 Hz
    // lowered by 5 semitones measures about 1.17 here, and the standard engine reaches 1.13 at
    // 147 Hz lowered by 7. A click of any size stands far above that.
    const double inputPeakiness = test::stepPeakiness (input, from, to, 2048);
    const double outputPeakiness = test::stepPeakiness (output, from, to, 2048);
    const auto lockedOutput = test::runEngine (engine, input, { .f0 = c.f0, .semitones = c.semitones, .lockAllPhases = true, .rate = rate });
    const double lockedPeakiness = test::stepPeakiness (lockedOutput, from, to, 2048);
    EXPECT_LT (lockedPeakiness, 1.1 * inputPeakiness);
    EXPECT_LT (outputPeakiness, 1.25 * inputPeakiness);

    std::vector<double> grid;
    for (double hz = 300.0; hz <= 5000.0; hz += 50.0)
        grid.push_back (hz);
    const double halfWidth = 2.0 * std::max (target, c.f0);
    const auto before = test::smoothedEnvelopeDb (input, from, halfWidth, grid, rate);
    const auto after = test::smoothedEnvelopeDb (output, from, halfWidth, grid, rate);
    double meanDifference = 0.0;
    for (size_t i = 0; i < grid.size(); ++i)
        meanDifference += std::abs (after[i] - before[i]);
    meanDifference /= (double) grid.size();
    EXPECT_LT (meanDifference, 2.0);

    std::printf ("96 kHz, f0 %.0f Hz %+g st: pitch error %.4f cents, step peakiness %.2f, locked %.2f (input %.2f), envelope %.2f dB\n",
                 c.f0, c.semitones, cents, outputPeakiness, lockedPeakiness, inputPeakiness, meanDifference);
}

INSTANTIATE_TEST_SUITE_P (Vowels, SpectralEngineHighRateShiftTest,
                          ::testing::Values (ShiftCase { 147.0, 3.0 }, ShiftCase { 147.0, -5.0 }, ShiftCase { 294.0, 3.0 },
                                             ShiftCase { 294.0, -5.0 }));

} // namespace
} // namespace harlune
