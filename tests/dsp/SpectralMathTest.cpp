/*
 * Compares the spectral kernels and the phase wrap with double-precision library functions or
 * plain scalar loops. Inputs come from fixed seeds, so a failure repeats, with special points set
 * by hand where random values would miss them. Checks that must hold on every instruction set go
 * through forEveryKernelLevel, which switches the level that the spectral functions use and sets
 * the best one again afterwards. Results that involve one rounding or a plain selection are
 * compared exactly, the others within a few units of float precision.
 */
#include "dsp/SpectralMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace harlune
{
namespace
{

/** Runs a check once with the kernels of every instruction set this processor has, restoring
    the default level afterwards. */
template <typename Check>
void forEveryKernelLevel (Check&& check)
{
    // A failing ASSERT inside check leaves only that callable, so the loop goes on to the next
    // level and the restoring line is still reached. The trace adds the level to each failure
    // message, which the check itself does not know.
    const auto levels = spectral::availableKernelLevels();
    for (const auto level : levels)
    {
        spectral::setKernelLevel (level);
        SCOPED_TRACE ("kernel level " + std::to_string ((int) level));
        check();
    }
    spectral::setKernelLevel (levels.back());
}

TEST (SpectralMathTest, PhaseSineAndCosineMatchTheLibrary)
{
    std::mt19937 random (7);
    // The wide range reaches about 477 full turns from zero and so tests how large arguments are
    // reduced; the other inputs stay within 4 rad.
    std::uniform_real_distribution<float> wide (-3000.0f, 3000.0f), unit (-1.0f, 1.0f);
    const int n = 20000;
    std::vector<float> re ((size_t) n), im ((size_t) n), x ((size_t) n), out ((size_t) n), s ((size_t) n), c ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Every third point gets a tiny real part, which puts its angle close to pi / 2 or -pi /
        // 2, where im / re becomes very large.
        re[(size_t) i] = unit (random) * (i % 3 == 0 ? 1e-6f : 1.0f);
        im[(size_t) i] = unit (random);
        x[(size_t) i] = i % 2 == 0 ? wide (random) : unit (random) * 4.0f;
    }
    // Axes and the origin.
    re[0] = 0.0f; im[0] = 0.0f;
    // The negative real axis with im = +0 must give +pi. The next points must give -pi / 2 and pi
    // / 4, and the origin above must give 0, as atan2 does, although im / re is undefined there.
    re[1] = -1.0f; im[1] = 0.0f;
    re[2] = 0.0f; im[2] = -2.0f;
    re[3] = 1.0f; im[3] = 1.0f;

    spectral::phase (re.data(), im.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (out[(size_t) i], std::atan2 ((double) im[(size_t) i], (double) re[(size_t) i]), 3e-7) << i;

    spectral::sinCos (x.data(), s.data(), c.data(), n);
    spectral::cos (x.data(), out.data(), n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR (s[(size_t) i], std::sin ((double) x[(size_t) i]), 3e-7) << x[(size_t) i];
        ASSERT_NEAR (c[(size_t) i], std::cos ((double) x[(size_t) i]), 3e-7) << x[(size_t) i];
        // The separate cosine must return the very same float as the cosine from sinCos, so code
        // may switch between the two without changing its output.
        ASSERT_EQ (out[(size_t) i], c[(size_t) i]);
    }
}

TEST (SpectralMathTest, EveryKernelLevelMatchesTheLibrary)
{
    EXPECT_FALSE (spectral::availableKernelLevels().empty());
    std::mt19937 random (8);
    std::uniform_real_distribution<float> wide (-3000.0f, 3000.0f), unit (-1.0f, 1.0f);
    const int n = 4099; // every tail length of every width
    std::vector<float> re ((size_t) n), im ((size_t) n), x ((size_t) n), out ((size_t) n), s ((size_t) n), c ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        re[(size_t) i] = unit (random);
        // Here the imaginary part shrinks instead, which puts angles close to 0 or, with a
        // negative real part, close to pi and -pi, where a wrong sign is an error of a full turn.
        im[(size_t) i] = unit (random) * (i % 5 == 0 ? 1e-6f : 1.0f);
        x[(size_t) i] = i % 2 == 0 ? wide (random) : unit (random) * 4.0f;
    }
    re[0] = 0.0f;
    im[0] = 0.0f;
    forEveryKernelLevel (
        [&]
        {
            spectral::phase (re.data(), im.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out[(size_t) i], std::atan2 ((double) im[(size_t) i], (double) re[(size_t) i]), 3e-7) << i;
            spectral::sinCos (x.data(), s.data(), c.data(), n);
            spectral::magnitude (re.data(), im.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR (s[(size_t) i], std::sin ((double) x[(size_t) i]), 3e-7) << x[(size_t) i];
                ASSERT_NEAR (c[(size_t) i], std::cos ((double) x[(size_t) i]), 3e-7) << x[(size_t) i];
                ASSERT_NEAR (out[(size_t) i], std::hypot ((double) re[(size_t) i], (double) im[(size_t) i]), 2e-7) << i;
            }
            // The kernel picks one of its inputs by signed value, not by magnitude, so the match
            // is exact. A count of 16 fills blocks of 8 or 16 evenly, 37 leaves 5 over, and 1 and
            // 5 never fill a block.
            for (const int count : { 1, 5, 16, 37, n })
                ASSERT_EQ (spectral::largest (x.data(), count), *std::max_element (x.begin(), x.begin() + count)) << count;
        });
}

/** The fused kernels against their plain forms, at lengths that leave every possible tail. */
TEST (SpectralMathTest, PolarAndOscillatorMatchThePlainLoops)
{
    forEveryKernelLevel (
        []
        {
            std::mt19937 random (11);
            std::uniform_real_distribution<float> unit (-1.0f, 1.0f), wide (-40.0f, 40.0f);
            for (const int n : { 1, 3, 8, 13, 257, 1024 })
            {
                std::vector<float> re ((size_t) n), im ((size_t) n), phaseIn ((size_t) n), corr ((size_t) n), mag ((size_t) n);
                // A rotating phasor whose phase wraps often, with noise: many drops of more than pi.
                for (int i = 0; i < n; ++i)
                {
                    // Each step is between 2.1 and 3.3 rad. Without noise, i = 1 is at 2.7 and i =
                    // 2 at 5.4, which atan2 returns as about -0.88; that drop of 3.58 exceeds pi,
                    // so 2 pi is added and the phase reads 5.4 again.
                    const float angle = 2.7f * (float) i + 0.3f * unit (random);
                    const float radius = 0.5f + 0.4f * unit (random);
                    re[(size_t) i] = radius * std::cos (angle);
                    im[(size_t) i] = radius * std::sin (angle);
                    phaseIn[(size_t) i] = wide (random);
                    corr[(size_t) i] = unit (random);
                    mag[(size_t) i] = 0.5f + 0.5f * unit (random);
                }

                std::vector<float> phase ((size_t) n), modulus ((size_t) n);
                spectral::polar (re.data(), im.data(), phase.data(), modulus.data(), n);
                double offset = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    const double raw = std::atan2 ((double) im[(size_t) i], (double) re[(size_t) i]);
                    // Only drops are corrected. A rise of more than pi subtracts nothing, so the
                    // offset never decreases along the array.
                    if (i > 0 && raw < std::atan2 ((double) im[(size_t) i - 1], (double) re[(size_t) i - 1]) - M_PI)
                        offset += 2.0 * M_PI;
                    // The tolerance grows with the offset, because a float holds fewer decimals as
                    // the unwrapped phase gets larger.
                    ASSERT_NEAR (phase[(size_t) i], raw + offset, 1e-6 * (1.0 + offset)) << "n " << n << " i " << i;
                    ASSERT_NEAR (modulus[(size_t) i], std::hypot (re[(size_t) i], im[(size_t) i]), 1e-6) << "n " << n << " i " << i;
                }

                for (const bool corrected : { false, true })
                {
                    // The non-zero start shows that the kernel adds to the output and does not
                    // overwrite it.
                    std::vector<float> output ((size_t) n, 0.25f);
                    // The gain is mag + from + t * slope and is not limited at 0: at t = 1023 the
                    // ramp alone is 0.1 - 2.046 = -1.946, which outweighs any magnitude here and
                    // inverts the cosine.
                    const float from = 0.1f, slope = -0.002f, offsetPhase = 0.7f;
                    spectral::addOscillator (phaseIn.data(), corrected ? corr.data() : nullptr, offsetPhase, mag.data(), from, slope,
                                             output.data(), n);
                    for (int t = 0; t < n; ++t)
                    {
                        // The phase is summed in single precision, as the engine's phases are.
                        const float p = phaseIn[(size_t) t] + (corrected ? corr[(size_t) t] : 0.0f) + offsetPhase;
                        const double expected = 0.25 + std::cos ((double) p) * ((double) mag[(size_t) t] + from + t * (double) slope);
                        ASSERT_NEAR (output[(size_t) t], expected, 2e-6) << "n " << n << " t " << t << " corrected " << corrected;
                    }
                }
            }
        });
}

/** The track kernel gives exactly what the plain loop gives, with a band's phase or none. */
TEST (SpectralMathTest, ScaledTrackMatchesThePlainLoop)
{
    forEveryKernelLevel (
        []
        {
            std::mt19937 random (12);
            std::uniform_real_distribution<float> wide (-900.0f, 900.0f), unit (0.0f, 1.0f);
            for (const int n : { 1, 9, 17, 257 })
            {
                std::vector<float> phaseIn ((size_t) n), magnitudeIn ((size_t) n);
                for (int i = 0; i < n; ++i)
                {
                    phaseIn[(size_t) i] = wide (random);
                    magnitudeIn[(size_t) i] = unit (random);
                }
                // The phase scales by factor * phaseScale = 2.538, measured from the first input
                // value and not from zero. An input that has risen by 10 rad gives -1.3 + 25.38 =
                // 24.08.
                const float phaseScale = 2.7f, start = -1.3f, factor = 0.94f, magnitudeScale = 0.6f;
                for (const bool withPhase : { true, false })
                {
                    std::vector<float> phaseOut ((size_t) n), magnitudeOut ((size_t) n);
                    // A null phase input stands for no movement: the whole phase output then holds
                    // start, while the magnitudes are scaled as usual.
                    spectral::scaleTrack (withPhase ? phaseIn.data() : nullptr, phaseScale, start, factor, magnitudeIn.data(),
                                          magnitudeScale, phaseOut.data(), magnitudeOut.data(), n);
                    ASSERT_EQ (phaseOut[0], start);
                    for (int i = 0; i < n; ++i)
                    {
                        const double turned = withPhase ? (double) phaseIn[(size_t) i] - phaseIn[0] : 0.0;
                        const double turn = (double) factor * phaseScale * turned;
                        // The allowed error grows with the turn, since large phases round more
                        // coarsely. The magnitude below is a single float product and must match
                        // exactly.
                        ASSERT_NEAR (phaseOut[(size_t) i], start + turn, 4e-7 * (1.0 + std::abs (turn))) << "n " << n << " i " << i;
                        ASSERT_EQ (magnitudeOut[(size_t) i], magnitudeIn[(size_t) i] * magnitudeScale) << "n " << n << " i " << i;
                    }
                }
            }
        });
}

TEST (SpectralMathTest, WrapMapsIntoTheHalfOpenCircle)
{
    for (const float x : { 0.0f, 3.0f, 3.2f, -3.2f, 10.0f, -10.0f, 100.0f })
    {
        const float w = spectral::wrap (x);
        EXPECT_GT (w, -spectral::pi - 1e-6f);
        EXPECT_LE (w, spectral::pi + 1e-6f);
        // The difference must be a whole number of turns, or a result that is merely in range
        // would pass: 3.2 becomes about -3.083, one turn lower, and 100 becomes about -0.531,
        // sixteen turns lower.
        EXPECT_NEAR (std::remainder ((double) x - w, 2.0 * M_PI), 0.0, 1e-5) << x;
    }
    // The circle is open at -pi and closed at pi, so the lower end maps to the upper one.
    EXPECT_NEAR (spectral::wrap (-spectral::pi), spectral::pi, 1e-6f);
}

} // namespace
} // namespace harlune
