/*
 * Runs the transforms handed out by FftSetup::forLength over the supported lengths and compares
 * them with a quadratic double-precision reference, with the input scaled by the length after a
 * round trip, or with an earlier run of the same transform. Seeded random signals supply most
 * inputs, and relativeError reduces a whole spectrum or signal to one figure to hold against a
 * tolerance. Where the claim is that memory position or threads make no difference, the comparison
 * is exact instead. Setups are used through plain pointers that the tests never free.
 */
#include "platform/FftBuffer.h"
#include "platform/FftSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace harlune
{
namespace
{
    // Powers of two from 32 to 16384, then 5 * 1024 and 5 * 2048. Tests that need the naive
    // reference skip entries above 5120 one by one, so the order of the list does not matter.
    const int allLengths[] = { 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 5120, 10240 };

    // A complex signal held as two separate arrays, as the transforms take it. Both arrays must
    // have the same length, because naiveDft takes n from re alone and indexes im with it.
    struct Signal
    {
        std::vector<float> re, im;
    };

    // The same n and seed give the same signal on every run, so a failure can be repeated. Real
    // and imaginary parts are drawn in turn from one generator; drawing all of re first would give
    // a different signal.
    Signal randomSignal (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.re[(size_t) i] = dist (rng);
            s.im[(size_t) i] = dist (rng);
        }
        return s;
    }

    // Root of the summed squared error over the summed squared reference, with both parts pooled.
    // For a reference of 3 + 4i and a result of 3 + 4.05i this is 0.05 / 5 = 0.01. Pooling lets
    // the expected imaginary part be all zero, as in the real round trips, as long as the real
    // part is not. The raw pointers must reach at least expectedRe.size() elements.
    double relativeError (const std::vector<double>& expectedRe, const std::vector<double>& expectedIm,
                          const float* re, const float* im)
    {
        double diff = 0.0, norm = 0.0;
        for (size_t i = 0; i < expectedRe.size(); ++i)
        {
            diff += std::pow (re[i] - expectedRe[i], 2.0) + std::pow (im[i] - expectedIm[i], 2.0);
            norm += expectedRe[i] * expectedRe[i] + expectedIm[i] * expectedIm[i];
        }
        return std::sqrt (diff / norm);
    }

    // Reference transform in double precision, with the twiddles reduced modulo n.
    void naiveDft (const Signal& x, double sign, std::vector<double>& re, std::vector<double>& im)
    {
        const auto n = x.re.size();
        re.assign (n, 0.0);
        im.assign (n, 0.0);
        for (size_t k = 0; k < n; ++k)
            for (size_t j = 0; j < n; ++j)
            {
                // The product is reduced as an integer, so the angle stays below one turn and
                // loses no precision at high indices. With n = 1024 and j = k = 1023 the product
                // 1046529 leaves 1, a single step instead of 1022 turns and a step.
                const double angle = sign * 2.0 * M_PI * (double) ((j * k) % n) / (double) n;
                // Complex product of x[j] and cos + i sin, added up without any 1 / n factor. A
                // sign of -1 gives the forward transform and +1 the inverse.
                re[k] += x.re[j] * std::cos (angle) - x.im[j] * std::sin (angle);
                im[k] += x.re[j] * std::sin (angle) + x.im[j] * std::cos (angle);
            }
    }
}

TEST (FftSetup, SupportsExactlyTheDocumentedLengths)
{
    for (int n : allLengths)
    {
        EXPECT_TRUE (FftSetup::isSupportedLength (n)) << n;
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE (FftSetup::forLength (n), nullptr) << n;
        EXPECT_EQ (FftSetup::forLength (n)->getLength(), n);
    }

    // Besides zero and a negative value, the list takes 16 and 20480 and 32768, which continue the
    // two series just outside their ends, and numbers in between that belong to neither series.
    for (int n : { 0, -1024, 16, 31, 1000, 3000, 5000, 20480, 32768 })
    {
        EXPECT_FALSE (FftSetup::isSupportedLength (n)) << n;
        EXPECT_EQ (FftSetup::forLength (n), nullptr) << n;
    }
}

TEST (FftSetup, IsMadeOncePerLength)
{
    // Compares addresses, not contents: a second request must give the very same object.
    EXPECT_EQ (FftSetup::forLength (4096), FftSetup::forLength (4096));
    EXPECT_NE (FftSetup::forLength (4096), FftSetup::forLength (2048));
}

TEST (FftSetup, ForwardMatchesNaiveDftAndInverseUsesPositiveSign)
{
    for (int n : allLengths)
    {
        if (n > 5120)
            continue; // the naive reference is quadratic

        SCOPED_TRACE (n);
        const auto x = randomSignal (n, (unsigned) n);
        const auto* fft = FftSetup::forLength (n);
        std::vector<float> re ((size_t) n), im ((size_t) n);
        std::vector<double> expectedRe, expectedIm;

        fft->forward (x.re.data(), x.im.data(), re.data(), im.data());
        naiveDft (x, -1.0, expectedRe, expectedIm);
        EXPECT_LE (relativeError (expectedRe, expectedIm, re.data(), im.data()), 1e-4);

        // The inverse gets the original signal rather than the spectrum from above, so its sign is
        // checked on its own. A round trip would also succeed if both directions had their signs
        // swapped.
        fft->inverse (x.re.data(), x.im.data(), re.data(), im.data());
        naiveDft (x, 1.0, expectedRe, expectedIm);
        EXPECT_LE (relativeError (expectedRe, expectedIm, re.data(), im.data()), 1e-4);
    }
}

TEST (FftSetup, ForwardThenInverseMultipliesByLength)
{
    for (int n : allLengths)
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, 7u + (unsigned) n);
        const auto* fft = FftSetup::forLength (n);
        std::vector<float> specRe ((size_t) n), specIm ((size_t) n), re ((size_t) n), im ((size_t) n);

        fft->forward (x.re.data(), x.im.data(), specRe.data(), specIm.data());
        fft->inverse (specRe.data(), specIm.data(), re.data(), im.data());

        std::vector<double> expectedRe ((size_t) n), expectedIm ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // Neither direction divides by n, so a round trip returns n times the input and the
            // reference is scaled to match.
            expectedRe[i] = (double) n * x.re[i];
            expectedIm[i] = (double) n * x.im[i];
        }
        EXPECT_LE (relativeError (expectedRe, expectedIm, re.data(), im.data()), 1e-5);
    }
}

// Results must not depend on where the caller's arrays lie or whether they overlap.
TEST (FftSetup, UnalignedAndInPlaceArraysGiveIdenticalResults)
{
    const int n = 1024;
    const auto x = randomSignal (n, 99);
    const auto* fft = FftSetup::forLength (n);

    std::vector<float> re ((size_t) n), im ((size_t) n);
    fft->forward (x.re.data(), x.im.data(), re.data(), im.data());

    // Arrays one float off the allocator's alignment.
    std::vector<float> in (2 * (size_t) n + 2), out (2 * (size_t) n + 2);
    // The real part fills elements 1 .. n and the imaginary part n + 2 .. 2n + 1. Element n + 1
    // stays free between them, and the last value lands on the final element of the 2n + 2
    // allocated.
    std::copy (x.re.begin(), x.re.end(), in.begin() + 1);
    std::copy (x.im.begin(), x.im.end(), in.begin() + n + 2);
    fft->forward (in.data() + 1, in.data() + n + 2, out.data() + 1, out.data() + n + 2);
    for (int i = 0; i < n; ++i)
    {
        // A tolerance of zero demands equal values, and the assertion stops at the first
        // difference instead of reporting up to 1024 of them.
        ASSERT_NEAR (out[(size_t) i + 1], re[(size_t) i], 0.0f);
        ASSERT_NEAR (out[(size_t) (i + n + 2)], im[(size_t) i], 0.0f);
    }

    // A copy, because the transform overwrites its own input here. The reference in re and im
    // still comes from the first, separate run.
    auto inPlace = x;
    fft->forward (inPlace.re.data(), inPlace.im.data(), inPlace.re.data(), inPlace.im.data());
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR (inPlace.re[(size_t) i], re[(size_t) i], 0.0f);
        ASSERT_NEAR (inPlace.im[(size_t) i], im[(size_t) i], 0.0f);
    }
}

TEST (FftSetup, ConcurrentTransformsGiveIdenticalResults)
{
    const int lengths[] = { 1024, 4096, 5120 };
    struct Expected
    {
        Signal input;
        std::vector<float> re, im;
    };
    // Filled on the main thread before any worker starts and only read afterwards, so the workers
    // share it without a lock. Entry k belongs to lengths[k].
    std::vector<Expected> expected;
    for (int n : lengths)
    {
        Expected e { randomSignal (n, 3u * (unsigned) n), std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        FftSetup::forLength (n)->forward (e.input.re.data(), e.input.im.data(), e.re.data(), e.im.data());
        expected.push_back (std::move (e));
    }

    // Lengths not asked for yet in this test: their first use races between the threads
    // (when this test runs on its own).
    const int plannedConcurrently[] = { 2048, 8192, 10240, 16384 };
    // One slot per thread, sized up front: each worker appends only to its own inner vector, and
    // the outer one never reallocates while they run.
    std::vector<std::vector<const FftSetup*>> seen (8);

    // Workers count failures in their own element, and the expectations are checked on the main
    // thread after the joins.
    std::vector<int> mismatches (8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t]
        {
            for (int n : plannedConcurrently)
            {
                const auto* setup = FftSetup::forLength (n);
                seen[(size_t) t].push_back (setup);
                std::vector<float> a ((size_t) n, 1.0f), b ((size_t) n, 0.0f), c ((size_t) n), d ((size_t) n);
                setup->forward (a.data(), b.data(), c.data(), d.data());
                // The input is all ones, so bin 0 is their sum, n. That is a whole number which
                // float holds exactly, hence the exact comparison.
                if (c[0] != (float) n)
                    ++mismatches[(size_t) t];
            }
            // 50 rounds over three lengths make 150 transforms per thread, all through the shared
            // setups but into buffers local to each pass.
            for (int round = 0; round < 50; ++round)
                for (size_t k = 0; k < expected.size(); ++k)
                {
                    const auto& e = expected[k];
                    const auto n = e.re.size();
                    std::vector<float> re (n), im (n);
                    FftSetup::forLength (lengths[k])->forward (e.input.re.data(), e.input.im.data(), re.data(), im.data());
                    if (re != e.re || im != e.im)
                        ++mismatches[(size_t) t];
                }
        });
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (mismatches[(size_t) t], 0) << "thread " << t;
        // Pointers are compared with those of thread 0, so threads that raced for the first use of
        // a length must still have received the same setup.
        EXPECT_EQ (seen[(size_t) t], seen[0]) << "thread " << t;
    }
}

// Real input: forwardReal gives the first half of the spectrum, the complex forward transform
// of the same samples (zero imaginary part, taken as a real transform) the whole of it, both
// against the reference; inverseReal and the inverse of a conjugate-symmetric spectrum give the
// samples back times the length, with an imaginary part of exactly zero.
TEST (FftSetup, RealSignalsAndConjugateSymmetricSpectra)
{
    for (int n : allLengths)
    {
        if (n > 5120)
            continue;

        SCOPED_TRACE (n);
        auto x = randomSignal (n, 11u + (unsigned) n);
        std::fill (x.im.begin(), x.im.end(), 0.0f);
        std::vector<double> expectedRe, expectedIm;
        naiveDft (x, -1.0, expectedRe, expectedIm);
        const auto* fft = FftSetup::forLength (n);
        // Bins 0 .. n / 2 inclusive, for example 17 for n = 32. The remaining bins of a real
        // signal's spectrum are conjugates of these.
        const auto half = (size_t) n / 2 + 1;

        std::vector<float> re (half), im (half);
        fft->forwardReal (x.re.data(), re.data(), im.data());
        EXPECT_LE (relativeError ({ expectedRe.begin(), expectedRe.begin() + (long) half },
                                  { expectedIm.begin(), expectedIm.begin() + (long) half }, re.data(), im.data()), 1e-5);

        std::vector<float> fullRe ((size_t) n), fullIm ((size_t) n);
        fft->forward (x.re.data(), x.im.data(), fullRe.data(), fullIm.data());
        EXPECT_LE (relativeError (expectedRe, expectedIm, fullRe.data(), fullIm.data()), 1e-5);
        // Bins 0 and n / 2 are their own mirror images, so the loop leaves them out. For n = 32 it
        // pairs 1 .. 15 with 31 .. 17.
        for (size_t k = 1; k < (size_t) n / 2; ++k)
        {
            ASSERT_EQ (fullRe[k], fullRe[(size_t) n - k]) << k;
            ASSERT_EQ (fullIm[k], -fullIm[(size_t) n - k]) << k;
        }

        std::vector<double> scaled ((size_t) n), zeros ((size_t) n, 0.0);
        for (size_t i = 0; i < (size_t) n; ++i)
            scaled[i] = (double) n * x.re[i];

        std::vector<float> samples ((size_t) n);
        fft->inverseReal (re.data(), im.data(), samples.data());
        // inverseReal yields no imaginary part, so the all-zero x.im stands in for it and adds
        // nothing to the error.
        EXPECT_LE (relativeError (scaled, zeros, samples.data(), x.im.data()), 1e-5);

        // In place, as the filters of the analysis use it.
        fft->inverse (fullRe.data(), fullIm.data(), fullRe.data(), fullIm.data());
        EXPECT_LE (relativeError (scaled, zeros, fullRe.data(), fullIm.data()), 1e-5);
        EXPECT_EQ (fullIm, std::vector<float> ((size_t) n, 0.0f));
    }
}

// A spectrum that is almost but not exactly conjugate-symmetric takes the complex transform:
// its imaginary output is not dropped.
TEST (FftSetup, NearlySymmetricSpectrumKeepsItsImaginaryOutput)
{
    const int n = 1024;
    std::vector<float> re ((size_t) n, 0.0f), im ((size_t) n, 0.0f), outRe ((size_t) n), outIm ((size_t) n);
    // Bins 3 and n - 3 are equal and bins 5 and n - 5 have opposite imaginary parts, so both pairs
    // are conjugate-symmetric and add only to the real output. Bin 7 alone breaks the symmetry.
    re[3] = re[(size_t) n - 3] = 1.0f;
    im[5] = 0.5f;
    im[(size_t) n - 5] = -0.5f;
    im[7] = 0.25f;   // no partner at n - 7

    FftSetup::forLength (n)->inverse (re.data(), im.data(), outRe.data(), outIm.data());
    double imaginaryEnergy = 0.0;
    for (float v : outIm)
        imaginaryEnergy += (double) v * v;
    // Seven whole periods of cos squared over n samples sum to n / 2, so the expected energy is
    // 0.0625 * 512 = 32.
    EXPECT_NEAR (imaginaryEnergy, 0.25 * 0.25 * n / 2, 1e-3);   // i 0.25 e^(2 pi i 7 j / n): imaginary component 0.25 cos
}

// The real transforms give the same bits wherever their arrays lie.
TEST (FftSetup, RealRoundTripAtEveryLength)
{
    // No naive reference is needed here, so 8192, 10240 and 16384 are covered too.
    for (int n : allLengths)
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, 31u + (unsigned) n);
        const auto* fft = FftSetup::forLength (n);
        std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1), back ((size_t) n);
        fft->forwardReal (x.re.data(), re.data(), im.data());
        fft->inverseReal (re.data(), im.data(), back.data());

        std::vector<double> scaled ((size_t) n), zeros ((size_t) n, 0.0);
        for (size_t i = 0; i < (size_t) n; ++i)
            scaled[i] = (double) n * x.re[i];
        const std::vector<float> noImaginary ((size_t) n, 0.0f);
        EXPECT_LE (relativeError (scaled, zeros, back.data(), noImaginary.data()), 1e-5);
    }
}

TEST (FftSetup, RealTransformsDoNotDependOnAlignment)
{
    // One length from each series, a power of two and a multiple of five.
    for (int n : { 1024, 5120 })
    {
        const auto x = randomSignal (n, 21u);
        const auto* fft = FftSetup::forLength (n);
        const auto half = (size_t) n / 2 + 1;

        FftBuffer aligned (x.re.begin(), x.re.end()), alignedOut ((size_t) n);
        ASSERT_TRUE (FftSetup::isAligned (aligned.data()));
        std::vector<float> shifted ((size_t) n + 1), shiftedOut ((size_t) n + 1);
        std::copy (x.re.begin(), x.re.end(), shifted.begin() + 1);
        // Together with the assertion on the aligned buffer this makes sure the two runs really
        // differ in alignment; otherwise the comparisons below would prove nothing.
        ASSERT_FALSE (FftSetup::isAligned (shifted.data() + 1));

        std::vector<float> re1 (half), im1 (half), re2 (half), im2 (half);
        fft->forwardReal (aligned.data(), re1.data(), im1.data());
        fft->forwardReal (shifted.data() + 1, re2.data(), im2.data());
        EXPECT_EQ (re1, re2);
        EXPECT_EQ (im1, im2);

        fft->inverseReal (re1.data(), im1.data(), alignedOut.data());
        // Both calls read the same spectrum, so only the position of the output can cause a
        // difference.
        fft->inverseReal (re1.data(), im1.data(), shiftedOut.data() + 1);
        EXPECT_TRUE (std::equal (alignedOut.begin(), alignedOut.end(), shiftedOut.begin() + 1)) << n;
    }
}

} // namespace harlune
