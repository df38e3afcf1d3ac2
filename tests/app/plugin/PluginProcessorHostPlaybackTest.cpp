// The audio callback of an instance bound to a host document: a playback renderer's region
// played through its track, as a host calls it block by block.

#include "support/AllocationCounting.h"
#include "PluginTestSupport.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/MemoryAudioReader.h"
#include "app/plugin/document/ARAInstanceBinding.h"
#include "app/plugin/document/ARARoles.h"
#include "app/plugin/document/ARATrack.h"
#include "dsp/ExportTask.h"
#include "dsp/FakeRenderEditor.h"
#include "model/Clip.h"
#include "session/SessionTestSupport.h"
#include "support/SimulatedHostDocument.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace harlune
{

struct PluginProcessorProbe
{
    static constexpr int hostTrackUseSlots = 32;

    /** Fills every host-document bookkeeping slot with one of the given addresses. */
    static void occupyHostTrackUses (PluginProcessor& processor, const char* addresses)
    {
        static_assert (std::tuple_size_v<decltype (processor.hostTrackUses)> == hostTrackUseSlots);
        for (int i = 0; i < hostTrackUseSlots; ++i)
            processor.hostTrackUses[(size_t) i].first = reinterpret_cast<const MainComponent*> (addresses + i);
        processor.numHostTrackUses = hostTrackUseSlots;
    }
};

namespace test
{

namespace
{
    constexpr double seconds = 20.0;

    /** A steady voice: the document's analysis, its clip from 0 and the track player over it. Every
        frame's pitch is moved by shift; only when edited are the frames counted as edited, so that
        the render resynthesises them (otherwise the voice plays dry). In a host document (a region
        key given) the analysis record is filed with the analysis-result registry under the
        modification, which owns it, as the intake files it. */
    void placeVoice (MainComponent& e, double rate, int block, double length, uint64_t regionKey, float shift = 2.0f,
                     uint64_t modificationKey = 0, bool edited = false)
    {
        e.preparePlayback (block, true, rate);
        std::vector<float> tone ((size_t) (rate * length));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 234.375f * (float) i / (float) rate);
        auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> { tone }, rate);
        auto* audio = reader.get();
        e.keepReader (std::move (reader));
        auto& doc = e.getArrangement();
        {
            const juce::ScopedLock sl (e.getDocumentLock());
            auto analysis = makeSteadyAnalysis (doc, 0, (int) (rate * length / 256) + 1, rate);
            for (size_t f = 0; f < analysis->pitch.size(); ++f)
            {
                analysis->pitch[f] += shift;
                analysis->editCounts[f] = edited ? 1 : 0;
            }
            auto* record = analysis.get();
            doc.insertSource (0, std::move (analysis));
            if (regionKey != 0)
                AnalysisResultRegistry::getInstance()->queueAnalysisResult (modificationKey, &e, record);
            doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, length, 0.0, 1.0, "clip"));
            doc.updateClips();
        }
        AudioSourceEntry entry;
        entry.reader = audio;
        entry.regionKey = regionKey;
        e.createTrackPlayer (0, entry, *doc.getSource (0));
        if (regionKey != 0)
            SessionProbe::placeRegionClip (e.getSession(), regionKey, 0);
        e.prepareTrackRendering();
    }

    PluginProcessor::HostPosition positionAt (int64_t rawPosition, double rate, bool playing)
    {
        PluginProcessor::HostPosition position;
        position.rawSamplePosition = rawPosition;
        position.samplePosition = std::max<int64_t> (0, rawPosition);
        position.time = (double) rawPosition / rate;
        position.quarters = position.time * 2.0;
        position.playing = playing;
        return position;
    }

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

    /** The editor's own offline render of its clip from 0, as its export writes it: the first
        length samples of the edited track, channel 0 (the voice is mono). */
    std::vector<float> standaloneRender (MainComponent& editor, double rate, int length)
    {
        const auto folder = uniqueTestFolder ("host-playback-render");
        folder.createDirectory();
        const auto target = folder.getChildFile ("render.wav");
        {
            juce::WavAudioFormat wav;
            juce::String failure;
            ExportJob job;
            job.file = ExportFile::create (target, wav, rate, 2, 32, failure);
            EXPECT_NE (job.file, nullptr) << failure;
            job.clip = editor.getArrangement().getClip (0);
            job.player = editor.getTrackPlayers()[0].get();
            job.length = length;
            ExportTask task (editor);
            task.prepare (std::move (job));
            EXPECT_TRUE (task.runExport()) << task.getFailure();
        }
        std::vector<float> samples ((size_t) length, 0.0f);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (target) })
        {
            juce::AudioBuffer<float> audio (2, length);
            reader->read (&audio, 0, length, 0, true, true);
            std::copy (audio.getReadPointer (0), audio.getReadPointer (0) + length, samples.begin());
        }
        folder.deleteRecursively();
        return samples;
    }

    bool silent (const juce::AudioBuffer<float>& a, int from, int to)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                if (a.getSample (c, i) != 0.0f)
                    return false;
        return true;
    }

    /** A bound instance whose playback renderer plays one 20 s region of a steady voice (two
        semitones up), placed in its sequence's track as the intake places it, and with a second
        voice a second region (three semitones down) on a sequence of its own; the host kind as
        given. */
    struct Session
    {
        explicit Session (HostKind kind, double sampleRate = 48000.0, int blockSize = 512, double length = seconds,
                          bool secondVoice = false, bool edited = false)
            : rate (sampleRate), block (blockSize), kindSet (kind), processor (std::make_unique<PluginProcessor>())
        {
            document.edit ([&] (HostDocumentController& c)
            {
                c.addAudioSource (source);
                modification = &c.createAudioModification (source, "modification");
                c.addRegionSequence (sequence);
                region = &host.addPlaybackRegion (*modification, sequence, 0.0, length);
                c.addPlaybackRegion (*region);
                if (secondVoice)
                {
                    c.addRegionSequence (secondSequence);
                    secondRegion = &host.addPlaybackRegion (*modification, secondSequence, 0.0, length);
                    c.addPlaybackRegion (*secondRegion);
                }
            });
            document.run ([&] (HostDocumentController& c) { roles = c.bindInstance (binding); });
            processor->prepareToPlay (rate, block);
            placeVoice (editor(), rate, block, length, hostObjectKey (region), 2.0f, hostObjectKey (modification), edited);
            if (secondVoice)
                placeVoice (controller.findTrackForRegionSequence (&secondSequence)->editor, rate, block, length,
                            hostObjectKey (secondRegion), -3.0f, hostObjectKey (modification), edited);
            document.run ([&] (HostDocumentController&)
            {
                auto& renderer = *processor->getExtension().playbackRenderer;
                renderer.addPlaybackRegion (*region);
                if (secondRegion != nullptr)
                    renderer.addPlaybackRegion (*secondRegion);
            });
        }

        ~Session()
        {
            document.run ([&] (HostDocumentController& c) { c.destroyInstanceRoles (roles); });
            setHostKindOverride (std::nullopt);
        }

        MainComponent& editor() { return controller.findTrackForRegionSequence (&sequence)->editor; }

        /** One block of noise at the sample position (raw: before clamping); what came out. */
        juce::AudioBuffer<float> play (int64_t rawPosition, bool playing, bool counting = false)
        {
            auto buffer = noise (block, (unsigned) (rawPosition & 0xffff));
            const auto position = positionAt (rawPosition, rate, playing);
            {
                std::optional<CountedAllocations> count;
                if (counting)
                    count.emplace();
                processor->processHostDocument (buffer, position);
                if (counting)
                    allocations += count->count();
            }
            return buffer;
        }

        const double rate;
        const int block;
        struct KindOverride
        {
            explicit KindOverride (HostKind kind) { setHostKindOverride (kind); }
        } kindSet;
        PluginFixture fixture;
        SimulatedHost host;
        ARADocumentController controller { &host, &host };
        SimulatedHostDocument document { host, controller, true };
        HostAudioSource& source = host.addAudioSource ("source", rate, { std::vector<float> (480, 0.0f) }, false);
        HostRegionSequence& sequence = host.addRegionSequence ("voice", 0);
        HostRegionSequence& secondSequence = host.addRegionSequence ("second voice", 1);
        HostAudioModification* modification = nullptr;
        HostPlaybackRegion* region = nullptr;
        HostPlaybackRegion* secondRegion = nullptr;
        std::unique_ptr<PluginProcessor> processor;
        ARAInstanceBinding binding { processor->getExtension() };
        HostDocumentController::InstanceRoles roles;
        int allocations = 0;
    };
}

TEST (HostPlayback, ARegionPlaysThroughItsTrackWithoutAllocating)
{
    // Each block comes once the render step has queued its audio (or while the player waits for
    // its first position), however long that takes on this machine: the callback never waits.
    Session session (HostKind::other);
    const auto rate = session.rate;
    const int block = session.block;
    int64_t position = 0;
    int audible = 0;
    ASSERT_EQ (session.editor().getTrackPlayers().size(), 1u);
    auto& player = *session.editor().getTrackPlayers().begin()->second;
    auto nextBlockIsQueued = [&]
    {
        const juce::ScopedLock sl (player.lock);
        return ! player.pendingRequest.pending.load()
               && (! player.positioned || player.outputPosition >= position + block);
    };
    auto run = [&] (int blocks, bool counting)
    {
        for (int i = 0; i < blocks; ++i, position += block)
        {
            ASSERT_TRUE (waitUntil (nextBlockIsQueued)) << "block " << i;
            audible += session.play (position, true, counting).getMagnitude (0, block) > 0.01f ? 1 : 0;
        }
    };
    run (40, false);   // the render step's lead, the first positioning
    audible = 0;
    run (200, true);
    EXPECT_EQ (session.allocations, 0);
    EXPECT_GT (audible, 20);   // the rendered voice, not the host's noise
    EXPECT_TRUE (session.editor().isTransportPlaying());

    // A region the block does not reach leaves the buffer cleared.
    EXPECT_TRUE (silent (session.play ((int64_t) (rate * (seconds + 1.0)), true), 0, block));
}

TEST (HostPlayback, TracksThatWentLeaveTheirBookkeepingToNewOnes)
{
    // Every bookkeeping slot is held by an editor that has gone (a new track may come back at a
    // gone one's address, so the addresses are made up here); tracks that come and go still get
    // their block's bookkeeping, which also hands them the instance's offline state.
    Session session (HostKind::other);
    const std::vector<char> goneEditors ((size_t) PluginProcessorProbe::hostTrackUseSlots);
    PluginProcessorProbe::occupyHostTrackUses (*session.processor, goneEditors.data());
    session.processor->setNonRealtime (true);
    auto& renderer = *session.processor->getExtension().playbackRenderer;
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE (i);
        auto& sequence = session.host.addRegionSequence ("take " + juce::String (i), 10 + i);
        HostPlaybackRegion* region = nullptr;
        session.document.edit ([&] (HostDocumentController& c)
        {
            c.addRegionSequence (sequence);
            region = &session.host.addPlaybackRegion (*session.modification, sequence, 0.0, 10.0);
            c.addPlaybackRegion (*region);
        });
        session.document.run ([&] (HostDocumentController&) { renderer.addPlaybackRegion (*region); });
        auto& editor = session.controller.findTrackForRegionSequence (&sequence)->editor;
        editor.setRealtimeRendering (true);

        session.play (0, true);
        EXPECT_FALSE (editor.isRealtimeRendering());

        // The take's track goes with its sequence.
        session.document.run ([&] (HostDocumentController&) { renderer.removePlaybackRegion (*region); });
        session.document.edit ([&] (HostDocumentController& c)
        {
            c.removePlaybackRegion (*region);
            c.removeRegionSequence (sequence);
        });
        ASSERT_EQ (session.controller.findTrackForRegionSequence (&sequence), nullptr);
    }

    // The first track, which stayed, has its own.
    session.editor().setRealtimeRendering (true);
    session.play (0, true);
    EXPECT_FALSE (session.editor().isRealtimeRendering());
}

TEST (HostPlayback, APreRollLeavesItsSamplesSilent)
{
    Session session (HostKind::other);
    const int block = session.block;
    for (int i = 0; i < 20; ++i)
        session.play (-block * (20 - i) - block / 2, true);
    const auto first = session.play (-block / 2, true);
    EXPECT_TRUE (silent (first, 0, block / 2));
}

TEST (HostPlayback, AStoppedTransportInTheCubaseKindsLeavesTheBufferClearedAndThePlayState)
{
    struct Case { HostKind kind; bool playingAfterStop; };
    for (const auto& c : { Case { HostKind::cubaseOrNuendo, true }, Case { HostKind::other, false } })
    {
        Session session (c.kind);
        const int block = session.block;
        for (int i = 0; i < 10; ++i)
            session.play (i * block, true);
        ASSERT_TRUE (session.editor().isTransportPlaying());

        const auto stopped = session.play (10 * block, false);
        if (c.kind == HostKind::cubaseOrNuendo)
        {
            EXPECT_TRUE (silent (stopped, 0, block));
        }
        EXPECT_EQ (session.editor().isTransportPlaying(), c.playingAfterStop) << (int) c.kind;
    }
}

TEST (HostPlayback, TwoSequencesSoundAsTheSameVoicesPlayedByInstancesOfTheirOwn)
{
    // Rendered offline, so that every block is complete: two regions on two sequences through
    // the host document's callback, against the same two edited voices through two instances' own
    // tracks over ranges that cover them (summed), from a first block that starts before the
    // timeline: inside it (with blocks of one sample, none), or three blocks before it, where
    // the own tracks must wait at 0 rather than run ahead in their scratch buffers.
    struct Case { double rate; int block; double played; };
    for (const auto& c : { Case { 44100.0, 1, 0.05 }, Case { 44100.0, 64, 1.2 }, Case { 48000.0, 511, 1.2 },
                           Case { 96000.0, 2048, 1.2 }, Case { 96000.0, 64, 0.5 }, Case { 48000.0, 2048, 1.2 } })
        for (const int64_t preRoll : { (int64_t) (c.block > 7 ? 7 : 0), (int64_t) 3 * c.block })
        {
            constexpr double length = 1.5;
            Session session (HostKind::other, c.rate, c.block, length, true, true);
            session.processor->setNonRealtime (true);

            struct OwnVoice
            {
                OwnVoice (const Case& c, double length, float shift)
                {
                    processor.prepareToPlay (c.rate, c.block);
                    processor.ensureOwnTrack();
                    processor.setNonRealtime (true);
                    auto& editor = processor.getOwnTrack()->editor;
                    placeVoice (editor, c.rate, c.block, length, 0, shift, 0, true);
                    editor.setRangeList ({ { 0.0f, (float) length } });
                }
                PluginProcessor processor;
            };
            OwnVoice up (c, length, 2.0f), down (c, length, -3.0f);

            double worst = 0.0, loudest = 0.0;
            for (int64_t position = -preRoll; position < (int64_t) (c.rate * c.played); position += c.block)
            {
                auto hosts = noise (c.block, 1);
                auto owns = hosts, second = hosts;
                const auto at = positionAt (position, c.rate, true);
                session.processor->processHostDocument (hosts, at);
                up.processor.processOwnTrack (owns, at);
                down.processor.processOwnTrack (second, at);
                for (int ch = 0; ch < 2; ++ch)
                    owns.addFrom (ch, 0, second, ch, 0, c.block);
                if (position + c.block <= 0)
                    continue;   // wholly before the timeline: the own track passes the host's signal
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.block; ++i)
                    {
                        worst = std::max (worst, (double) std::abs (hosts.getSample (ch, i) - owns.getSample (ch, i)));
                        loudest = std::max (loudest, (double) std::abs (hosts.getSample (ch, i)));
                    }
            }
            EXPECT_LT (worst, 1.0e-5) << c.rate << " " << c.block << " pre-roll " << preRoll;
            EXPECT_GT (loudest, 0.05) << c.rate << " " << c.block << " pre-roll " << preRoll;
        }
}

TEST (HostPlayback, TwoSequencesSoundAsTheEditorsOwnRenderOfTheSameEdits)
{
    // Rendered offline, so that every block is complete: two regions on two sequences through
    // the host document's callback, from a first block that starts before the timeline (inside
    // it, or three blocks before it), against the sum of the two edited voices rendered from 0
    // by editors of their own as their export renders them.
    struct Case { double rate; int block; double played; };
    for (const auto& c : { Case { 44100.0, 1, 0.05 }, Case { 44100.0, 64, 0.6 }, Case { 44100.0, 511, 0.6 },
                           Case { 48000.0, 64, 0.6 }, Case { 48000.0, 511, 1.2 }, Case { 48000.0, 2048, 1.2 },
                           Case { 96000.0, 64, 0.3 }, Case { 96000.0, 2048, 1.2 } })
    {
        const int length = (int) (c.rate * c.played);
        std::vector<float> reference ((size_t) length, 0.0f);
        for (const float shift : { 2.0f, -3.0f })
        {
            PluginFixture fixture;
            PluginProcessor own;
            own.prepareToPlay (c.rate, c.block);
            own.ensureOwnTrack();
            auto& editor = own.getOwnTrack()->editor;
            placeVoice (editor, c.rate, c.block, 1.5, 0, shift, 0, true);
            const auto voice = standaloneRender (editor, c.rate, length);
            for (int i = 0; i < length; ++i)
                reference[(size_t) i] += voice[(size_t) i];
        }

        for (const int64_t preRoll : { (int64_t) std::min (7, c.block - 1), (int64_t) 3 * c.block })
        {
            Session session (HostKind::other, c.rate, c.block, 1.5, true, true);
            session.processor->setNonRealtime (true);
            double worst = 0.0, loudest = 0.0;
            for (int64_t position = -preRoll; position < length; position += c.block)
            {
                auto buffer = noise (c.block, 1);
                session.processor->processHostDocument (buffer, positionAt (position, c.rate, true));
                for (int i = 0; i < c.block; ++i)
                {
                    const auto t = position + i;
                    if (t < 0 || t >= length)
                        continue;
                    for (int ch = 0; ch < 2; ++ch)
                        worst = std::max (worst, (double) std::abs (buffer.getSample (ch, i) - reference[(size_t) t]));
                    loudest = std::max (loudest, (double) std::abs (buffer.getSample (0, i)));
                }
            }
            EXPECT_LT (worst, 1.0e-5) << c.rate << " " << c.block << " pre-roll " << preRoll;
            EXPECT_GT (loudest, 0.05) << c.rate << " " << c.block << " pre-roll " << preRoll;
        }
    }
}

} // namespace test
} // namespace harlune
