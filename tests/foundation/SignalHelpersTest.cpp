/*
 * Checks small signal-processing helpers against values that can be worked out by hand: Hann
 * windows, a low-pass kernel, a padded correlation, fades and a time display. The kernel and the
 * correlation are also used together, on a constant signal. Empty, one-sample and negative lengths
 * are covered where a formula would otherwise divide by zero or ask for an impossible size.
 */
#include "foundation/SignalHelpers.h"

#include <gtest/gtest.h>

#include <numeric>

namespace harlune
{

TEST (SignalHelpers, HannWindowSymmetricAndPeriodic)
{
    // The symmetric form divides by n - 1: 0.5 - 0.5 * cos (2 * pi / 3) = 0.75 at index 1. The
    // periodic form below divides by n, which gives 0.5 there. With length 1 the symmetric divisor
    // would be 0, so that case needs its own answer.
    const auto symmetric = makeHannWindow (4, true);
    ASSERT_EQ (symmetric.size(), 4u);
    const float expectedSymmetric[] = { 0.0f, 0.75f, 0.75f, 0.0f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (symmetric[i], expectedSymmetric[i], 1e-6f) << i;

    const auto periodic = makeHannWindow (4, false);
    ASSERT_EQ (periodic.size(), 4u);
    const float expectedPeriodic[] = { 0.0f, 0.5f, 1.0f, 0.5f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (periodic[i], expectedPeriodic[i], 1e-6f) << i;

    EXPECT_EQ (makeHannWindow (1, true), std::vector<float> { 0.0f });
    EXPECT_EQ (makeHannWindow (1, false), std::vector<float> { 0.0f });
    EXPECT_TRUE (makeHannWindow (0, true).empty());
    EXPECT_TRUE (makeHannWindow (-3, false).empty());
}

TEST (SignalHelpers, LowPassKernelHasUnitSumAndIsSymmetric)
{
    for (int n : { 160, 31, 2 })
    {
        SCOPED_TRACE (n);
        const auto kernel = makeLowPassKernel (n, 0.05f);
        ASSERT_EQ ((int) kernel.size(), n);
        // Unit sum means gain 1 for a constant signal, which the correlation test below relies on.
        EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0f), 1.0f, 1e-5f);
        for (int i = 0; i < n / 2; ++i)
            EXPECT_NEAR (kernel[(size_t) i], kernel[(size_t) (n - 1 - i)], 1e-7f) << i;
    }

    // Odd length: the centre tap uses the sinc term 1, so it is the largest.
    const auto odd = makeLowPassKernel (31, 0.2f);
    EXPECT_EQ (std::max_element (odd.begin(), odd.end()) - odd.begin(), 15);
    EXPECT_TRUE (makeLowPassKernel (0, 0.1f).empty());
}

TEST (SignalHelpers, ConvolveSignalSizesAndPadding)
{
    const std::vector<float> signal { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };

    // A kernel as long as the signal gives the signal back unchanged; averaging would give 3 in
    // the middle of any result. An empty kernel gives zeros of the signal's length.
    EXPECT_EQ (convolveSignal (signal, std::vector<float> (5, 0.2f), true), signal);
    EXPECT_EQ (convolveSignal (signal, std::vector<float> (4, 0.25f), true).size(), 5u);
    EXPECT_EQ (convolveSignal (signal, std::vector<float> (3, 1.0f / 3.0f), true).size(), 4u);
    EXPECT_EQ (convolveSignal (signal, {}, true), std::vector<float> (5, 0.0f));

    // Correlation (no reversal) over zero and mirror pads, for an odd and an even kernel.
    const std::vector<float> ramp { 1.0f, 0.0f, 0.0f };
    EXPECT_EQ (convolveSignal (signal, ramp, true), (std::vector<float> { 0.0f, 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (convolveSignal (signal, ramp, false), (std::vector<float> { 1.0f, 1.0f, 2.0f, 3.0f }));
    const std::vector<float> even { 0.0f, 0.0f, 0.0f, 1.0f };
    EXPECT_EQ (convolveSignal (signal, even, true), (std::vector<float> { 2.0f, 3.0f, 4.0f, 5.0f, 0.0f }));
    EXPECT_EQ (convolveSignal (signal, even, false), (std::vector<float> { 2.0f, 3.0f, 4.0f, 5.0f, 5.0f }));

    // Mirror pads keep a constant level up to both ends; zero pads would pull the edges down.
    const std::vector<float> constant (50, 3.0f);
    for (const auto& c : convolveSignal (constant, makeLowPassKernel (9, 0.3f), false))
        EXPECT_NEAR (c, 3.0f, 1e-5f);
}

TEST (SignalHelpers, HannFadeInAndOut)
{
    juce::AudioBuffer<float> buffer (2, 20);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 20);

    // Frames 2 to 9 fade in from exactly 0 and stay just below 1 at the last one; frame 10 is
    // outside. The fade-out below runs the other way, from exactly 1 to just above 0.
    applyHannFade (buffer, 2, 8, true, 1);
    EXPECT_EQ (buffer.getSample (0, 1), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    EXPECT_GT (buffer.getSample (0, 9), 0.9f);
    EXPECT_LT (buffer.getSample (0, 9), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 10), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 1.0f); // only one channel asked for

    applyHannFade (buffer, 10, 8, false, 4); // channels beyond the buffer are skipped
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 10), 1.0f);
        EXPECT_LT (buffer.getSample (c, 17), 0.1f);
        EXPECT_GT (buffer.getSample (c, 17), 0.0f);
    }

    juce::AudioBuffer<float> cleared (1, 4);
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());
    // Even a fade of length 0 drops the cleared flag.
    applyHannFade (cleared, 0, 0, true, 1);
    EXPECT_FALSE (cleared.hasBeenCleared());
}

TEST (SignalHelpers, FormatMinutesSeconds)
{
    // Fractions are cut off, not rounded: 75.9 gives 75 seconds, 1 * 60 + 15. Minutes go on past
    // 59, with no hours field.
    EXPECT_EQ (formatMinutesSeconds (75.9f), "01:15");
    EXPECT_EQ (formatMinutesSeconds (3600.0f), "60:00");
    EXPECT_EQ (formatMinutesSeconds (0.0f), "00:00");
    EXPECT_EQ (formatMinutesSeconds (59.999f), "00:59");
}

} // namespace harlune
