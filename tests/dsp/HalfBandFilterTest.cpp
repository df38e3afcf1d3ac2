/*
 * Feeds sines at whole bins of an 8192-sample block through the high-pass and expects those above
 * bin 2048 back unchanged and those below it gone.
 */
#include "dsp/HalfBandFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace harlune
{
namespace
{

TEST (HalfBandFilterTest, KeepsTheUpperHalfAndRemovesTheLowerHalf)
{
    HalfBandFilter filter;
    const int size = filter.getFftSize(), length = filter.getOutputLength();
    ASSERT_EQ (size, 8192);
    ASSERT_EQ (length, 512);

    struct Case { int bin; bool kept; };
    for (const auto c : { Case { 100, false }, Case { 2047, false }, Case { 2049, true }, Case { 3000, true }, Case { 4095, true } })
    {
        std::vector<float> input ((size_t) size), output ((size_t) length);
        for (int i = 0; i < size; ++i)
            input[(size_t) i] = (float) std::sin (2.0 * M_PI * c.bin * i / size + 0.4);
        filter.fftHalfBandHighPass (input.data(), output.data(), 384);

        // Output sample i is compared with input sample 384 + i, so a kept sine may be neither
        // scaled nor delayed. For a removed one the target is zero.
        double worst = 0.0;
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs ((double) output[(size_t) i] - (c.kept ? input[(size_t) (384 + i)] : 0.0)));
        EXPECT_LT (worst, 1e-4) << "bin " << c.bin;
    }
}

} // namespace
} // namespace harlune
