/*
 * Runs the source reader against a simulated host whose two-channel source is a ramp, so a
 * sample's value tells its position. The tests cover registration, reads inside and past the
 * source, and the rule that a read which cannot be served gives false and zeros. They also take
 * the host reader away, once while another thread reads, and check that the failure reaches a
 * ResampledSourceReader built on top. Readers are declared after their fixture and so are
 * destroyed before the host and registry they use.
 */
#include "analysis/AraSourceReader.h"
#include "analysis/ResampledSourceReader.h"
#include "support/SimulatedHost.h"
#include "MemoryAudioReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace harlune
{
namespace
{

// Holds the addresses of the readers registered at the moment, so a test can see a reader sign on
// and off.
struct FakeRegistry final : AraSourceReaderRegistry
{
    void addSourceReader (AraSourceReader& reader) override { readers.insert (&reader); }
    void removeSourceReader (AraSourceReader& reader) override { readers.erase (&reader); }
    std::set<AraSourceReader*> readers;
};

struct Fixture
{
    // Sample n is n + 1 on the left channel and -(n + 1) on the right. No sample of the ramp is 0,
    // so zeros can only come from the reader.
    Fixture (int length = 1000, bool accessEnabled = true)
        : source (host.addAudioSource ("source-1", 48000.0, test::rampChannels (length, { 1.0f, -1.0f }), accessEnabled))
    {
    }

    // Must stay declared before source: members are initialised in this order, and source is
    // obtained by calling host.
    SimulatedHost host;
    HostAudioSource& source;
    FakeRegistry registry;
};

TEST (AraSourceReader, TakesItsFormatFromTheAudioSourceAndRegistersItself)
{
    Fixture f;
    {
        // The inner scope ends the reader's life, so the checks after it see what its destructor
        // undid.
        AraSourceReader reader (&f.registry, f.host, f.source);
        EXPECT_EQ (reader.getFormatName(), "ARAAudioSourceReader");
        EXPECT_EQ (reader.sampleRate, 48000.0);
        EXPECT_EQ (reader.lengthInSamples, 1000);
        EXPECT_EQ (reader.numChannels, 2u);
        EXPECT_TRUE (reader.usesFloatingPointData);
        EXPECT_TRUE (reader.hasHostReader());
        EXPECT_EQ (f.registry.readers.count (&reader), 1u);
        EXPECT_EQ (f.host.getLiveAudioReaderCount(), 1);
    }
    EXPECT_TRUE (f.registry.readers.empty());
    EXPECT_EQ (f.host.getLiveAudioReaderCount(), 0);
}

TEST (AraSourceReader, ReadNearTheEndGivesHostSamplesThenZeros)
{
    Fixture f;
    AraSourceReader reader (&f.registry, f.host, f.source);

    juce::AudioBuffer<float> buffer (2, 120);
    // The 7s mark untouched samples: the first 20 have to keep them.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 7.0f, 120);

    // Asks for 100 samples from 990, but the source ends at 1000. Positions 20 to 29 get 991 to
    // 1000, 30 to 119 get zeros, and the read still counts as a success.
    ASSERT_TRUE (reader.read (&buffer, 20, 100, 990, true, true));
    for (int i = 0; i < 120; ++i)
    {
        const float expected = i < 20 ? 7.0f : i < 30 ? (float) (990 + (i - 20) + 1) : 0.0f;
        EXPECT_EQ (buffer.getSample (0, i), expected) << i;
        EXPECT_EQ (buffer.getSample (1, i), i < 20 ? 7.0f : -expected) << i;
    }
}

TEST (AraSourceReader, OnlyTheAskedChannelIsWritten)
{
    Fixture f;
    AraSourceReader reader (&f.registry, f.host, f.source);
    std::vector<float> right (10, 7.0f);
    // A null entry skips that channel; the right one starts at sample 100, which is -101.
    float* dest[] = { nullptr, right.data() };
    ASSERT_TRUE (reader.read (dest, 2, 100, 10));
    EXPECT_EQ (right[0], -101.0f);
}

TEST (AraSourceReader, WithoutHostReaderEveryReadGivesZerosAndFalse)
{
    Fixture f (1000, false);
    AraSourceReader reader (&f.registry, f.host, f.source);
    EXPECT_FALSE (reader.hasHostReader());

    juce::AudioBuffer<float> buffer (2, 50);
    buffer.applyGain (0.0f);
    // Old content that a failed read has to replace with zeros.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 7.0f, 50);
    EXPECT_FALSE (reader.read (&buffer, 0, 50, 0, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 50), 0.0f);

    // The controller gives it a host reader once access is enabled, and takes it away again.
    f.host.setSampleAccessEnabled (f.source, true);
    reader.installHostReader();
    EXPECT_TRUE (reader.read (&buffer, 0, 50, 0, true, true));
    EXPECT_EQ (buffer.getSample (0, 49), 50.0f);

    // After this the reader object lives on without a host reader, and reads fail as they did at
    // the start.
    reader.withdrawHostReader();
    EXPECT_EQ (f.host.getLiveAudioReaderCount(), 0);
    EXPECT_FALSE (reader.read (&buffer, 0, 50, 0, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 50), 0.0f);
}

TEST (AraSourceReader, AFailedHostReadGivesZerosAndFalse)
{
    Fixture f;
    AraSourceReader reader (&f.registry, f.host, f.source);
    // Switched on after construction, so the reader has its host reader and it is the read itself
    // that fails.
    f.host.setReadsFail (true);
    juce::AudioBuffer<float> buffer (2, 50);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 7.0f, 50);
    EXPECT_FALSE (reader.read (&buffer, 0, 50, 0, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 50), 0.0f);
}

TEST (AraSourceReader, AReadDuringWithdrawalFailsWithoutWaiting)
{
    Fixture f;
    AraSourceReader reader (&f.registry, f.host, f.source);

    // The host's destroy call runs while the reader's write lock is held: a read from another
    // thread at that moment must come back at once with zeros and false.
    std::future<bool> readResult;
    std::vector<float> left (64, 7.0f), right (64, 7.0f);
    f.host.setAudioReaderDestroyCallback ([&]
    {
        readResult = std::async (std::launch::async, [&]
        {
            float* dest[] = { left.data(), right.data() };
            return reader.read (dest, 2, 0, 64);
        });
        // A read that waited for the lock could not finish before this callback returns. The time
        // limit turns such a deadlock into a failed check.
        ASSERT_EQ (readResult.wait_for (std::chrono::seconds (30)), std::future_status::ready);
    });

    reader.withdrawHostReader();
    // A valid future shows that the destroy callback really ran.
    ASSERT_TRUE (readResult.valid());
    EXPECT_FALSE (readResult.get());
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (left[(size_t) i] + right[(size_t) i], 0.0f);
}

TEST (AraSourceReader, ConcurrentReadersGetTheirOwnSamples)
{
    constexpr int length = 20000;
    Fixture f (length);
    AraSourceReader reader (&f.registry, f.host, f.source);

    std::vector<std::thread> threads;
    std::atomic<int> mismatches { 0 };
    // Thread t starts at 7t and steps by 977, so the threads read overlapping but shifted ranges.
    // A sample that landed in another thread's buffer would have the wrong value.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back ([&, t]
        {
            std::vector<float> left (100);
            float* dest[] = { left.data() }; // the right channel goes to the scratch area
            for (int start = t * 7; start + 100 <= length; start += 977)
            {
                if (! reader.read (dest, 1, start, 100))
                    ++mismatches;
                // The values stay below 2^24, so float holds them exactly and they can be compared
                // with ==.
                for (int i = 0; i < 100; ++i)
                    if (left[(size_t) i] != (float) (start + i + 1))
                        ++mismatches;
            }
        });
    // Joined before the count is read, so no thread is still adding to it.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
}

TEST (AraSourceReader, AnAnalysisReadingAWithdrawnSourceFails)
{
    constexpr int length = 100000;
    Fixture f (length);
    // The pointer is kept so that the host reader can be withdrawn underneath the
    // ResampledSourceReader.
    auto* ara = new AraSourceReader (&f.registry, f.host, f.source);
    ResampledSourceReader reader (4096, 256, ara, true, 48000.0);
    juce::AudioBuffer<float> window (1, 4096);

    int position = 0;
    // Runs 79 blocks and leaves position at 20224, where the second loop carries on.
    for (; position < 20000; position += 256)
        ASSERT_TRUE (reader.readBlock (window, position));

    ara->withdrawHostReader();
    bool failed = false;
    // The failure may show at any block before the end, not necessarily the first one after the
    // withdrawal.
    for (; position < length && ! failed; position += 256)
        failed = ! reader.readBlock (window, position);
    EXPECT_TRUE (failed);
    // The failure is also remembered, so it can be asked for after the loop.
    EXPECT_TRUE (reader.hasReadFailed());
}

} // namespace
} // namespace harlune
