/*
 * Checks a handle that hides two kinds of vDSP transform behind one interface. forLength() chooses
 * the kind from the length and fills in the matching set-ups; the transforms then behave alike for
 * both kinds, which is why the numeric tests run one length of each. Results are unscaled, so
 * forward followed by inverse multiplies a signal by its length.
 */
#include "foundation/VdspFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace harlune
{

TEST (VdspFft, KindFollowsTheLength)
{
    // 4096 = 2^12 takes the FFT, while 5120 = 5 * 1024 is no power of two and takes the DFT with
    // separate forward and inverse set-ups. For 1000 = 8 * 125 the handle is invalid.
    const auto fft = VdspFft::forLength (4096);
    EXPECT_EQ (fft.kind, VdspFft::kindFft);
    EXPECT_EQ (fft.log2n, 12);
    EXPECT_NE (fft.fftSetup, nullptr);
    EXPECT_EQ (fft.forwardDft, nullptr);
    EXPECT_EQ (fft.getLength(), 4096);

    const auto dft = VdspFft::forLength (5120);
    EXPECT_EQ (dft.kind, VdspFft::kindDft);
    EXPECT_EQ (dft.fftSetup, nullptr);
    EXPECT_NE (dft.forwardDft, nullptr);
    EXPECT_NE (dft.inverseDft, nullptr);
    EXPECT_EQ (dft.getLength(), 5120);

    EXPECT_FALSE (VdspFft::forLength (1000).isValid());
}

TEST (VdspFft, ReleaseDropsOnlyTheSetUpsOfItsKind)
{
    auto dft = VdspFft::forLength (10240);
    // Planting a foreign set-up in the unused field shows whether release() looks at the kind
    // before it resets pointers.
    const FftSetup* marker = FftSetup::forLength (64);
    dft.fftSetup = marker; // a kind 0 handle never touches fftSetup
    dft.release();
    EXPECT_EQ (dft.forwardDft, nullptr);
    EXPECT_EQ (dft.inverseDft, nullptr);
    EXPECT_EQ (dft.fftSetup, marker);

    auto fft = VdspFft::forLength (1024);
    fft.release();
    // A repeated release must find nothing left to do.
    fft.release();
    EXPECT_FALSE (fft.isValid());

    // The shared set-ups outlive every handle.
    EXPECT_EQ (VdspFft::forLength (1024).getLength(), 1024);
}

TEST (VdspFft, ForwardThenInverseScalesByTheLength)
{
    for (int n : { 1024, 5120 })
    {
        const auto fft = VdspFft::forLength (n);
        std::vector<float> re ((size_t) n), im ((size_t) n, 0.0f), sRe ((size_t) n), sIm ((size_t) n);
        for (int i = 0; i < n; ++i)
            re[(size_t) i] = (float) ((i * 7) % 13) - 6.0f;

        fft.forward (re.data(), im.data(), sRe.data(), sIm.data());
        // Input and output are the same arrays, so the inverse must also work in place.
        fft.inverse (sRe.data(), sIm.data(), sRe.data(), sIm.data());
        for (int i = 0; i < n; ++i)
        {
            // The tolerance grows with n because the results do: for n = 1024 a sample of 6 comes
            // back as about 6144.
            ASSERT_NEAR (sRe[(size_t) i], (float) n * re[(size_t) i], 1e-3f * (float) n);
            ASSERT_NEAR (sIm[(size_t) i], 0.0f, 1e-3f * (float) n);
        }
    }
}

// The half-spectrum transforms agree with the complex ones on a real signal, both kinds.
TEST (VdspFft, RealTransformsGiveTheHalfSpectrumOfTheComplexOnes)
{
    for (int n : { 256, 5120 })
    {
        const auto fft = VdspFft::forLength (n);
        // A real signal's upper bins mirror the lower ones as conjugates, so 256 samples need just
        // 129 bins, from 0 to the Nyquist bin.
        const auto bins = (size_t) n / 2 + 1;
        std::vector<float> signal ((size_t) n), zeros ((size_t) n, 0.0f), fullRe ((size_t) n), fullIm ((size_t) n);
        std::vector<float> halfRe (bins), halfIm (bins), back ((size_t) n);
        for (int i = 0; i < n; ++i)
            signal[(size_t) i] = std::sin (0.05f * (float) i) + (float) ((i * 5) % 7) * 0.1f;

        fft.forward (signal.data(), zeros.data(), fullRe.data(), fullIm.data());
        // Equal values here mean no extra factor and a Nyquist bin stored in its own place,
        // whatever the layout the transform uses inside.
        fft.forwardReal (signal.data(), halfRe.data(), halfIm.data());
        for (size_t k = 0; k < bins; ++k)
        {
            ASSERT_NEAR (halfRe[k], fullRe[k], 1e-3f * (float) n) << n << " bin " << k;
            ASSERT_NEAR (halfIm[k], fullIm[k], 1e-3f * (float) n) << n << " bin " << k;
        }

        fft.inverseReal (halfRe.data(), halfIm.data(), back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], (float) n * signal[(size_t) i], 1e-3f * (float) n) << n << " sample " << i;
    }
}

} // namespace harlune
