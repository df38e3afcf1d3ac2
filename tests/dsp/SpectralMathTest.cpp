#include "dsp/SpectralMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace harlune
{
namespace
{

TEST (SpectralMathTest, PhaseSineAndCosineMatchTheLibrary)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wide (-3000.0f, 3000.0f), unit (-1.0f, 1.0f);
    const int n = 20000;
    std::vector<float> re ((size_t) n), im ((size_t) n), x ((size_t) n), out ((size_t) n), s ((size_t) n), c ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        re[(size_t) i] = unit (random) * (i % 3 == 0 ? 1e-6f : 1.0f);
        im[(size_t) i] = unit (random);
        x[(size_t) i] = i % 2 == 0 ? wide (random) : unit (random) * 4.0f;
    }
    // Axes and the origin.
    re[0] = 0.0f; im[0] = 0.0f;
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
        ASSERT_EQ (out[(size_t) i], c[(size_t) i]);
    }
}

TEST (SpectralMathTest, WrapMapsIntoTheHalfOpenCircle)
{
    for (const float x : { 0.0f, 3.0f, 3.2f, -3.2f, 10.0f, -10.0f, 100.0f })
    {
        const float w = spectral::wrap (x);
        EXPECT_GT (w, -spectral::pi - 1e-6f);
        EXPECT_LE (w, spectral::pi + 1e-6f);
        EXPECT_NEAR (std::remainder ((double) x - w, 2.0 * M_PI), 0.0, 1e-5) << x;
    }
    EXPECT_NEAR (spectral::wrap (-spectral::pi), spectral::pi, 1e-6f);
}

} // namespace
} // namespace harlune
