/*
 * Pins down the rounding helpers with tables of inputs and exact integer results. Halves go away
 * from zero in one family and to the even neighbour in the other, with 32-bit and 64-bit results.
 * Input outside the result range saturates and NaN gives 0.
 */
#include "foundation/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace harlune
{

TEST (Rounding, FloatHalfAwayFromZero)
{
    // 0.49999997f is the float just below 0.5; adding 0.5 in float arithmetic would round up to 1
    // and give a wrong result. 8388607.5f is the largest float with a fraction.
    const struct { float x; int expected; } cases[] = {
        { 0.5f, 1 }, { -0.5f, -1 }, { 1.5f, 2 }, { 2.5f, 3 }, { -2.5f, -3 },
        { 0.49999997f, 0 }, { -0.49999997f, 0 }, { 1.4999999f, 1 }, { 0.0f, 0 }, { 7.6f, 8 }, { -7.6f, -8 },
        { 1000.5f, 1001 }, { 8388607.5f, 8388608 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfAwayFromZero (c.x), c.expected) << c.x;
}

TEST (Rounding, DoubleHalfAwayFromZero)
{
    const struct { double x; int expected; } cases[] = {
        { 1000.5, 1001 }, { -1000.5, -1001 }, { 0.5, 1 }, { 2.5, 3 }, { 0.49999999999, 0 },
        { 1.0005 * 1000.0, 1001 }, { 123456789.5, 123456790 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfAwayFromZero (c.x), c.expected) << c.x;

    // 2^32 + 0.5 needs the 64-bit form, as the result does not fit an int.
    EXPECT_EQ (roundHalfAwayFromZero64 (4294967296.5), 4294967297LL);
}

TEST (Rounding, HalfEven)
{
    // 8589934593.5 lies between an odd and an even integer and goes up to the even one, beyond 32
    // bits.
    const struct { double x; juce::int64 expected; } cases[] = {
        { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { -3.5, -4 },
        { 2.4999, 2 }, { 2.5001, 3 }, { 44100.0 * 1.5, 66150 }, { 8589934593.5, 8589934594LL },
    };
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfEven64 (c.x), c.expected) << c.x;
    EXPECT_EQ (roundHalfEven (2.5), 2);
}

TEST (Rounding, SaturatesAndMapsNaNToZero)
{
    // A plain C++ cast of NaN or an out-of-range value to int is undefined, so these results
    // depend on explicit handling.
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (roundHalfAwayFromZero (nanF), 0);
    EXPECT_EQ (roundHalfAwayFromZero (1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ (roundHalfAwayFromZero (-1e20f), std::numeric_limits<int>::min());
    EXPECT_EQ (roundHalfAwayFromZero (1e300), std::numeric_limits<int>::max());
    EXPECT_EQ (roundHalfAwayFromZero ((double) nanF), 0);
    EXPECT_EQ (roundHalfEven (-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ (roundHalfEven64 (std::numeric_limits<double>::infinity()), std::numeric_limits<juce::int64>::max());
}

} // namespace harlune
