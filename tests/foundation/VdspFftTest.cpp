#include "foundation/VdspFft.h"

#include <gtest/gtest.h>

#include <vector>

namespace harlune
{

TEST (VdspFft, KindFollowsTheLength)
{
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
    const FftSetup* marker = FftSetup::forLength (64);
    dft.fftSetup = marker; // a kind 0 handle never touches fftSetup
    dft.release();
    EXPECT_EQ (dft.forwardDft, nullptr);
    EXPECT_EQ (dft.inverseDft, nullptr);
    EXPECT_EQ (dft.fftSetup, marker);

    auto fft = VdspFft::forLength (1024);
    fft.release();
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
        fft.inverse (sRe.data(), sIm.data(), sRe.data(), sIm.data());
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (sRe[(size_t) i], (float) n * re[(size_t) i], 1e-3f * (float) n);
            ASSERT_NEAR (sIm[(size_t) i], 0.0f, 1e-3f * (float) n);
        }
    }
}

} // namespace harlune
