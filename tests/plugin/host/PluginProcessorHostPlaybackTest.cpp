// The audio callback of an instance bound to a host document: a playback renderer's region
// played through its track, as a host calls it block by block.

#include "AllocationCounting.h"
#include "PluginTestSupport.h"

#include "analysis/MemoryAudioReader.h"
#include "dsp/FakeRenderEditor.h"
#include "model/Clip.h"
#include "plugin/host/document/ARAInstanceBinding.h"
#include "plugin/host/document/ARARoles.h"
#include "plugin/host/document/ARATrack.h"
#include "support/SimulatedHostDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace harlune::test
{

namespace
{
    // The region is 960000 samples long at this rate.
    constexpr double rate = 48000.0, seconds = 20.0;
    constexpr int block = 512;

    // The same seed gives the same samples, so a block can be made again from its position alone.
    juce::AudioBuffer<float> noise (int n, unsigned seed)
    {
        juce::AudioBuffer<float> buffer (2, n);
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, d (random));
        return buffer;
    }

    // Looks for exact zeros in the half-open range from..to in each channel; an empty range counts
    // as silent.
    bool silent (const juce::AudioBuffer<float>& a, int from, int to)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                if (a.getSample (c, i) != 0.0f)
                    return false;
        return true;
    }

    /** A bound instance whose playback renderer plays one 20 s region of a steady voice, placed
        in its sequence's track as the intake places it; the host kind as given. */
    struct Session
    {
        // The order is part of the setup: the host's objects exist first, then the instance is
        // bound and prepared, then the track gets its voice. The region reaches the renderer last,
        // when the track can already play it.
        explicit Session (HostKind kind) : kindSet (kind), processor (std::make_unique<PluginProcessor>())
        {
            document.edit ([&] (HostDocumentController& c)
            {
                c.addAudioSource (source);
                modification = &c.createAudioModification (source, "modification");
                c.addRegionSequence (sequence);
                region = &host.addPlaybackRegion (*modification, sequence, 0.0, seconds);
                c.addPlaybackRegion (*region);
            });
            document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });
            processor->prepareToPlay (rate, block);
            placeVoice();
            document.run ([&] (HostDocumentController&) { processor->getExtension().playbackRenderer->addPlaybackRegion (*region); });
        }

        // Runs before any member is destroyed, so the roles are given back while the controller,
        // the processor and the binding still live. The host kind is global and is cleared so that
        // it does not reach the next session.
        ~Session()
        {
            document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
            setHostKindOverride (std::nullopt);
        }

        // Looks the track up by the address of the sequence on each call; the track has to exist,
        // as the result is used without a test.
        MainComponent& editor() { return controller.findTrackForRegionSequence (&sequence)->editor; }

        // Stands in for the intake of host audio: it builds the voice in memory and links it to
        // the region by hand, so playback does not wait for an analysis.
        void placeVoice()
        {
            auto& e = editor();
            e.preparePlayback (block, true, rate);
            std::vector<float> tone ((size_t) (rate * seconds));
            // One period is 204.8 samples, so each block of 512 holds two and a half periods and
            // reaches well above the 0.01 that counts as audible.
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 234.375f * (float) i / (float) rate);
            auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> { tone }, rate);
            // The plain pointer is taken before the move, which leaves the unique_ptr empty; the
            // entry below needs it.
            auto* audio = reader.get();
            e.keepReader (std::move (reader));
            auto& doc = e.getArrangement();
            {
                // The arrangement is changed under the document lock, which ends with this block,
                // before the player is created.
                const juce::ScopedLock sl (e.getDocumentLock());
                doc.insertSource (0, makeSteadyAnalysis (doc, 0, (int) (rate * seconds / 256) + 1, rate));
                doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, seconds, 0.0, 1.0, "clip"));
                doc.updateClips();
            }
            AudioSourceEntry entry;
            entry.reader = audio;
            // The same key goes into the entry and into the map below, where it leads to 0, the
            // index that the source, the clip and the player are given.
            entry.regionKey = hostObjectKey (region);
            e.createTrackPlayer (0, entry, *doc.getSource (0));
            e.clipState.regionKeyMap[hostObjectKey (region)] = 0;
            e.prepareTrackRendering();
        }

        /** One block of noise at the sample position (raw: before clamping); what came out. */
        juce::AudioBuffer<float> play (int64_t rawPosition, bool playing, bool counting = false)
        {
            // The seed is the low 16 bits of the position, which also works before zero: -256
            // gives 65280. The input is noise so that a silent result proves the callback cleared
            // it.
            auto buffer = noise (block, (unsigned) (rawPosition & 0xffff));
            PluginProcessor::HostPosition position;
            position.rawSamplePosition = rawPosition;
            // Only this field is clamped. For a raw position of -256 it is 0, while the time stays
            // at about -0.0053 s and the quarters at -0.0107.
            position.samplePosition = std::max<int64_t> (0, rawPosition);
            position.time = (double) rawPosition / rate;
            position.quarters = position.time * 2.0;
            position.playing = playing;
            {
                // The counter is created after the buffer and read right after the call, so the
                // test's own allocations stay out of the sum.
                std::optional<CountedAllocations> count;
                if (counting)
                    count.emplace();
                processor->processHostDocument (buffer, position);
                if (counting)
                    allocations += count->count();
            }
            return buffer;
        }

        struct KindOverride
        {
            // Exists for its side effect: as the first member it sets the host kind before the
            // fixture, the controller and the processor are constructed.
            explicit KindOverride (HostKind kind) { setHostKindOverride (kind); }
        } kindSet;
        PluginFixture fixture;
        SimulatedHost host;
        ARADocumentController controller { &host, &host };
        SimulatedHostDocument document { host, controller, true };
        // The source holds just 480 zero samples; what is heard comes from the reader made in
        // placeVoice().
        HostAudioSource& source = host.addAudioSource ("source", rate, { std::vector<float> (480, 0.0f) }, false);
        HostRegionSequence& sequence = host.addRegionSequence ("voice", 0);
        HostAudioModification* modification = nullptr;
        HostPlaybackRegion* region = nullptr;
        std::unique_ptr<PluginProcessor> processor;
        // Refers to the processor's extension, so it is declared after the processor and destroyed
        // before it.
        ARAInstanceBinding binding { processor->getExtension() };
        HostDocumentController::InstanceRoles roles;
        int allocations = 0;
    };
}

TEST (HostPlayback, ARegionPlaysThroughItsTrackWithoutAllocating)
{
    Session session (HostKind::other);
    int64_t position = 0;
    int audible = 0;
    // The position carries on between calls, so the counted run starts at sample 20480, where the
    // warm-up ended, and the callback sees no jump.
    auto run = [&] (int blocks, bool counting)
    {
        for (int i = 0; i < blocks; ++i, position += block)
        {
            audible += session.play (position, true, counting).getMagnitude (0, block) > 0.01f ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::microseconds (10667));   // real time
        }
    };
    run (40, false);   // the render step's lead, the first positioning
    // Blocks heard during the warm-up must not help to reach the threshold below.
    audible = 0;
    run (200, true);
    EXPECT_EQ (session.allocations, 0);
    EXPECT_GT (audible, 20);   // the rendered voice, not the host's noise
    EXPECT_TRUE (session.editor().isTransportPlaying());

    // A region the block does not reach leaves the buffer cleared.
    EXPECT_TRUE (silent (session.play ((int64_t) (rate * (seconds + 1.0)), true), 0, block));
}

// The twenty blocks run without a gap from -10496, and the last one starts at -256. It straddles
// the start of the region: its first 256 samples lie before zero and must be silent, the rest is
// left unchecked.
TEST (HostPlayback, APreRollLeavesItsSamplesSilent)
{
    Session session (HostKind::other);
    for (int i = 0; i < 20; ++i)
        session.play (-block * (20 - i) - block / 2, true);
    const auto first = session.play (-block / 2, true);
    EXPECT_TRUE (silent (first, 0, block / 2));
}

// The kinds differ in the play state: after the host stops, the editor's transport still counts as
// playing for cubaseOrNuendo and as stopped for the other kind.
TEST (HostPlayback, AStoppedTransportInTheCubaseKindsLeavesTheBufferClearedAndThePlayState)
{
    struct Case { HostKind kind; bool playingAfterStop; };
    for (const auto& c : { Case { HostKind::cubaseOrNuendo, true }, Case { HostKind::other, false } })
    {
        Session session (c.kind);
        for (int i = 0; i < 10; ++i)
            session.play (i * block, true);
        // Without this the comparison after the stop could pass for a transport that had never
        // started.
        ASSERT_TRUE (session.editor().isTransportPlaying());

        // Sample 5120 follows directly on the ten played blocks, so only the playing flag changes.
        // The output is checked for the Cubase kind alone.
        const auto stopped = session.play (10 * block, false);
        if (c.kind == HostKind::cubaseOrNuendo)
        {
            EXPECT_TRUE (silent (stopped, 0, block));
        }
        EXPECT_EQ (session.editor().isTransportPlaying(), c.playingAfterStop) << (int) c.kind;
    }
}

} // namespace harlune::test
