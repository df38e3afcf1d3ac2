// The session's audio callback driven offline (no sound card): FIFOs filled with tagged ramps by
// the test or a producer thread stand in for the render step.

#include "session/SessionTestSupport.h"

#include "support/AllocationCountingOperators.h"
#include "support/SteppedClock.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace harlune::test
{

namespace
{
    struct CountAllocations
    {
        CountAllocations() { countingAllocations = true; }
        ~CountAllocations() { countingAllocations = false; }
    };

    /** Drives the session through a juce::AudioSourcePlayer, as the device would. */
    struct DeviceSide
    {
        DeviceSide (Session& session, double rate, int block) : out (2, block)
        {
            player.setSource (&session);
            player.prepareToPlay (rate, block);
        }
        ~DeviceSide() { player.setSource (nullptr); }

        void callback (int n)
        {
            float* channels[] = { out.getWritePointer (0), out.getWritePointer (1) };
            player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, n, {});
        }

        juce::AudioSourcePlayer player;
        juce::AudioBuffer<float> out;
    };

    /** True when the block's channels hold the ramp from tag first on, times gain. */
    ::testing::AssertionResult holdsRamp (const juce::AudioBuffer<float>& b, int start, int n, int first, float gain)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (b.getSample (c, start + i) != rampValue (first + i) * gain)
                    return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": "
                                                         << b.getSample (c, start + i) << " for tag " << first + i;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult isSilent (const juce::AudioBuffer<float>& b, int start, int n)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (b.getSample (c, start + i) != 0.0f)
                    return ::testing::AssertionFailure() << "sample " << i << " is " << b.getSample (c, start + i);
        return ::testing::AssertionSuccess();
    }

    /** The time a call took on a clock that steps one millisecond on every reading: how long
        the audio callback waited for audio as it reckons it (the block's start is one reading,
        every look at its budget another), however fast the machine runs. */
    template <typename Call>
    double clockTimeOf (const test::SteppedClock& clock, Call&& call)
    {
        const auto before = clock.getReadings();
        call();
        return (double) (clock.getReadings() - before);
    }
}

class Playback : public ::testing::Test
{
protected:
    Playback()
    {
        session.setClock (clock);
        clock.stepOnEveryReading (1.0);
    }

    test::SteppedClock clock;
    ProducerSession session;
};

TEST_F (Playback, OutputIsTheQueuedAudioTimesTheVolumeWithoutGapRepeatOrAllocation)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 64, 128, 511, 2048 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block));
            ProducerSession e;
            e.setSampleRate (rate);
            auto& player = e.addPlayer (0, rate);
            e.setOutputVolume (0.8f);
            e.setTransportState (true);

            DeviceSide device (e, rate, block);
            juce::AudioBuffer<float> direct (2, block);
            int produced = 0, played = 0;
            for (int k = 0; k < 24; ++k)
            {
                appendRamp (player, produced, block);
                {
                    const CountAllocations counting;
                    if (k % 2 == 0)
                        e.getNextAudioBlock (juce::AudioSourceChannelInfo (&direct, 0, block));
                    else
                        device.callback (block);
                }
                ASSERT_TRUE (holdsRamp (k % 2 == 0 ? direct : device.out, 0, block, played, 0.8f)) << "block " << k;
                played += block;
            }
            EXPECT_EQ (allocationCount.exchange (0), 0);
            EXPECT_EQ (e.getPlaybackCounters().underruns.load(), 0);
            EXPECT_NEAR (e.getPlayTime(), (played - block + block / 2) / rate, 0.1 / rate);
            EXPECT_FLOAT_EQ (e.getOutputLevel(), rampValue (played - 1) * 0.8f);
        }
}

TEST_F (Playback, StopPreviewAndRepositioningAllocateNothingInTheCallback)
{
    auto& player = session.addPlayer (0, 44100.0);
    session.addClipFor (0, 44100.0, 60.0);
    juce::AudioBuffer<float> out (2, 256);
    int produced = 0;
    session.setTransportState (true);

    appendRamp (player, produced, 256);
    {
        const CountAllocations counting;
        session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
    }
    EXPECT_TRUE (holdsRamp (out, 0, 256, 0, 1.0f));

    // Stopped: nothing is read and nothing waited for.
    session.setTransportState (false);
    appendRamp (player, produced, 256);
    const auto waited = clockTimeOf (clock, [&]
    {
        const CountAllocations counting;
        session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
    });
    EXPECT_EQ (waited, 1.0);   // the block's start only
    EXPECT_TRUE (isSilent (out, 0, 256));

    // The edit preview plays while stopped.
    {
        juce::AudioBuffer<float> preview (2, 256);
        for (int i = 0; i < 256; ++i)
            preview.setSample (0, i, rampValue (5000 + i)), preview.setSample (1, i, rampValue (5000 + i));
        const juce::ScopedLock sl (session.getPreviewLock());
        session.getPreviewFifo().write (preview, 0, 256, 5000);
    }
    session.setPreviewActive (true);
    {
        const CountAllocations counting;
        session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
    }
    EXPECT_TRUE (holdsRamp (out, 0, 256, 5000, 1.0f));
    EXPECT_NEAR (session.getPreviewTime(), 5128 / 44100.0, 1e-6);
    session.setPreviewActive (false);

    // Repositioned (on the message thread): queued audio is dropped, the new audio plays.
    session.setPlayPosition (0, -1, 4410, true, false, false);
    EXPECT_EQ (player.fifo.fill, 0);
    EXPECT_EQ (player.renderPosition, 4410);
    session.setTransportState (true);
    produced = 4410;
    appendRamp (player, produced, 256);
    {
        const CountAllocations counting;
        session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
    }
    EXPECT_TRUE (holdsRamp (out, 0, 256, 4410, 1.0f));
    EXPECT_EQ (allocationCount.exchange (0), 0);
}

TEST_F (Playback, VolumeAndMeterTouchOnlyTheBlocksRegion)
{
    auto& player = session.addPlayer (0, 44100.0);
    session.setTransportState (true);
    session.setOutputVolume (0.5f);
    int produced = 0;
    appendRamp (player, produced, 128);

    juce::AudioBuffer<float> out (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.9f, 512);
    session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 256, 128));

    EXPECT_TRUE (holdsRamp (out, 256, 128, 0, 0.5f));
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (out.getSample (c, 255), 0.9f);
        EXPECT_EQ (out.getSample (c, 384), 0.9f);
    }
    EXPECT_FLOAT_EQ (session.getOutputLevel(), rampValue (127) * 0.5f);

    // A silent gain clears the region only.
    session.setOutputVolume (0.0f);
    appendRamp (player, produced, 128);
    session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 128));
    EXPECT_TRUE (isSilent (out, 0, 128));
    EXPECT_EQ (out.getSample (0, 300), rampValue (44) * 0.5f);
}

TEST_F (Playback, AShortTrackWaitsNoLongerThanTheBlockAndCountsAnUnderrun)
{
    session.setSampleRate (48000.0);
    auto& player = session.addPlayer (0, 48000.0);
    session.setTransportState (true);
    int produced = 0;
    appendRamp (player, produced, 100);

    // The block lasts 512 / 48 = 10.7 ms: the callback waits until that has passed, no longer.
    juce::AudioBuffer<float> out (2, 512);
    const auto waited = clockTimeOf (clock, [&] { session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512)); });
    EXPECT_GE (waited, 512.0 / 48.0);
    EXPECT_LE (waited, 512.0 / 48.0 + 1.0);
    EXPECT_TRUE (holdsRamp (out, 0, 100, 0, 1.0f));
    EXPECT_TRUE (isSilent (out, 100, 412));
    EXPECT_EQ (session.getPlaybackCounters().underruns.load(), 1);

    // The render position past the clip's end: nothing is waited for.
    {
        const juce::ScopedLock sl (player.lock);
        player.renderPosition = player.clipEnd;
    }
    EXPECT_EQ (clockTimeOf (clock, [&] { session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512)); }), 1.0);
    EXPECT_EQ (session.getPlaybackCounters().underruns.load(), 1);
}

TEST_F (Playback, TheCallbackReturnsWhileTheMessageThreadHoldsThePlaybackOrDocumentLock)
{
    auto& player = session.addPlayer (0, 44100.0);
    session.setTransportState (true);
    int produced = 0;
    juce::AudioBuffer<float> out (2, 256);

    // The callback runs on a thread of its own and must return while the lock is still held.
    auto returnsWhileHeld = [&] (juce::CriticalSection& lock)
    {
        std::atomic<bool> returned { false };
        std::thread audio;
        bool inTime = false;
        {
            const juce::ScopedLock held (lock);
            audio = std::thread ([&]
            {
                session.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
                returned = true;
            });
            inTime = test::waitUntil ([&] { return returned.load(); });
        }
        audio.join();
        return inTime;
    };

    appendRamp (player, produced, 256);
    EXPECT_TRUE (returnsWhileHeld (session.getPlaybackLock()));
    EXPECT_TRUE (isSilent (out, 0, 256));
    EXPECT_EQ (session.getPlaybackCounters().busyBlocks.load(), 1);

    EXPECT_TRUE (returnsWhileHeld (session.getDocumentLock()));
    // The queued block was kept for the next callback.
    EXPECT_TRUE (holdsRamp (out, 0, 256, 0, 1.0f));
}

TEST (PlaybackPlugIn, ARealTimeBlockThatRunsShortIsSilencedAtOnceButAnOfflineRenderWaits)
{
    ProducerSession session { SessionHosting::ownTrack };
    session.preparePlayback (512, true, 48000.0);
    auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> (1, std::vector<float> (16)), 48000.0);
    TrackPlayer* player = nullptr;
    {
        auto p = std::make_unique<TrackPlayer> (4096, 256, reader.get(), false, 48000.0);
        p->clipEnd = 48000 * 10;
        player = p.get();
        const PlaybackAndDocumentLock locks (session);
        session.getTrackPlayers()[0] = std::move (p);
    }
    session.setPlaying (true);

    // Real time: the host's period is shared with every other plug-in, so the block does not
    // wait for the render step (it leaves its signal untouched): it is silenced and counted.
    juce::AudioBuffer<float> out (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.3f, 512);
    player->dataReady.signal();
    session.renderTracks (juce::AudioSourceChannelInfo (&out, 0, 512), nullptr, 0, 0);
    EXPECT_TRUE (player->dataReady.wait (0));
    EXPECT_TRUE (isSilent (out, 0, 512));
    EXPECT_EQ (session.getPlaybackCounters().underruns.load(), 1);

    // Offline: the host waits for the render step, however long it takes: the samples come
    // only once the callback waits for them.
    session.setRealtimeRendering (false);
    int produced = 0;
    const int renderingThread = test::kernelThreadId();
    std::thread producer ([&] {
        test::waitUntilBlocked (renderingThread);
        appendRamp (*player, produced, 512);
    });
    out.clear();
    session.renderTracks (juce::AudioSourceChannelInfo (&out, 0, 512), nullptr, 0, 0);
    producer.join();
    EXPECT_TRUE (holdsRamp (out, 0, 512, 0, 1.0f));
    EXPECT_EQ (session.getPlaybackCounters().underruns.load(), 1);

    {
        const PlaybackAndDocumentLock locks (session);
        session.getTrackPlayers().clear();
    }
}

} // namespace harlune::test

namespace harlune::test
{

TEST (PlaybackPlugIn, APositionRequestOnTheAudioThreadWaitsForTheRenderStepWhileRenderingInRealTime)
{
    ProducerSession session { SessionHosting::ownTrack };
    auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> (1, std::vector<float> (16)), 44100.0);
    for (const int id : { 0, 1 })
    {
        auto p = std::make_unique<TrackPlayer> (4096, 256, reader.get(), false, 44100.0);
        p->clipEnd = 44100 * 10;
        const PlaybackAndDocumentLock locks (session);
        session.getTrackPlayers()[id] = std::move (p);
    }
    {
        const juce::ScopedLock sl (session.getDocumentLock());
        auto& a = session.getArrangement();
        a.insertSource (0, makeSteadyAnalysis (a, 0, 1800, 44100.0));
        a.addClip (0, std::make_unique<Clip> (a, 0, 0.0, 10.0, 0.0, 1.0, "Clip 1"));
        a.addClip (1, std::make_unique<Clip> (a, 0, 0.0, 10.0, 0.0, 1.0, "Clip 2"));
    }
    auto& first = *session.getTrackPlayers().at (0);
    auto& second = *session.getTrackPlayers().at (1);

    // Rendering in real time: recorded on every player, applied by the next step.
    session.setPlaying (true);
    session.requestPlayPosition (0, -1, 22050);
    EXPECT_TRUE (first.pendingRequest.pending.load());
    EXPECT_TRUE (second.pendingRequest.pending.load());
    EXPECT_EQ (second.pendingRequest.trackId, 1);
    EXPECT_EQ (second.pendingRequest.position, 22050);
    EXPECT_FALSE (first.positioned);

    // Offline: the pending requests go and the position is applied at once.
    session.setRealtimeRendering (false);
    session.requestPlayPosition (0, 1, 4410);
    EXPECT_FALSE (first.pendingRequest.pending.load());
    EXPECT_FALSE (second.pendingRequest.pending.load());
    EXPECT_TRUE (second.positioned);
    EXPECT_EQ (second.outputPosition, 4410);
    EXPECT_FALSE (first.positioned);

    const PlaybackAndDocumentLock locks (session);
    session.getTrackPlayers().clear();
}

} // namespace harlune::test
