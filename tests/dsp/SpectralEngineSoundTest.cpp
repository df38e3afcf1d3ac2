// Sound checks of the spectral engine on synthetic harmonic vowels: identity, pitch accuracy,
// clicks and the spectral envelope after a pitch shift, each measured independently of the
// engine (autocorrelation for f0, harmonic peaks for the envelope).

#include "dsp/SpectralEngine.h"

#include "HarmonicSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

constexpr int N = 4096, H = 256;

// Output before this position still carries the start-up of the slot ring and of the phase
// error windows; after it the output is steady.
constexpr size_t steadyFrom = 24 * H;

size_t steadyTo (size_t length) { return length - (size_t) N; }

TEST (SpectralEngineSoundTest, UnitRatioReproducesTheVowel)
{
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    for (const double f0 : { 147.0, 294.0 })
    {
        const auto input = test::makeVowel ({ .f0 = f0, .seconds = 0.8 });
        const auto output = test::runEngine (engine, input, { .f0 = f0, .lockAllPhases = true });
        const double db = test::errorDb (input, output, steadyFrom, steadyTo (input.size()));
        EXPECT_LT (db, -40.0) << "f0 " << f0;
        RecordProperty ("identity_db_" + std::to_string ((int) f0), std::to_string (db));
        std::printf ("identity at %.0f Hz: %.1f dB\n", f0, db);
    }

    // A sung vowel: with vibrato, the spacing following it frame by frame.
    {
        const auto input = test::makeVowel ({ .f0 = 220.0, .seconds = 0.8, .vibratoDepthCents = 40.0, .vibratoRate = 5.5 });
        const auto output = test::runEngine (engine, input, { .f0 = 220.0, .lockAllPhases = true, .vibratoDepthCents = 40.0, .vibratoRate = 5.5 });
        const double db = test::errorDb (input, output, steadyFrom, steadyTo (input.size()));
        EXPECT_LT (db, -40.0) << "vibrato";
        std::printf ("identity at 220 Hz with vibrato: %.1f dB\n", db);
    }

    // The high-rate configuration on a source at 88.2 kHz.
    SpectralEngine high (8192, 512, 400, 10.0f, 60.0f);
    const double rate = 2.0 * test::sampleRate;
    const auto input = test::makeVowel ({ .f0 = 147.0, .seconds = 0.6, .rate = rate });
    const auto output = test::runEngine (high, input, { .f0 = 147.0, .lockAllPhases = true, .rate = rate });
    const double db = test::errorDb (input, output, 2 * steadyFrom, input.size() - 8192);
    EXPECT_LT (db, -40.0) << "high rate";
    std::printf ("identity at 147 Hz, high rate: %.1f dB\n", db);
}

struct ShiftCase { double f0, semitones; };

class SpectralEngineShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (SpectralEngineShiftTest, ShiftedVowelHasTheTargetPitchNoClicksAndItsEnvelope)
{
    const auto c = GetParam();
    SpectralEngine engine (N, H, 200, 10.0f, 60.0f);
    const auto input = test::makeVowel ({ .f0 = c.f0, .seconds = 1.2 });
    const auto output = test::runEngine (engine, input, { .f0 = c.f0, .semitones = c.semitones });
    const size_t from = steadyFrom, to = steadyTo (input.size());

    // Pitch, by an autocorrelation estimate over the steady stretch.
    const double target = c.f0 * std::pow (2.0, c.semitones / 12.0);
    const double measured = test::estimateF0 (output, from, to);
    const double cents = 1200.0 * std::log2 (measured / target);
    EXPECT_LT (std::abs (cents), 2.0) << "measured " << measured << " Hz for " << target << " Hz";

    // No clicks: the steps between samples are no more uneven over time than the input's.
    const double inputPeakiness = test::stepPeakiness (input, from, to, 1024);
    const double outputPeakiness = test::stepPeakiness (output, from, to, 1024);
    EXPECT_LT (outputPeakiness, 1.1 * inputPeakiness);

    // The envelope stays where it was (formant factor 1).
    std::vector<double> grid;
    for (double hz = 300.0; hz <= 5000.0; hz += 50.0)
        grid.push_back (hz);
    const double halfWidth = 2.0 * std::max (target, c.f0);
    const auto before = test::smoothedEnvelopeDb (input, from, halfWidth, grid);
    const auto after = test::smoothedEnvelopeDb (output, from, halfWidth, grid);
    double meanDifference = 0.0;
    for (size_t i = 0; i < grid.size(); ++i)
        meanDifference += std::abs (after[i] - before[i]);
    meanDifference /= (double) grid.size();
    EXPECT_LT (meanDifference, 2.0);

    std::printf ("f0 %.0f Hz %+g st: pitch error %.4f cents, step peakiness %.2f (input %.2f), envelope %.2f dB\n", c.f0,
                 c.semitones, cents, outputPeakiness, inputPeakiness, meanDifference);
}

INSTANTIATE_TEST_SUITE_P (Vowels, SpectralEngineShiftTest,
                          ::testing::Values (ShiftCase { 147.0, 3.0 }, ShiftCase { 147.0, -5.0 }, ShiftCase { 294.0, 3.0 },
                                             ShiftCase { 294.0, -5.0 }));

} // namespace
} // namespace harlune
