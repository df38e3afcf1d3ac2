/*
 * Checks a block-caching audio reader by wrapping an in-memory source whose samples count upwards,
 * so a returned value shows which position it came from. The source counts the reads that reach it
 * and can be told to fail, so a test sees both the samples handed out and the loads behind them. A
 * test builds its own fixture, reads through the wrapper, then compares the source's counters.
 */
#include "analysis/BufferedAudioReader.h"
#include "MemoryAudioReader.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct Fixture
{
    // The members are initialised in declared order, so the source exists before the reader wraps
    // it. Sample i holds i + 1, except sample 0, which the body overwrites with the channel
    // number.
    explicit Fixture (int length, int channels = 2)
        : source (new test::MemoryAudioReader (test::rampChannels (length, std::vector<float> ((size_t) channels, 1.0f)), 44100.0)),
          reader (source, true)
    {
        for (int c = 0; c < channels; ++c)
            source->channels[(size_t) c][0] = (float) c; // tells the channels apart
    }

    test::MemoryAudioReader* source;
    BufferedAudioReader reader;
};

TEST (BufferedAudioReader, CopiesTheFormatOfItsSource)
{
    Fixture f (1000, 2);
    EXPECT_EQ (f.reader.lengthInSamples, 1000);
    EXPECT_EQ (f.reader.numChannels, 2u);
    EXPECT_EQ (f.reader.sampleRate, 44100.0);
    EXPECT_TRUE (f.reader.usesFloatingPointData);
    EXPECT_EQ (f.reader.bitsPerSample, 32u);
    EXPECT_EQ (f.reader.getFormatName(), "Memory");
}

TEST (BufferedAudioReader, ForwardSweepDecodesEachBlockOnce)
{
    constexpr int length = 100000;
    Fixture f (length, 1);
    std::vector<float> out (256);
    float* dest[] = { out.data() };

    for (int start = 0; start < length; start += 256)
    {
        ASSERT_TRUE (f.reader.read (dest, 1, start, 256));
        for (int i = 0; i < 256 && start + i < length; ++i)
            ASSERT_EQ (out[(size_t) i], start + i == 0 ? 0.0f : (float) (start + i + 1)) << start + i;
    }

    // Rounds up: with blocks of 16384, 100000 samples need 7 loads. The 256-sample reads divide a
    // block evenly, so none straddles two.
    const int blocks = (length + BufferedAudioReader::blockLength - 1) / BufferedAudioReader::blockLength;
    EXPECT_EQ (f.source->readCount, blocks);
    for (int b = 0; b < blocks; ++b)
        EXPECT_EQ (f.source->readStarts[(size_t) b], (juce::int64) b * BufferedAudioReader::blockLength);
}

TEST (BufferedAudioReader, ReadAcrossABlockBoundaryLoadsTheSecondBlock)
{
    Fixture f (50000, 2);
    std::vector<float> left (10), right (10);
    float* dest[] = { left.data(), right.data() };

    ASSERT_TRUE (f.reader.read (dest, 2, 0, 10));
    EXPECT_EQ (f.source->readCount, 1);

    // Samples 16380 to 16383 come from the block already held and the other six from the next, so
    // just one more load is expected.
    ASSERT_TRUE (f.reader.read (dest, 2, 16380, 10));
    EXPECT_EQ (f.source->readCount, 2);
    EXPECT_EQ (f.source->readStarts.back(), 16384);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (left[(size_t) i], (float) (16380 + i + 1));
        EXPECT_EQ (right[(size_t) i], (float) (16380 + i + 1));
    }

    // Moving on within the second block costs nothing.
    ASSERT_TRUE (f.reader.read (dest, 2, 16390, 10));
    EXPECT_EQ (f.source->readCount, 2);
}

TEST (BufferedAudioReader, ReadPastTheEndGivesZeros)
{
    Fixture f (1000, 2);
    // Prefilled with 7, so a sample the reader leaves unwritten cannot pass for silence.
    std::vector<float> left (100, 7.0f), right (100, 7.0f);
    float* dest[] = { left.data(), right.data() };

    ASSERT_TRUE (f.reader.read (dest, 2, 950, 100));
    for (int i = 0; i < 100; ++i)
    {
        const float expected = i < 50 ? (float) (950 + i + 1) : 0.0f;
        EXPECT_EQ (left[(size_t) i], expected) << i;
        EXPECT_EQ (right[(size_t) i], expected) << i;
    }
}

TEST (BufferedAudioReader, AFailedLoadIsReportedAndNotKept)
{
    Fixture f (40000, 1);
    std::vector<float> out (64, 7.0f);
    float* dest[] = { out.data() };

    f.source->failReads = true;
    EXPECT_FALSE (f.reader.read (dest, 1, 20000, 64));
    EXPECT_TRUE (f.reader.hasReadFailed());
    for (auto v : out)
        EXPECT_EQ (v, 0.0f);

    // The stretch is asked for again, not served as silence from the cache.
    f.source->failReads = false;
    const int readsBefore = f.source->readCount;
    EXPECT_TRUE (f.reader.read (dest, 1, 20000, 64));
    EXPECT_EQ (f.source->readCount, readsBefore + 1);
    EXPECT_EQ (out[0], 20001.0f);
    // The later success does not reset the failure count.
    EXPECT_EQ (f.reader.getReadFailureCount(), 1);
}

} // namespace
} // namespace harlune
