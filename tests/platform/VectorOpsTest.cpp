/*
 * Checks the vector functions in three ways: small inputs with known results, random inputs
 * against a plain or double-precision calculation, and hashes of the result bits. The functions
 * take raw pointers and an element count, and the lengths are chosen to reach both whole blocks of
 * lanes and the tail left after them. Where rounding may differ the tests allow a bound; elsewhere
 * they ask for equal values. The random generators have fixed seeds, so a failure comes back on
 * the next run.
 */
#include "platform/VectorOps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace harlune
{
namespace
{
    // A NaN is unequal even to itself, so results that should be NaN are checked with std::isnan
    // and not with EXPECT_EQ.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Has to stay a float: std::nextafter in the accuracy tests picks its overload from both
    // arguments, and a double infinity would make it step by the far smaller unit of a double.
    const float inf = std::numeric_limits<float>::infinity();
}

TEST (VectorOps, ElementWiseArithmetic)
{
    const std::vector<float> a { 1.0f, -2.0f, 3.0f, 0.5f };
    const std::vector<float> b { 4.0f, 5.0f, -6.0f, 2.0f };
    const std::vector<float> c { 0.5f, 0.25f, 1.0f, -1.0f };
    std::vector<float> out (4);

    vec::add (a.data(), b.data(), out.data(), 4);
    // Plain equality works because the results are exact in float or, like -2 / 5, round to the
    // same float as the literal. out is reused, so a call that skipped an element would leave the
    // previous result there.
    EXPECT_EQ (out, (std::vector<float> { 5.0f, 3.0f, -3.0f, 2.5f }));
    vec::subtract (a.data(), b.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { -3.0f, -7.0f, 9.0f, -1.5f }));
    vec::multiply (a.data(), b.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 4.0f, -10.0f, -18.0f, 1.0f }));
    vec::divide (a.data(), b.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 0.25f, -0.4f, -0.5f, 0.25f }));
    vec::addScalar (a.data(), 1.5f, out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 2.5f, -0.5f, 4.5f, 2.0f }));
    vec::multiplyScalar (a.data(), -2.0f, out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { -2.0f, 4.0f, -6.0f, -1.0f }));
    // Computes a * b + c for each element, as in -2 * 5 + 0.25 = -9.75. These values are exact, so
    // a fused and a separately rounded multiply-add agree here; the hash test is the one that pins
    // the rounding.
    vec::multiplyAdd (a.data(), b.data(), c.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 4.5f, -9.75f, -17.0f, 0.0f }));
    vec::multiplyScalarAdd (a.data(), 2.0f, c.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 2.5f, -3.75f, 7.0f, 0.0f }));
    vec::abs (a.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 1.0f, 2.0f, 3.0f, 0.5f }));
    vec::ramp (1.0f, 0.5f, out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 1.0f, 1.5f, 2.0f, 2.5f }));
    // Each output includes its own input element, so the last one, 2.5, equals the sum of a
    // checked further down.
    vec::runningSum (a.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 1.0f, -1.0f, 2.0f, 2.5f }));
    vec::fill (out.data(), 7.0f, 4);
    EXPECT_EQ (out, (std::vector<float> (4, 7.0f)));
    vec::clear (out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> (4, 0.0f)));

    EXPECT_EQ (vec::sum (a.data(), 4), 2.5f);
    EXPECT_EQ (vec::dot (a.data(), b.data(), 4), -23.0f);
    EXPECT_EQ (vec::sum (a.data(), 0), 0.0f);

    // In place: the output may be an input.
    auto inPlace = a;
    vec::multiply (inPlace.data(), b.data(), inPlace.data(), 4);
    EXPECT_EQ (inPlace, (std::vector<float> { 4.0f, -10.0f, -18.0f, 1.0f }));
}

TEST (VectorOps, TranscendentalAndComplex)
{
    const std::vector<float> x { 0.0f, 0.5f, -1.25f, 3.0f };
    const std::vector<float> re { 3.0f, 0.0f, -1.0f, 0.0f };
    const std::vector<float> im { 4.0f, 2.0f, 0.0f, -1.0f };
    std::vector<float> out (4), out2 (4);

    vec::sinCos (x.data(), out.data(), out2.data(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (out[i], std::sin (x[i]));
        EXPECT_FLOAT_EQ (out2[i], std::cos (x[i]));
    }
    vec::sin (x.data(), out2.data(), 4);
    // out still holds the sines from sinCos. Both functions must agree exactly, whereas
    // EXPECT_FLOAT_EQ above allows four units in the last place.
    EXPECT_EQ (out2, out);

    const std::vector<float> positive { 1.0f, 10.0f, 0.001f, 1e-9f };
    vec::log10 (positive.data(), out.data(), 4);
    EXPECT_FLOAT_EQ (out[0], 0.0f);
    EXPECT_FLOAT_EQ (out[1], 1.0f);
    EXPECT_FLOAT_EQ (out[2], -3.0f);
    EXPECT_FLOAT_EQ (out[3], -9.0f);

    vec::magnitude (re.data(), im.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 5.0f, 2.0f, 1.0f, 1.0f }));
    vec::squaredMagnitude (re.data(), im.data(), out.data(), 4);
    EXPECT_EQ (out, (std::vector<float> { 25.0f, 4.0f, 1.0f, 1.0f }));
    // The real part comes first, the reverse of atan2 (im, re). The pair (-1, 0) gives pi and (0,
    // -1) gives -pi / 2, so swapped arguments or a lost quadrant would show.
    vec::phase (re.data(), im.data(), out.data(), 4);
    EXPECT_FLOAT_EQ (out[0], std::atan2 (4.0f, 3.0f));
    EXPECT_FLOAT_EQ (out[1], (float) M_PI_2);
    EXPECT_FLOAT_EQ (out[2], (float) M_PI);
    EXPECT_FLOAT_EQ (out[3], (float) -M_PI_2);
}

TEST (VectorOps, MinimumAndMaximumSkipNaN)
{
    struct Case
    {
        std::vector<float> values;
        float min, max, maxMagnitude;
    };
    // The pair -5 and 4 tells the maximum, 4, from the largest magnitude, 5. A NaN is passed over
    // wherever it stands, also in first place, as long as one number is present.
    const Case cases[] = {
        { { 3.0f, -1.0f, 2.0f }, -1.0f, 3.0f, 3.0f },
        { { -5.0f, 4.0f }, -5.0f, 4.0f, 5.0f },
        { { 1.0f, nan, nan, nan }, 1.0f, 1.0f, 1.0f }, // a silent analysis frame
        { { nan, 0.25f, nan, -0.5f }, -0.5f, 0.25f, 0.5f },
        { { inf, 2.0f }, 2.0f, inf, inf },
    };
    for (const auto& c : cases)
    {
        const int n = (int) c.values.size();
        EXPECT_EQ (vec::minimum (c.values.data(), n), c.min);
        EXPECT_EQ (vec::maximum (c.values.data(), n), c.max);
        EXPECT_EQ (vec::maximumMagnitude (c.values.data(), n), c.maxMagnitude);
    }

    // Longer arrays run in lanes: the extreme may sit in any lane or in the tail, among NaNs.
    for (int n : { 8, 17, 64, 803 })
        for (int at : { 0, 5, n / 2, n - 1 })
        {
            std::vector<float> v ((size_t) n);
            // The numbers stay within -3 to 3, so the 9 or -9 put in at one place is the sole
            // extreme. If that place held a NaN, as index 4 does for n = 8, it is replaced.
            // Lengths 8 and 64 divide evenly by four and eight, while 17 and 803 leave one and
            // three elements over.
            for (int i = 0; i < n; ++i)
                v[(size_t) i] = i % 3 == 1 ? nan : (float) (i % 7) - 3.0f;
            v[(size_t) at] = -9.0f;
            EXPECT_EQ (vec::minimum (v.data(), n), -9.0f) << n << " " << at;
            EXPECT_EQ (vec::maximumMagnitude (v.data(), n), 9.0f) << n << " " << at;
            v[(size_t) at] = 9.0f;
            EXPECT_EQ (vec::maximum (v.data(), n), 9.0f) << n << " " << at;
            std::fill (v.begin(), v.end(), nan);
            EXPECT_TRUE (std::isnan (vec::minimum (v.data(), n)));
        }

    const std::vector<float> allNaN { nan, nan };
    EXPECT_TRUE (std::isnan (vec::minimum (allNaN.data(), 2)));
    EXPECT_TRUE (std::isnan (vec::maximum (allNaN.data(), 2)));
    // No elements and nothing but NaN are different cases: an empty array gives the starting value
    // that any number would replace or equal, while an array of NaNs gives NaN.
    EXPECT_EQ (vec::minimum (allNaN.data(), 0), inf);
    EXPECT_EQ (vec::maximum (allNaN.data(), 0), -inf);
    EXPECT_EQ (vec::maximumMagnitude (allNaN.data(), 0), 0.0f);
}

// The magnitude runs four lanes at a time, with a scalar tail: the same bits as the plain
// formula everywhere.
TEST (VectorOps, MagnitudeEqualsThePlainFormula)
{
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> value (-1e3f, 1e3f);
    // 37 makes nine blocks of four and a tail of one.
    std::vector<float> re (37), im (37), out (37);
    for (size_t i = 0; i < re.size(); ++i)
        re[i] = value (rng), im[i] = value (rng);
    // Index 5 is the second lane of the second block, so a NaN that spread to its neighbours 4, 6
    // and 7 would be noticed.
    re[5] = nan;
    vec::magnitude (re.data(), im.data(), out.data(), 37);
    for (size_t i = 0; i < re.size(); ++i)
    {
        const float plain = std::sqrt (re[i] * re[i] + im[i] * im[i]);
        if (std::isnan (plain))
            EXPECT_TRUE (std::isnan (out[i])) << i;
        else
            EXPECT_EQ (out[i], plain) << i;
    }
}

// Sums in lanes differ from the ordered sum only in rounding: both stay within a few units of
// the exact (double) sum, at every length around the lane width.
TEST (VectorOps, SumInLanesIsTheSumUpToRounding)
{
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> value (0.0f, 2.0f);
    for (int n : { 0, 1, 7, 8, 9, 400, 1598, 4099 })
    {
        std::vector<float> a ((size_t) n);
        double exact = 0.0, exactWithOffset = 0.0;
        for (auto& v : a)
        {
            v = value (rng);
            exact += v;
            // The offset is added in float and the result widened afterwards, so each term carries
            // the rounding of v + 0.1f and just the summing is done in double.
            exactWithOffset += (double) (v + 0.1f);
        }
        // The bound grows with the sum but never falls below 1e-6, which leaves room at length 0.
        // For n = 4099 the sum is near 4099 and the bound near 0.0041, about eight float steps at
        // that size. No value is negative, so cancellation cannot shrink the sum the bound is
        // taken from.
        const double bound = 1e-6 * std::max (1.0, exact);
        EXPECT_NEAR (vec::sumInLanes (a.data(), n), exact, bound) << n;
        EXPECT_NEAR (vec::sumInLanesWithOffset (a.data(), 0.1f, n), exactWithOffset, bound) << n;
    }
    const std::vector<float> ones (17, 1.0f);
    // Small whole numbers add without rounding in any order, so two blocks of eight and one more
    // must give exactly 17.
    EXPECT_EQ (vec::sumInLanes (ones.data(), 17), 17.0f);
}

// The vectorised log10 against the double-precision logarithm, over the whole range of
// positive normal floats and the magnitudes the analysis takes it of; special values exactly as
// the C library gives them, also where they share a block with ordinary numbers, and in place.
TEST (VectorOps, Log10IsAccurateToTwoUnitsInTheLastPlace)
{
    std::vector<float> x;
    std::mt19937 rng (5);
    // Drawing the bit pattern and not the value gives each exponent the same share of samples;
    // values drawn evenly up to the largest float would almost all be huge.
    std::uniform_int_distribution<std::uint32_t> anyNormal (0x00800000u, 0x7f7fffffu);
    // The logarithm crosses zero at 1, where the unit of the result shrinks with it, so half of
    // the samples are spent here.
    std::uniform_real_distribution<float> nearOne (0.5f, 2.0f);
    for (int i = 0; i < 200000; ++i)
    {
        const std::uint32_t bits = anyNormal (rng);
        float v;
        std::memcpy (&v, &bits, sizeof v);
        x.push_back (v);
        x.push_back (nearOne (rng));
    }
    // 1.0f + 1e-7f and 1.0f - 6e-8f round to the floats next to 1 on either side; the last two
    // values are the smallest normal and the largest finite float. The check on out.size() - 8
    // relies on 10 being the second of these nine.
    for (float v : { 1.0f, 10.0f, 0.1f, 1e-9f, 1.0f + 1e-7f, 1.0f - 6e-8f, std::sqrt (0.5f), 1.1754944e-38f, 3.4028235e38f })
        x.push_back (v);

    std::vector<float> out (x.size());
    vec::log10 (x.data(), out.data(), (int) x.size());
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double exact = std::log10 ((double) x[i]);
        // One unit is the gap from the rounded result to the next float above: for a result of 1
        // that is about 1.2e-7, so an error up to 2.4e-7 passes. At x = 1 the exact result is 0,
        // and the tiny divisor lets practically nothing but 0 through.
        const double ulp = std::nextafter (std::abs ((float) exact), inf) - std::abs ((float) exact);
        worst = std::max (worst, std::abs (out[i] - exact) / (exact == 0.0 ? 1e-45 : ulp));
    }
    EXPECT_LE (worst, 2.0);
    EXPECT_EQ (out[out.size() - 8], 1.0f);   // log10 (10)

    std::vector<float> special { 2.0f, 0.0f, -0.0f, -1.0f, 1e-40f, inf, -inf, nan, 100.0f };
    std::vector<float> expected;
    // The expected values are taken first, because the call after the loop overwrites its own
    // input.
    for (float v : special)
        expected.push_back (std::log10 (v));
    vec::log10 (special.data(), special.data(), (int) special.size());
    for (size_t i = 0; i < special.size(); ++i)
    {
        if (std::isnan (expected[i]))
            EXPECT_TRUE (std::isnan (special[i])) << i;
        else
            EXPECT_EQ (special[i], expected[i]) << i;
    }
}

// The vectorised tanh against the double-precision one: over every magnitude the networks meet
// (and the ones where it turns into +-1), around the switch between its two forms, and for the
// special values.
TEST (VectorOps, TanhIsAccurateToTwoUnitsInTheLastPlace)
{
    std::vector<float> x;
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> wide (-12.0f, 12.0f), narrow (-0.7f, 0.7f);
    for (int i = 0; i < 200000; ++i)
    {
        x.push_back (wide (rng));
        x.push_back (narrow (rng));
    }
    // 0.625f and the float just below it take one form each. 9 to 10 is where the result reaches
    // 1: at 9 it falls short by about 3.05e-8, just over half the float step below 1, and at 10 by
    // about 4e-9, which rounds to 1.
    for (float v : { 0.625f, std::nextafter (0.625f, 0.0f), 9.0f, 9.01f, 10.0f, 1e-20f, 1e-40f, 3.4028235e38f })
    {
        x.push_back (v);
        x.push_back (-v);
    }

    std::vector<float> out (x.size());
    vec::tanh (x.data(), out.data(), (int) x.size());
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double exact = std::tanh ((double) x[i]);
        const float rounded = (float) exact;
        const double ulp = std::nextafter (std::abs (rounded), inf) - std::abs (rounded);
        worst = std::max (worst, std::abs (out[i] - exact) / ulp);
        EXPECT_EQ (std::signbit (out[i]), std::signbit (x[i])) << x[i];
    }
    EXPECT_LE (worst, 2.0);

    std::vector<float> special { 0.0f, -0.0f, inf, -inf, nan, 20.0f, -20.0f };
    vec::tanh (special.data(), special.data(), (int) special.size());
    EXPECT_EQ (special[0], 0.0f);
    // -0.0f compares equal to 0.0f, so only the sign bit can show that the negative zero was kept.
    EXPECT_TRUE (std::signbit (special[1]));
    EXPECT_EQ (special[2], 1.0f);
    EXPECT_EQ (special[3], -1.0f);
    EXPECT_TRUE (std::isnan (special[4]));
    EXPECT_EQ (special[5], 1.0f);
    EXPECT_EQ (special[6], -1.0f);
}


// The operations compiled in a baseline and an AVX2 form (one of which the processor picks when
// the program loads) hash their results to fixed values: so the form this processor runs, and
// the baseline one of a build configured with HARLUNE_BASELINE_VECTORS, give the same bits as
// each other and as on a processor without AVX2. Lengths up to 67 take every tail after four
// and eight lanes. A change that is meant to move these results sets the new hashes, which the
// failures print.
TEST (VectorOps, BothVectorFormsGiveTheSameBits)
{
    std::uint32_t seed = 12345;
    const auto uniform = [&seed] (float lo, float hi) {
        // The hashes rest on these exact inputs, so they come from plain unsigned arithmetic that
        // wraps the same everywhere; the standard distributions may give different values in
        // another library. The upper 24 bits fit a float exactly and scale to 0 up to just below
        // 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((float) (seed >> 8) * 0x1p-24f);
    };
    const auto positive = [&seed] {   // 2^-30 to 2^30, assembled from its bits
        seed = seed * 1664525u + 1013904223u;
        // The top six bits give 0 to 63, reduced to 0 to 59, so the biased exponent runs from 97
        // to 156, that is 2^-30 to 2^29. A second draw fills the 23 mantissa bits.
        const std::uint32_t exponent = 97 + (seed >> 26) % 60;
        seed = seed * 1664525u + 1013904223u;
        return std::bit_cast<float> ((exponent << 23) | (seed >> 9));
    };
    std::map<std::string, std::uint64_t> hashes;
    const auto hash = [&hashes] (const std::string& name, const float* values, int n) {
        // The starting value is set on the first use of a name; later calls carry on from the hash
        // so far. One differing bit at any length therefore changes the final value, and the order
        // of lengths and elements counts too.
        auto& h = hashes.try_emplace (name, 14695981039346656037ull).first->second;
        const auto* bytes = reinterpret_cast<const unsigned char*> (values);
        for (size_t i = 0; i < (size_t) n * sizeof (float); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };

    std::vector<int> lengths;
    for (int n = 1; n <= 67; ++n)
        lengths.push_back (n);
    lengths.push_back (1000);
    for (const int n : lengths)
    {
        std::vector<float> a ((size_t) n), b ((size_t) n), c ((size_t) n), p ((size_t) n), wide ((size_t) n),
            out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // All five arrays draw from the one seed, so each element takes six draws, two of them
            // in positive(). Reordering these lines, or adding a draw, would move every hash.
            a[(size_t) i] = uniform (-3.0f, 3.0f);
            b[(size_t) i] = uniform (-3.0f, 3.0f);
            c[(size_t) i] = uniform (-3.0f, 3.0f);
            p[(size_t) i] = positive();
            wide[(size_t) i] = uniform (-12.0f, 12.0f);
        }
        const auto each = [&] (const std::string& name, auto operation) {
            operation();
            hash (name, out.data(), n);
        };
        each ("add", [&] { vec::add (a.data(), b.data(), out.data(), n); });
        each ("subtract", [&] { vec::subtract (a.data(), b.data(), out.data(), n); });
        each ("multiply", [&] { vec::multiply (a.data(), b.data(), out.data(), n); });
        each ("addScalar", [&] { vec::addScalar (a.data(), 0.3f, out.data(), n); });
        each ("multiplyScalar", [&] { vec::multiplyScalar (a.data(), 0.3f, out.data(), n); });
        each ("multiplyAdd", [&] { vec::multiplyAdd (a.data(), b.data(), c.data(), out.data(), n); });
        each ("multiplyScalarAdd", [&] { vec::multiplyScalarAdd (a.data(), 0.7f, c.data(), out.data(), n); });
        each ("log10", [&] { vec::log10 (p.data(), out.data(), n); });
        each ("tanh", [&] { vec::tanh (wide.data(), out.data(), n); });
        each ("squaredMagnitude", [&] { vec::squaredMagnitude (a.data(), b.data(), out.data(), n); });

        // Has to come after the operations above, which would otherwise carry the NaN into out and
        // its hashes. At n = 1 it replaces the sole element, so the extremes are then taken of
        // nothing but NaN.
        a[(size_t) (n / 2)] = nan;   // the extremes skip it
        const float reductions[] = { vec::sumInLanesWithOffset (b.data(), 0.25f, n), vec::minimum (a.data(), n),
                                     vec::maximum (a.data(), n), vec::maximumMagnitude (a.data(), n) };
        hash ("reductions", reductions, 4);
    }

    const std::map<std::string, std::uint64_t> expected {
        { "add", 0x6dd5b057ae6ba97aull },
        { "subtract", 0x2d685324f4557df5ull },
        { "multiply", 0xc9c6e8affd7a07bdull },
        { "addScalar", 0xd543526796200456ull },
        { "multiplyScalar", 0x0202ade2247558acull },
        { "multiplyAdd", 0xa3f317fe093f03e4ull },
        { "multiplyScalarAdd", 0xa9b255eb22b4c459ull },
        { "log10", 0x2677e87ec1b49a76ull },
        { "tanh", 0x6de4cbda973a8b56ull },
        { "squaredMagnitude", 0x1f06d427095a4fccull },
        { "reductions", 0xe022ccedf01636deull },
    };
    // The loop goes over the expected names, so a newly hashed operation is compared only once it
    // has an entry here. A name that was never hashed reads as 0 and fails.
    for (const auto& [name, value] : expected)
        EXPECT_EQ (hashes[name], value) << name << ": 0x" << std::hex << hashes[name];
}

} // namespace harlune
