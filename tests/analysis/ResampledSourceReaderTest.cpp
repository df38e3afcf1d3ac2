/*
 * Checks how ResampledSourceReader fills a window of N samples around a requested position. The
 * ramp sources hold j + 1 times the channel's scale at sample j, so a value in the window tells
 * which source sample it came from, and a zero can only be padding. Sequential hops, jumps,
 * channel mixing, both ends of the source and failing or absent sources are checked this way,
 * while a sine stands in where the sample rate changes.
 */
#include "analysis/ResampledSourceReader.h"
#include "MemoryAudioReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harlune
{
namespace
{

constexpr int N = 4096;
constexpr int hop = 256;
// Window index i holds source sample position - centre + i, so the requested position lands at
// this index and not at the start of the window.
constexpr int centre = N / 2 + hop / 2; // 2176

// Returns a bare pointer that no test deletes: each one hands it straight to a reader, with true
// as the fourth argument.
test::MemoryAudioReader* makeSource (int length, std::vector<float> scales, double rate = 44100.0)
{
    return new test::MemoryAudioReader (test::rampChannels (length, std::move (scales)), rate);
}

TEST (ResampledSourceReader, FirstReadStartsBeforeTheSourceWithZeros)
{
    ResampledSourceReader reader (N, hop, makeSource (10000, { 1.0f }), true, 44100.0);
    EXPECT_FALSE (reader.isResampling());
    EXPECT_EQ (reader.getCentreOffset(), centre);

    juce::AudioBuffer<float> window (1, N);
    window.clear();
    ASSERT_TRUE (reader.readBlock (window, 0));

    for (int i = 0; i < centre; ++i)
        ASSERT_EQ (window.getSample (0, i), 0.0f) << i;
    // Source sample 0 lands at index 2176 with the value 1, and the last index holds 4095 - 2176 +
    // 1 = 1920.
    for (int i = centre; i < N; ++i)
        ASSERT_EQ (window.getSample (0, i), (float) (i - centre + 1)) << i;
}

TEST (ResampledSourceReader, SequentialReadsEqualAJumpToTheSamePosition)
{
    constexpr int length = 30000;
    ResampledSourceReader sequential (N, hop, makeSource (length, { 1.0f, -0.5f }), true, 44100.0);
    // Neither buffer is cleared, so a sample that readBlock failed to write, including the zeros
    // outside the source, could show up as a difference.
    juce::AudioBuffer<float> a (3, N), b (3, N);

    // The last position is 34048, whose window starts at 31872, past the 30000 source samples. The
    // comparison therefore covers leading zeros, plain audio, the straddled end and pure silence.
    for (int position = 0; position <= length + N; position += hop)
    {
        ASSERT_TRUE (sequential.readBlock (a, position));
        // Only every seventh block is compared, but the sequential read above must still run at
        // each hop, since its carried-over window is what is being tested.
        if (position % (7 * hop) != 0 && position < length + N - hop)
            continue;

        // A fresh reader always jumps, so every block is refilled from the source.
        ResampledSourceReader jumped (N, hop, makeSource (length, { 1.0f, -0.5f }), true, 44100.0);
        ASSERT_TRUE (jumped.readBlock (b, position));
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < N; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "position " << position << " channel " << c << " sample " << i;
    }
}

TEST (ResampledSourceReader, JumpAfterSequentialReadsRefillsTheWindow)
{
    ResampledSourceReader reader (N, hop, makeSource (30000, { 1.0f }), true, 44100.0);
    juce::AudioBuffer<float> window (1, N);
    for (int position = 0; position < 10 * hop; position += hop)
        reader.readBlock (window, position);

    // The last sequential position was 2304, so this jump of 10041 samples is longer than the
    // window and nothing already read can be reused. Index 0 must now hold 12345 - 2176 + 1 =
    // 10170.
    ASSERT_TRUE (reader.readBlock (window, 12345));
    for (int i = 0; i < N; ++i)
        ASSERT_EQ (window.getSample (0, i), (float) (12345 - centre + i + 1)) << i;
}

struct ChannelCase
{
    int sourceChannels;
    int bufferChannels;
};

class ResampledSourceReaderChannels : public testing::TestWithParam<ChannelCase> {};

TEST_P (ResampledSourceReaderChannels, MixFirstThenTheSourceChannels)
{
    const auto [sourceChannels, bufferChannels] = GetParam();
    std::vector<float> scales;
    for (int c = 0; c < sourceChannels; ++c)
        scales.push_back ((float) (c + 1));
    float scaleSum = 0.0f;
    for (auto s : scales)
        scaleSum += s;

    ResampledSourceReader reader (N, hop, makeSource (10000, scales), true, 44100.0);
    juce::AudioBuffer<float> window (bufferChannels, N);
    window.clear();
    // At 5000 the window spans source samples 2824 to 6919, well inside the 10000, so edge zeros
    // play no part.
    ASSERT_TRUE (reader.readBlock (window, 5000));

    for (int i = 0; i < N; ++i)
    {
        const float ramp = (float) (5000 - centre + i + 1);
        // Channel 0 is the average of all source channels, even those the buffer has no room for:
        // with six sources scaled 1 to 6 it is 21 / 6 = 3.5 times the ramp.
        ASSERT_FLOAT_EQ (window.getSample (0, i), ramp * scaleSum / (float) sourceChannels) << i;
        for (int c = 1; c < bufferChannels; ++c)
        {
            const float expected = c <= sourceChannels ? ramp * scales[(size_t) c - 1] : 0.0f;
            ASSERT_FLOAT_EQ (window.getSample (c, i), expected) << "channel " << c << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, ResampledSourceReaderChannels,
                          testing::Values (ChannelCase { 2, 3 }, ChannelCase { 2, 1 }, ChannelCase { 6, 3 },
                                           ChannelCase { 1, 2 }));

TEST (ResampledSourceReader, ReadingPastTheEndGivesZerosWithoutRepositioning)
{
    constexpr int length = 5000;
    auto* source = makeSource (length, { 1.0f, 1.0f });
    ResampledSourceReader reader (N, hop, source, true, 44100.0);
    juce::AudioBuffer<float> window (3, N);

    int position = 0;
    // Stops after position 7168; the next, 7424, gives a window starting at 5248, beyond the 5000
    // samples.
    for (; position - centre < length; position += hop)
        ASSERT_TRUE (reader.readBlock (window, position));

    // Past the end every read is zeros, and a position that starts beyond the end takes the
    // sequential path: the source is not asked again.
    const int readsAtEnd = source->readCount;
    for (int k = 0; k < 20; ++k, position += hop)
        ASSERT_TRUE (reader.readBlock (window, position));
    ASSERT_TRUE (reader.readBlock (window, position + 100000));
    EXPECT_EQ (source->readCount, readsAtEnd);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < N; ++i)
            ASSERT_EQ (window.getSample (c, i), 0.0f);
}

TEST (ResampledSourceReader, ASourceAtAnotherRateGoesThroughTheResampler)
{
    // 1 kHz sine at 48 kHz, served at 44.1 kHz: the zero crossings keep 1 kHz.
    constexpr int length = 48000;
    std::vector<std::vector<float>> channels (1, std::vector<float> (length));
    for (int i = 0; i < length; ++i)
        channels[0][(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);

    ResampledSourceReader reader (N, hop, new test::MemoryAudioReader (channels, 48000.0), true, 44100.0);
    EXPECT_TRUE (reader.isResampling());
    EXPECT_EQ (reader.getTargetLength(), 44100);

    juce::AudioBuffer<float> window (1, N);
    ASSERT_TRUE (reader.readBlock (window, 20000));
    int crossings = 0;
    // Counting sign changes makes the check independent of the resampler's phase. Samples passed
    // through at 48 kHz unconverted would give about 170.7 crossings, outside the tolerance.
    for (int i = 1; i < N; ++i)
        if ((window.getSample (0, i - 1) < 0.0f) != (window.getSample (0, i) < 0.0f))
            ++crossings;
    const double expected = 2.0 * 1000.0 * N / 44100.0; // about 185.8
    EXPECT_NEAR (crossings, expected, 2.0);
    EXPECT_NEAR (window.getMagnitude (0, 100, N - 200), 1.0f, 0.05f);
}

TEST (ResampledSourceReader, ASourceThatFailsIsReported)
{
    auto* source = makeSource (50000, { 1.0f });
    ResampledSourceReader reader (N, hop, source, true, 44100.0);
    juce::AudioBuffer<float> window (1, N);

    ASSERT_TRUE (reader.readBlock (window, 0));
    EXPECT_FALSE (reader.hasReadFailed());

    source->failReads = true;
    bool failed = false;
    // The failure need not surface on the first hop, so reading goes on until one is reported. The
    // bound keeps every window inside the 50000 samples, where silence past the end cannot hide
    // it.
    for (int position = hop; position < 40000 && ! failed; position += hop)
        failed = ! reader.readBlock (window, position);
    EXPECT_TRUE (failed);
    EXPECT_TRUE (reader.hasReadFailed());
}

TEST (ResampledSourceReader, WithoutASourceNothingIsRead)
{
    ResampledSourceReader reader (N, hop, nullptr, false, 44100.0);
    juce::AudioBuffer<float> window (1, N);
    window.clear();
    // A marker value: a refused read must leave it in place.
    window.setSample (0, 0, 3.0f);
    EXPECT_FALSE (reader.hasSource());
    EXPECT_FALSE (reader.readBlock (window, 0));
    EXPECT_EQ (window.getSample (0, 0), 3.0f);
}

} // namespace
} // namespace harlune
