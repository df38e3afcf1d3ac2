/*
 * Exercises the simulated host: audio sources read through HostAudioReader, musical context
 * content read through content readers, and a log of transport requests. Each test builds its own
 * host, adds objects to it and works with the references it gets back. The live reader counts show
 * whether readers have been given back. The last test builds, reads and sends requests from four
 * threads at once.
 */
#include "support/SimulatedHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace harlune
{
namespace
{

TEST (SimulatedHost, ServesTheSamplesOfItsSources)
{
    SimulatedHost host;
    // The outer list holds channels and the inner lists hold samples: two channels of four samples
    // here.
    auto& source = host.addAudioSource ("id", 48000.0, { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } });
    EXPECT_EQ (source.persistentId, "id");
    EXPECT_EQ (source.sampleCount, 4);
    EXPECT_EQ (source.channelCount, 2);
    EXPECT_EQ (source.sampleRate, 48000.0);

    auto reader = HostAudioReader::create (host, source);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (host.getLiveAudioReaderCount(), 1);

    float left[2], right[2];
    float* channels[] = { left, right };
    // Start and count are in samples, with one destination per channel: two samples from 1 are 2,
    // 3 for left and 6, 7 for right.
    ASSERT_TRUE (reader->read (1, 2, channels));
    EXPECT_EQ (left[0], 2.0f);
    EXPECT_EQ (right[1], 7.0f);

    // Reads outside the source, and reads while the host fails, are refused.
    EXPECT_FALSE (reader->read (3, 2, channels));
    EXPECT_FALSE (reader->read (-1, 1, channels));
    // The read that follows lies within the source, so this switch alone makes it fail.
    host.setReadsFail (true);
    EXPECT_FALSE (reader->read (0, 1, channels));

    reader.reset();
    EXPECT_EQ (host.getLiveAudioReaderCount(), 0);
}

TEST (SimulatedHost, NoReaderWithoutSampleAccess)
{
    SimulatedHost host;
    auto& source = host.addAudioSource ("id", 44100.0, { { 0, 0 } }, false);
    EXPECT_EQ (HostAudioReader::create (host, source), nullptr);

    host.setSampleAccessEnabled (source, true);
    auto reader = HostAudioReader::create (host, source);
    ASSERT_NE (reader, nullptr);

    float samples[2];
    float* channels[] = { samples };
    // Access counts on a read as well as in create: this reader was made while access was on and
    // the range is valid, yet the read must fail.
    host.setSampleAccessEnabled (source, false);
    EXPECT_FALSE (reader->read (0, 2, channels));
}

TEST (SimulatedHost, MusicalContextContentOneEventAtATime)
{
    SimulatedHost host;
    // An empty optional leaves that content out, so bar signatures are reported as unavailable and
    // asking for their reader gives null.
    auto& context = host.addMusicalContext ("c", std::vector<HostTempoEntry> { { 0.0, 0.0 }, { 2.0, 4.0 } }, std::nullopt);
    using Type = HostMusicalContextAccess::ContentType;

    EXPECT_TRUE (host.isContentAvailable (context, Type::tempoEntries));
    EXPECT_FALSE (host.isContentAvailable (context, Type::barSignatures));
    EXPECT_EQ (host.createContentReader (context, Type::barSignatures), nullptr);

    auto* reader = host.createContentReader (context, Type::tempoEntries);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (host.getEventCount (reader), 2);
    EXPECT_EQ (host.getTempoEntry (reader, 1).quarterPosition, 4.0);

    // A reader keeps the content it was made with.
    host.setMusicalContextContent (context, std::vector<HostTempoEntry> {}, std::vector<HostBarSignature> { { 3, 4, 0.0 } });
    EXPECT_EQ (host.getEventCount (reader), 2);
    // A content reader is a raw pointer that the caller has to hand back. The count of 0 after it
    // also shows that the refused bar signature reader left nothing alive.
    host.destroyContentReader (reader);
    EXPECT_EQ (host.getLiveContentReaderCount(), 0);
    EXPECT_TRUE (host.isContentAvailable (context, Type::barSignatures));
}

TEST (SimulatedHost, RecordsTransportRequests)
{
    SimulatedHost host;
    HostPlaybackControl& control = host;
    control.requestStopPlayback();
    control.requestSetPlaybackPosition (2.5);
    control.requestStartPlayback();
    control.requestSetCycleRange (1.0, 4.0);
    control.requestEnableCycle (true);

    using R = SimulatedHost::PlaybackRequest;
    // Requests are kept in call order. A position goes in first, the end of a range in second, and
    // an enabled cycle is 1.0 in first.
    const auto requests = host.getPlaybackRequests();
    ASSERT_EQ (requests.size(), 5u);
    EXPECT_EQ (requests[0].request, R::stop);
    EXPECT_EQ (requests[1].request, R::setPosition);
    EXPECT_EQ (requests[1].first, 2.5);
    EXPECT_EQ (requests[2].request, R::start);
    EXPECT_EQ (requests[3].second, 4.0);
    EXPECT_EQ (requests[4].first, 1.0);
}

TEST (SimulatedHost, TheDocumentCanBeBuiltAndReadFromSeveralThreads)
{
    SimulatedHost host;
    auto& context = host.addMusicalContext ("c", std::nullopt, std::nullopt);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 50; ++i)
            {
                // Ids run from t * 100 to t * 100 + 49, so no two threads share one. All 16
                // samples hold t, so samples read from another thread's source would show. The
                // references must stay valid while other threads go on adding objects.
                auto& source = host.addAudioSource (juce::String (t * 100 + i), 44100.0, { std::vector<float> (16, (float) t) });
                auto& modification = host.addAudioModification (source, "m");
                auto& sequence = host.addRegionSequence ("s", t, &context);
                auto& region = host.addPlaybackRegion (modification, sequence, i, 1.0);
                EXPECT_EQ (region.regionSequence->musicalContext, &context);

                auto reader = HostAudioReader::create (host, source);
                float samples[16];
                float* channels[] = { samples };
                EXPECT_TRUE (reader->read (0, 16, channels));
                EXPECT_EQ (samples[15], (float) t);
                host.requestSetPlaybackPosition (i);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (host.getLiveAudioReaderCount(), 0);
    // Four threads with 50 requests each; an entry lost to a race would leave fewer.
    EXPECT_EQ (host.getPlaybackRequests().size(), 200u);
}

} // namespace
} // namespace harlune
