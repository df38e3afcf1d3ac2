// The own-track audio callback driven by a fake play head.

#include "PluginTestSupport.h"

#include "analysis/MemoryAudioReader.h"
#include "dsp/FakeRenderEditor.h"
#include "model/Clip.h"
#include "support/AllocationCountingOperators.h"
#include "support/Waiting.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/panels/EditorControlBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <chrono>
#include <optional>
#include <random>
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

    /** An instance with its own track, prepared at 48 kHz in blocks of 512, on a fake play head. */
    struct Instance
    {
        explicit Instance (int block = 512)
        {
            processor.setPlayHead (&head);
            processor.prepareToPlay (48000.0, block);
            processor.ensureOwnTrack();
        }

        MainComponent& editor() { return processor.getOwnTrack()->editor; }

        /** One block of noise through the callback at the head's position; returns what came out. */
        juce::AudioBuffer<float> play (int n, unsigned seed = 1)
        {
            juce::AudioBuffer<float> buffer (2, n);
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> d (-0.5f, 0.5f);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, d (random));
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            head.samples += n;
            return buffer;
        }

        FakePlayHead head;
        PluginProcessor processor;
    };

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

    bool equal (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    bool silent (const juce::AudioBuffer<float>& a, int from = 0)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != 0.0f)
                    return false;
        return true;
    }

    juce::File armedFolder (Instance& instance, const juce::File& base)
    {
        const auto folder = base.getChildFile ("Transfer");
        EXPECT_TRUE (instance.editor().getTransferRecorder().arm (folder, 2));
        return folder;
    }

    std::unique_ptr<juce::AudioFormatReader> readBack (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }
}

class PluginAudio : public ::testing::Test, public PluginFixture {};

TEST_F (PluginAudio, TheHostSignalPassesOutsideEveryRangeAndIsReplacedInside)
{
    Instance instance;
    const auto fed = noise (512, 1);
    EXPECT_TRUE (equal (instance.play (512, 1), fed));   // no ranges: bit-exact

    instance.editor().setRangeList ({ { 10.0f, 20.0f } });
    EXPECT_TRUE (equal (instance.play (512, 1), fed));   // before the range

    instance.head.samples = 48000 * 10;
    EXPECT_TRUE (silent (instance.play (512, 1)));       // inside: the document's (silent) audio

    instance.head.samples = 48000 * 21;
    EXPECT_TRUE (equal (instance.play (512, 1), fed));   // after it

    // A busy range lock counts as outside every range.
    instance.head.samples = 48000 * 15;
    {
        const juce::ScopedLock held (instance.editor().getTimingLock());
        std::atomic<bool> done { false };
        juce::AudioBuffer<float> out;
        std::thread audio ([&] { out = instance.play (512, 1); done = true; });
        audio.join();
        EXPECT_TRUE (equal (out, fed));
    }

    // Stopped: the preview (none here) replaces the host's signal.
    instance.head.playing = false;
    EXPECT_TRUE (silent (instance.play (512, 1)));
}

TEST_F (PluginAudio, ThePreRollIsSkippedWhenRecordingStarts)
{
    struct Case { HostKind host; int skipped; };
    for (const auto c : { Case { HostKind::other, 100 }, Case { HostKind::logicPro, 101 } })
    {
        SCOPED_TRACE (c.skipped);
        setHostKindOverride (c.host);
        juce::File written;
        {
            Instance instance;
            auto& recorder = instance.editor().getTransferRecorder();
            recorder.onFinished = [&] (const juce::File& f) { written = f; };
            armedFolder (instance, folder);

            instance.head.samples = -100;
            const auto first = noise (512, 3);
            instance.play (512, 3);
            instance.play (512, 4);
            instance.head.playing = false;
            instance.play (512, 5);   // stopped: the recording ends
            ASSERT_TRUE (waitFor ([&] { return written != juce::File(); }));

            auto reader = readBack (written);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 1024 - c.skipped);
            juce::AudioBuffer<float> back (2, 8);
            reader->read (&back, 0, 8, 0, true, true);
            EXPECT_EQ (back.getSample (0, 0), first.getSample (0, c.skipped));
            EXPECT_EQ (back.getSample (1, 7), first.getSample (1, c.skipped + 7));
        }
        setHostKindOverride (std::nullopt);
    }
}

TEST_F (PluginAudio, AJumpOfMoreThanTenSamplesEndsTheRecording)
{
    // Hosts of the Logic kind fill a forward jump themselves: there the take goes on over the
    // gap, filled with silence, and only a backward jump (a loop's repeat) ends it.
    struct Case { HostKind host; int jump; bool ends; };
    const Case cases[] = {
        { HostKind::other, 10, false }, { HostKind::other, -10, false },
        { HostKind::other, 11, true }, { HostKind::other, -11, true }, { HostKind::other, 4800, true },
        { HostKind::logicPro, 10, false }, { HostKind::logicPro, -10, false },
        { HostKind::logicPro, 11, false }, { HostKind::logicPro, 4800, false },
        { HostKind::logicPro, -11, true }, { HostKind::logicPro, -4800, true },
        { HostKind::garageBand, 4800, false }, { HostKind::garageBand, -11, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.host << " jump " << c.jump);
        setHostKindOverride (c.host);
        juce::File written;
        {
            Instance instance;
            auto& recorder = instance.editor().getTransferRecorder();
            recorder.onFinished = [&] (const juce::File& f) { written = f; };
            armedFolder (instance, folder);
            instance.head.samples = 48000;
            instance.play (512);
            instance.play (512);
            ASSERT_TRUE (recorder.isRecording());
            instance.head.samples += c.jump;
            instance.play (512);
            EXPECT_EQ (! recorder.isRecording(), c.ends);
            if (! c.ends && c.host != HostKind::other && c.jump > 0)
            {
                // The gap is in the take: the block after it lies where the host placed it.
                instance.head.playing = false;
                instance.play (512);
                ASSERT_TRUE (waitFor ([&] { return written != juce::File(); }));
                auto reader = readBack (written);
                ASSERT_NE (reader, nullptr);
                EXPECT_EQ (reader->lengthInSamples, 3 * 512 + c.jump);
            }
            recorder.finish();
        }
        setHostKindOverride (std::nullopt);
    }
}

TEST_F (PluginAudio, TheLayoutsOfferedAreMonoAndStereoAndInArdourTheStereoPairOnly)
{
    // Ardour asks for a stereo input with a mono output on a mono track with strict I/O and then
    // hands over two output channels, which the VST3 wrapper answers with a cleared output: in
    // Ardour the instance keeps the stereo pair it was made with.
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool elsewhere, inArdour; };
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::mono(), true, false },
        { Set::stereo(), Set::mono(), true, false },
        { Set::mono(), Set::stereo(), true, false },
        { Set::stereo(), Set::create5point1(), false, false },
        { Set::stereo(), Set::disabled(), false, false },
    };
    for (const auto kind : { HostKind::other, HostKind::ardour })
    {
        setHostKindOverride (kind);
        PluginProcessor processor;
        for (const auto& c : cases)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), kind == HostKind::ardour ? c.inArdour : c.elsewhere)
                << c.in.getDescription() << " to " << c.out.getDescription() << (kind == HostKind::ardour ? " in Ardour" : "");
        }
        setHostKindOverride (std::nullopt);
    }
}

TEST_F (PluginAudio, TheWindowsPlayButtonFollowsTheHostsTransport)
{
    Instance instance;
    auto& button = dynamic_cast<EditorControlBar&> (instance.editor().getControlBar()).getBar().getPlayButton();
    auto* registry = MainComponentManager::getInstance();
    ASSERT_NE (registry, nullptr);
    for (const bool playing : { true, false, true, false })
    {
        instance.head.playing = playing;
        instance.play (512);
        registry->tick();
        EXPECT_EQ (button.getToggleState(), playing) << "host playing: " << playing;
    }
}

TEST_F (PluginAudio, TheFirstBlockFillsTheTimeMapFromTheHostOnce)
{
    Instance instance;
    instance.head.tempo = 93.0;
    instance.head.numerator = 6;
    instance.head.denominator = 8;
    instance.play (512);
    instance.head.tempo = 140.0;
    ASSERT_TRUE (waitFor ([&]
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedReadLock rl (registry.getLock());
        auto* map = registry.findTimeMap (0);
        return map != nullptr && map->initialised;
    }));
    instance.play (512);
    ASSERT_TRUE (dispatchPendingMessages());

    auto& registry = TimeMapRegistry::getInstance();
    const juce::ScopedReadLock rl (registry.getLock());
    const auto* map = registry.findTimeMap (0);
    ASSERT_EQ (map->records.size(), 1u);
    EXPECT_EQ (map->records[0], (TempoRecord { 0.0, 0.0, 93.0, 6, 8, true }));
    EXPECT_EQ (instance.processor.getOwnTrack()->hostTempo.load(), 140.0);
}

TEST_F (PluginAudio, ARatePreparedOnTheHostsThreadReachesTheTrack)
{
    Instance instance;
    EXPECT_EQ (instance.editor().getOutputSampleRate(), 48000.0);
    std::thread host ([&] { instance.processor.prepareToPlay (96000.0, 256); });
    host.join();
    ASSERT_TRUE (waitFor ([&] { return instance.editor().getOutputSampleRate() == 96000.0; }));
    EXPECT_EQ (instance.editor().getHostBlockLength(), 256);
}

TEST_F (PluginAudio, TheCallbackAllocatesNothingWhilePlayingRecordingOrRenderingTheDocument)
{
    Instance instance;
    juce::MidiBuffer midi;
    auto block = noise (512, 9);
    instance.play (512);   // the first block posts the tempo; the message thread takes it
    ASSERT_TRUE (waitFor ([]
    {
        auto& registry = TimeMapRegistry::getInstance();
        const juce::ScopedReadLock rl (registry.getLock());
        auto* map = registry.findTimeMap (0);
        return map != nullptr && map->initialised;
    }));

    auto run = [&] (int blocks)
    {
        const CountAllocations counting;
        for (int i = 0; i < blocks; ++i)
        {
            instance.processor.processBlock (block, midi);
            instance.head.samples += 512;
        }
    };

    allocationCount = 0;
    run (50);   // playing, outside every range
    EXPECT_EQ (allocationCount.load(), 0) << "playing";

    instance.editor().setRangeList ({ { 0.0f, 600.0f } });
    allocationCount = 0;
    run (50);   // rendering the document in its range
    EXPECT_EQ (allocationCount.load(), 0) << "rendering";

    armedFolder (instance, folder);
    allocationCount = 0;
    run (50);   // recording
    EXPECT_EQ (allocationCount.load(), 0) << "recording";
    instance.editor().getTransferRecorder().finish();

    instance.head.playing = false;
    allocationCount = 0;
    run (50);   // stopped
    EXPECT_EQ (allocationCount.load(), 0) << "stopped";
}

} // namespace harlune::test

namespace harlune::test
{

namespace
{
    /** A steady voice of the given length, every frame moved up two semitones, with one clip and
        a covered range over it. */
    void placeSteadyVoice (MainComponent& editor, double seconds, double rate)
    {
        std::vector<float> tone ((size_t) (rate * seconds));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 234.375f * (float) i / (float) rate);
        auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> { tone }, rate);
        auto* source = reader.get();
        editor.keepReader (std::move (reader));
        auto& doc = editor.getArrangement();
        {
            const juce::ScopedLock sl (editor.getDocumentLock());
            auto analysis = makeSteadyAnalysis (doc, 0, (int) (rate * seconds / 256) + 1, rate);
            for (auto& p : analysis->pitch)
                p += 2.0f;
            doc.insertSource (0, std::move (analysis));
            doc.addClip (0, std::make_unique<Clip> (doc, 0, 0.0, seconds, 0.0, 1.0, "clip"));
            doc.updateClips();
        }
        AudioSourceEntry entry;
        entry.reader = source;
        editor.createTrackPlayer (0, entry, *doc.getSource (0));
        editor.prepareTrackRendering();
        editor.setRangeList ({ { 0.0f, (float) seconds } });
    }
}

TEST_F (PluginAudio, InRealTimeABlockTheRenderStepHasNotFilledPlaysSilentWithoutWaitingForIt)
{
    // The render step is kept out (this thread holds the document lock it takes): the callback
    // neither waits for it nor takes its signal, and plays what is queued, which is nothing.
    Instance instance;
    auto& editor = instance.editor();
    placeSteadyVoice (editor, 2.0, 48000.0);
    auto& player = *editor.getTrackPlayers().at (0);
    const juce::ScopedLock heldByTheTest (editor.getDocumentLock());
    for (const int64_t position : { (int64_t) 0, (int64_t) 512 })
    {
        player.dataReady.signal();
        instance.head.samples = position;
        EXPECT_TRUE (silent (instance.play (512)));
        EXPECT_TRUE (player.dataReady.wait (0)) << "the callback waited for the render step at " << position;
    }
}

TEST_F (PluginAudio, TheCallbackAllocatesNothingWhilePlayingRenderedEdits)
{
    // Each block comes once the render step has queued its audio (or while the player waits for
    // its first position), however long that takes on this machine: the callback never waits.
    Instance instance;
    auto& editor = instance.editor();
    constexpr double seconds = 20.0;
    placeSteadyVoice (editor, seconds, 48000.0);

    auto& player = *editor.getTrackPlayers().at (0);
    auto nextBlockIsQueued = [&]
    {
        const juce::ScopedLock sl (player.lock);
        return ! player.pendingRequest.pending.load()
               && (! player.positioned || player.outputPosition >= instance.head.samples + 512);
    };

    juce::MidiBuffer midi;
    int replaced = 0;
    auto play = [&] (int blocks, bool counting, int& audible)
    {
        for (int i = 0; i < blocks; ++i)
        {
            ASSERT_TRUE (waitUntil (nextBlockIsQueued)) << "block " << i;
            const auto fed = noise (512, (unsigned) i);
            auto block = fed;
            {
                std::optional<CountAllocations> count;
                if (counting)
                    count.emplace();
                instance.processor.processBlock (block, midi);
            }
            instance.head.samples += 512;
            audible += block.getMagnitude (0, 512) > 0.01f ? 1 : 0;
            replaced += equal (block, fed) ? 0 : 1;
        }
    };

    int audible = 0;
    play (40, false, audible);   // the render step's lead, the first positioning
    audible = replaced = 0;
    allocationCount = 0;
    play (200, true, audible);
    EXPECT_EQ (allocationCount.load(), 0);
    EXPECT_EQ (replaced, 200);   // the document's audio, not the host's signal
    EXPECT_GT (audible, 20);     // and it is the rendered voice, not only silence
}

} // namespace harlune::test

namespace harlune::test
{

TEST (PluginResynchronisation, APlayerAsksForTheHostPositionOnlyWhileUnplacedAndNeverTwice)
{
    // Output at 48 kHz in blocks of 512; a player rendering at 44.1 kHz, one block being 471 track
    // samples. The placed cases are those a drift test of render position, queued samples and
    // host position would take for drift; the second block of steady playback is among them.
    MemoryAudioReader reader ({ std::vector<float> (4096, 0.0f) }, 44100.0);
    TrackPlayer player (4096, 256, &reader, false, 44100.0);

    struct Case { const char* what; bool positioned, pending; int32_t render; int fill; bool asks; };
    const Case cases[] {
        { "not placed", false, false, 0, 0, true },
        { "not placed, already being moved", false, true, 0, 0, false },
        { "placed, second block of steady playback", true, false, 512, 8, false },
        { "placed, host within a block of the render position", true, false, 600, 100, false },
        { "placed, already being moved", true, true, 600, 100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        player.positioned = c.positioned;
        player.pendingRequest.pending = c.pending;
        player.renderPosition = c.render;
        player.fifo.fill = c.fill;
        EXPECT_EQ (PluginProcessor::needsHostPosition (player), c.asks);
    }
    player.fifo.fill = 0;
}

} // namespace harlune::test
