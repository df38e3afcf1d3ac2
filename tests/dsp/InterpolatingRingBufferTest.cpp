/*
 * Pushes known signals through the resampling ring buffer and compares the result with a directly
 * computed kernel sum, an expected sample count or an RMS level. The ring carries samples from one
 * pull to the next, so the outputs of successive pulls join into one continuous signal. Rate is
 * input samples per output sample: 2 halves the count, and 44100 / 48000 raises it.
 */
#include "dsp/InterpolatingRingBuffer.h"

#include "foundation/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace harlune
{
namespace
{

// The second channel is the first one inverted, so the two channels never carry the same non-zero
// value.
juce::AudioBuffer<float> sine (int length, double hz, double rate, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        b.setSample (0, i, v);
        b.setSample (1, i, -v);
    }
    return b;
}

/** Pushes the input in blocks and collects every output sample of channel c. */
std::vector<float> convert (InterpolatingRingBuffer& ring, const juce::AudioBuffer<float>& input, int block, int c = 0)
{
    // Each pull writes from the start of this buffer again, so its m samples are copied out before
    // the next block. The ring is not reset here: a second call with the same ring continues from
    // the first.
    juce::AudioBuffer<float> out (2, 32768);
    std::vector<float> result;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        const int n = std::min (block, input.getNumSamples() - start);
        const int m = ring.pull (input, out, start, n);
        result.insert (result.end(), out.getReadPointer (c), out.getReadPointer (c) + m);
    }
    return result;
}

// The range is half open and must not be empty, since the sum is divided by its length.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (InterpolatingRingBuffer, RateOneIsTheKernelFilterWithSixteenSamplesDropped)
{
    InterpolatingRingBuffer ring;
    juce::AudioBuffer<float> input (2, 400);
    juce::Random random (3);
    for (int i = 0; i < 400; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    const auto out = convert (ring, input, 100);
    // Filter of the zero-padded input; the first kernelLength / 2 outputs are dropped.
    const auto kernel = makeLowPassKernel (32, 1.0f);
    // Output j is the kernel laid over padded[j + 16] to padded[j + 47]. For j = 0 that is 16
    // zeros followed by input samples 0 to 15. Of 400 inputs, 2 are still held back and 16 outputs
    // are dropped, which leaves 382.
    std::vector<float> padded (32, 0.0f);
    padded.insert (padded.end(), input.getReadPointer (0), input.getReadPointer (0) + 400);
    ASSERT_EQ (out.size(), (size_t) (400 - 2 - 16));
    for (size_t j = 0; j < out.size(); ++j)
    {
        float expected = 0.0f;
        for (int t = 0; t < 32; ++t)
            expected += padded[j + 16 + (size_t) t] * kernel[(size_t) t];
        ASSERT_NEAR (out[j], expected, 1e-5f) << j;
    }
}

TEST (InterpolatingRingBuffer, RateTwoHalvesTheCountAndDropsEight)
{
    InterpolatingRingBuffer ring;
    ring.setRate (2.0f);
    EXPECT_EQ (ring.skipSamples, 8);

    const double rate = 88200.0;
    const auto low = convert (ring, sine (88200, 1000.0, rate), 512);
    EXPECT_NEAR ((double) low.size(), 44100.0 - 8.0, 2.0);
    // A sine of amplitude 0.5 has an RMS of 0.354, the 0 dB reference. The 1000 samples cut at
    // each end keep start-up effects out of the level.
    const double passDb = 20.0 * std::log10 (rms (low, 1000, low.size() - 1000) / (0.5 / std::sqrt (2.0)));
    EXPECT_NEAR (passDb, 0.0, 0.5);

    ring.setRate (2.0f);
    // The output rate is 44.1 kHz, so 35 kHz would fold down to 9.1 kHz. Whatever level remains
    // here is that alias.
    const auto aliased = convert (ring, sine (88200, 35000.0, rate), 512);
    const double stopDb = 20.0 * std::log10 (rms (aliased, 1000, aliased.size() - 1000) / (0.5 / std::sqrt (2.0)));
    EXPECT_LE (stopDb, -30.0);
    std::printf ("rate 2: %zu of 88200 samples out, 1 kHz at %+.3f dB, 35 kHz at %+.1f dB\n", low.size(), passDb, stopDb);
}

TEST (InterpolatingRingBuffer, ClearSourceFeedsZerosWhenDecimating)
{
    InterpolatingRingBuffer ring;
    ring.setRate (2.0f);
    auto loud = sine (2000, 500.0, 88200.0);
    convert (ring, loud, 500);
    juce::AudioBuffer<float> quiet (2, 4000);
    quiet.clear();
    const auto out = convert (ring, quiet, 500);
    ASSERT_GT (out.size(), 100u);
    // The first 40 outputs may still contain the tail of the loud signal. After them the
    // comparison is exact, so even a tiny leftover of old samples fails.
    for (size_t i = 40; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;
}

TEST (InterpolatingRingBuffer, UpsamplingWaitsForMoreThanAKernelThenFollowsTheRatio)
{
    InterpolatingRingBuffer ring;
    const float r = 44100.0f / 48000.0f;
    ring.setRate (r);
    juce::AudioBuffer<float> out (2, 32768);
    const auto input = sine (441000, 440.0, 44100.0);

    // Pushes of one sample: nothing comes out while round ((available - 2) / rate) <= 32.
    int pushed = 0, firstOutputAt = -1;
    // pushed is a zero-based index, so the number of samples given so far is pushed + 1.
    for (; pushed < 100 && firstOutputAt < 0; ++pushed)
        if (ring.pull (input, out, pushed, 1) > 0)
            firstOutputAt = pushed + 1;
    ASSERT_GT (firstOutputAt, 0);
    // With r = 0.91875, 32 samples give 30 / r = 32.65, rounded to 33, while 31 give 29 / r =
    // 31.56, rounded to 32. Output therefore has to start at exactly the 32nd push.
    EXPECT_GT (std::lround ((firstOutputAt - 2) / r), 32);
    EXPECT_LE (std::lround ((firstOutputAt - 3) / r), 32);

    // Over 10 s of 256-sample pushes the count follows the ratio within 2 samples (beyond the
    // start-up drop and the samples held back).
    ring.reset();
    const auto all = convert (ring, input, 256);
    const double expected = (441000.0 - 2.0) / r - 16.0;
    EXPECT_NEAR ((double) all.size(), expected, 2.0);
    const double levelDb = 20.0 * std::log10 (rms (all, 1000, all.size() - 1000) / (0.5 / std::sqrt (2.0)));
    EXPECT_NEAR (levelDb, 0.0, 0.5);
    std::printf ("44.1 to 48 kHz: first output after %d one-sample pushes; %zu samples from 10 s (ratio gives %.1f), "
                 "440 Hz at %+.3f dB\n", firstOutputAt, all.size(), expected, levelDb);
}

TEST (InterpolatingRingBuffer, MonoProcessesOnlyTheFirstChannel)
{
    InterpolatingRingBuffer ring;
    ring.stereo = false;
    juce::AudioBuffer<float> out (2, 32768);
    out.clear();
    // A marker inside the range that the pull fills in channel 0. It survives only if channel 1 is
    // left alone.
    out.setSample (1, 5, 0.25f);
    const auto input = sine (1000, 300.0, 44100.0);
    const int m = ring.pull (input, out, 0, 1000);
    ASSERT_GT (m, 0);
    EXPECT_EQ (out.getSample (1, 5), 0.25f);
}

} // namespace
} // namespace harlune
