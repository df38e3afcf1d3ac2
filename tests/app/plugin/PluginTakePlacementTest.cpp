// Takes and their playback at their place on the host's timeline, with the host's positions as
// they reach the plug-in through the framework's VST3 wrapper: after a locate the host pre-rolls,
// and the wrapper clamps the pre-roll block's sample position to 0 (its musical position not).

#include "PluginTestSupport.h"

#include "analysis/PitchTrackTask.h"
#include "analysis/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace harlune::test
{

namespace
{
    constexpr double rate = 48000.0;
    constexpr int outputLatency = 272;   // the host's, as its dummy back-end has it

    /** Where the first block after a locate begins: the host pre-rolls ceil(latency / block)
        blocks and runs the track its output latency ahead of the timeline. */
    int64_t firstBlockAfterLocate (int64_t to, int block)
    {
        const auto preRoll = (int64_t) std::ceil ((double) outputLatency / block) * block;
        return to - preRoll + outputLatency;
    }

    float noiseAt (int64_t position)
    {
        auto x = (uint32_t) (position * 2654435761u + 12345u);
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return ((float) (x & 0xffff) / 65535.0f - 0.5f) * 0.2f;
    }

    /** An instance with its own track at 48 kHz on a play head that clamps like the wrapper. */
    struct Instance
    {
        explicit Instance (int blockSize) : block (blockSize)
        {
            head.rate = rate;
            head.clampsPreRoll = true;
            processor.setPlayHead (&head);
            processor.prepareToPlay (rate, block);
            processor.ensureOwnTrack();
        }

        MainComponent& editor() { return processor.getOwnTrack()->editor; }

        /** One block (of the instance's size unless given) whose input is `input` at the host's
            positions; returns what came out. */
        juce::AudioBuffer<float> play (const std::function<float (int64_t)>& input, int n = 0)
        {
            n = n > 0 ? n : block;
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, input (head.samples + i));
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            head.samples += n;
            return buffer;
        }

        const int block;
        FakePlayHead head;
        PluginProcessor processor;
    };

    bool analysed (MainComponent& editor)
    {
        PitchTrackTask::getInstance()->timerCallback();
        return ! editor.getSession().hasPendingSources() && editor.getArrangement().clips.size() == 1;
    }

    /** The line on the host's timeline: its sample k at host sample at + k, silence elsewhere. */
    std::function<float (int64_t)> placed (const std::vector<float>& line, int64_t at)
    {
        return [&line, at] (int64_t h) { return h >= at && h - at < (int64_t) line.size() ? line[(size_t) (h - at)] : 0.0f; };
    }

    /** The host plays the line placed at `at` from a locate to `from` into the armed instance,
        stops, and the take is analysed. */
    void recordTake (Instance& instance, const std::vector<float>& line, int64_t at, int64_t from,
                     const std::vector<int>& firstBlocks = {})
    {
        auto& editor = instance.editor();
        editor.setRecordingArmed (true);
        const auto input = placed (line, at);
        instance.head.playing = true;
        instance.head.samples = firstBlockAfterLocate (from, instance.block);
        for (const int n : firstBlocks)
            instance.play (input, n);
        while (instance.head.samples < at + (int64_t) line.size())
            instance.play (input);
        instance.head.playing = false;
        instance.play (input);
        ASSERT_TRUE (waitFor ([&] { return analysed (editor); }, std::chrono::minutes (2)));
    }

    /** A take's clip fades in over its first hop and out over its last. */
    constexpr int64_t fade = 256;

    /** Plays the instance offline (every block complete) from a locate to `from` until `to`;
        returns what came out at each host sample from 0 on, and checks that a block the wrapper
        reported at 0 from before it played nothing of the document (the host's input passes).
        `heard` is where the first block from 0 on begins. */
    std::vector<float> playBack (Instance& instance, int64_t from, int64_t to, int64_t& heard)
    {
        heard = -1;
        instance.processor.setNonRealtime (true);
        instance.head.playing = true;
        instance.head.samples = firstBlockAfterLocate (from, instance.block);
        std::vector<float> out ((size_t) to, 0.0f);
        while (instance.head.samples < to)
        {
            const auto start = instance.head.samples;
            const auto block = instance.play (noiseAt);
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto h = start + i;
                if (start < 0)
                {
                    EXPECT_EQ (block.getSample (0, i), noiseAt (h)) << "pre-roll block at " << start;
                    continue;
                }
                if (heard < 0)
                    heard = start;
                if (h < to)
                    out[(size_t) h] = block.getSample (0, i);
            }
        }
        instance.head.playing = false;
        instance.play (noiseAt);
        return out;
    }

    /** The lag (within +-maxLag) at which the output best matches the line over [from, to), by
        cross-correlation. */
    int bestLag (const std::vector<float>& out, const std::function<float (int64_t)>& line, int64_t from, int64_t to,
                 int maxLag = 300)
    {
        int best = 0;
        double bestSum = -1.0e30;
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            for (auto t = from; t < to; ++t)
                sum += (double) out[(size_t) t] * line (t - lag);
            if (sum > bestSum)
            {
                bestSum = sum;
                best = lag;
            }
        }
        return best;
    }

    float largestDifference (const std::vector<float>& out, const std::function<float (int64_t)>& line, int64_t from,
                             int64_t to)
    {
        float worst = 0.0f;
        for (auto t = from; t < to; ++t)
            worst = std::max (worst, std::abs (out[(size_t) t] - line (t)));
        return worst;
    }

    /** Sample range of the take's note that holds the given time. */
    std::pair<int64_t, int64_t> noteAt (MainComponent& editor, double seconds, int32_t& index)
    {
        auto& arrangement = editor.getArrangement();
        const auto* source = arrangement.getSource (arrangement.clips.begin()->second->sourceId);
        const int hop = source->hopSize;
        for (size_t k = 0; k < source->notes.size(); ++k)
        {
            const auto& note = source->notes[k];
            if (note.start * hop <= seconds * rate && seconds * rate < note.end * hop)
            {
                index = (int32_t) k;
                return { (int64_t) note.start * hop, (int64_t) note.end * hop };
            }
        }
        index = -1;
        return { 0, 0 };
    }
}

class PluginTakePlacement : public ::testing::Test, public PluginHomeFixture
{
protected:
    juce::File takeFile() const
    {
        const auto takes = transferFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
        return takes.size() == 1 ? takes[0] : juce::File();
    }
};

TEST_F (PluginTakePlacement, ATakeFromALocateToZeroStartsAtHostZeroAndPlaysThere)
{
    // Blocks of 1024 pre-roll from -752, blocks of 256 from -240; a host that splits its pre-roll
    // block at 0 (for a plug-in's latency after this one) sends -752 for 752 samples, then 0.
    struct Case { int block; std::vector<int> firstBlocks; };
    for (const auto& c : { Case { 1024, {} }, Case { 256, {} }, Case { 1024, { 752, 272 } } })
    {
        SCOPED_TRACE ("block " + juce::String (c.block) + (c.firstBlocks.empty() ? "" : ", split pre-roll"));
        home.getChildFile ("Music").deleteRecursively();
        const auto line = sungLine ({ { 220.0, 0.1, 0.5 } }, rate, 0.8);
        Instance instance (c.block);
        recordTake (instance, line, 0, 0, c.firstBlocks);

        // The take's sample k is the host's sample k.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (takeFile().createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_GE (reader->lengthInSamples, (juce::int64) line.size());
        juce::AudioBuffer<float> back (1, (int) line.size());
        reader->read (&back, 0, (int) line.size(), 0, true, false);
        for (int i = 0; i < (int) line.size(); ++i)
            ASSERT_EQ (back.getSample (0, i), line[(size_t) i]) << i;
        EXPECT_EQ (instance.editor().getArrangement().clips.begin()->second->position, 0.0);

        // Played back from a locate to 0: nothing of it in the pre-roll block, then the take at
        // its place.
        int64_t heard = 0;
        const auto end = (int64_t) line.size();
        const auto out = playBack (instance, 0, end, heard);
        EXPECT_EQ (heard, firstBlockAfterLocate (0, c.block) + c.block);
        EXPECT_EQ (largestDifference (out, placed (line, 0), std::max (heard, fade), end - fade), 0.0f);
    }
}

TEST_F (PluginTakePlacement, ATakeThatStartedAfterZeroPlaysWhereverPlaybackStartsBeforeIt)
{
    const int64_t takeStart = (int64_t) (0.5 * rate);
    const auto line = sungLine ({ { 196.0, 0.05, 0.5 } }, rate, 0.7);
    for (const int block : { 1024, 256 })
    {
        SCOPED_TRACE ("block " + juce::String (block));
        home.getChildFile ("Music").deleteRecursively();
        Instance instance (block);
        recordTake (instance, line, takeStart, takeStart);
        // The take holds what the host played from its pre-roll's first block on.
        const auto clipStart = firstBlockAfterLocate (takeStart, block);
        ASSERT_EQ (instance.editor().getArrangement().clips.begin()->second->position, (double) clipStart / rate);

        // From 0, from 0.2 s, from within a quarter of a second of the take, and from inside it.
        for (const double from : { 0.0, 0.2, 0.35, 0.6 })
        {
            SCOPED_TRACE ("from " + juce::String (from) + " s");
            int64_t heard = 0;
            const auto end = takeStart + (int64_t) line.size();
            const auto out = playBack (instance, (int64_t) (from * rate), end, heard);
            const auto start = std::max (clipStart + fade, heard);
            EXPECT_LT (start, end - 10000);
            EXPECT_EQ (largestDifference (out, placed (line, takeStart), start, end - fade - block), 0.0f);
        }
    }
}

TEST_F (PluginTakePlacement, UneditedMaterialStaysInPlaceAcrossEditedNotes)
{
    // One edited note, and two: the notes after them, once the read is back on the timeline,
    // are the take itself at lag 0, at blocks of 256 and 1024 after a locate with pre-roll.
    const auto line = sungLine ({ { 220.0, 0.1, 0.4 }, { 196.0, 0.6, 0.4 }, { 247.0, 1.1, 1.6 } }, rate, 2.9);
    for (const int block : { 256, 1024 })
        for (const int edited : { 1, 2 })
        {
            SCOPED_TRACE ("block " + juce::String (block) + ", " + juce::String (edited) + " edited");
            home.getChildFile ("Music").deleteRecursively();
            Instance instance (block);
            recordTake (instance, line, 0, 0);
            auto& editor = instance.editor();
            auto& arrangement = editor.getArrangement();
            const auto clipId = arrangement.clips.begin()->first;
            const auto sourceId = arrangement.clips.begin()->second->sourceId;

            int32_t first = -1, second = -1, last = -1;
            noteAt (editor, 0.3, first);
            noteAt (editor, 0.8, second);
            const auto [lastStart, lastEnd] = noteAt (editor, 2.0, last);
            ASSERT_GE (first, 0);
            ASSERT_GE (second, 0);
            ASSERT_GE (last, 0);
            arrangement.setSelectedNotesPitch ({ { sourceId, { first } } }, true, clipId, 2.0f);
            if (edited == 2)
                arrangement.setSelectedNotesPitch ({ { sourceId, { second } } }, true, clipId, -3.0f);

            int64_t heard = 0;
            const auto out = playBack (instance, 0, (int64_t) line.size(), heard);
            const auto take = placed (line, 0);

            // Before the first edit the take plays as it is; the edited notes do not.
            const auto [firstStart, firstEnd] = noteAt (editor, 0.3, first);
            EXPECT_EQ (largestDifference (out, take, std::max (heard, fade), firstStart - 20 * 256), 0.0f);
            EXPECT_GT (largestDifference (out, take, firstStart, firstEnd), 0.01f);

            // The last note's second half: at lag 0, sample for sample.
            const auto from = (lastStart + lastEnd) / 2, to = lastEnd - 2048;
            ASSERT_GT (to - from, (int64_t) (0.3 * rate));
            EXPECT_EQ (bestLag (out, take, from, to), 0);
            EXPECT_EQ (largestDifference (out, take, from, to), 0.0f);
        }
}

} // namespace harlune::test

namespace harlune::test
{

TEST_F (PluginTakePlacement, OnAMonoLayoutATakePlaysAtTheLevelItWasRecordedAt)
{
    // A host that asks for mono in and out (a mono track) gets it; the take is mono, and played
    // back unedited it is the host's signal sample for sample, at the same level.
    const auto line = sungLine ({ { 220.0, 0.1, 0.5 } }, rate, 0.8);
    PluginProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    FakePlayHead head;
    head.rate = rate;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, 512);
    processor.ensureOwnTrack();
    auto& editor = processor.getOwnTrack()->editor;

    const auto input = placed (line, 0);
    auto play = [&] (const std::function<float (int64_t)>& in)
    {
        juce::AudioBuffer<float> buffer (1, 512);
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, in (head.samples + i));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        head.samples += 512;
        return buffer;
    };

    // Unedited and without a take the signal passes as it is.
    const auto passed = play (input);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (passed.getSample (0, i), input (i));

    editor.setRecordingArmed (true);
    head.samples = 0;
    while (head.samples < (int64_t) line.size())
        play (input);
    head.playing = false;
    play (input);
    ASSERT_TRUE (waitFor ([&] { return analysed (editor); }, std::chrono::minutes (2)));
    EXPECT_EQ (editor.getArrangement().getSource (editor.getArrangement().clips.begin()->second->sourceId)->channelsDiffer, false);

    processor.setNonRealtime (true);
    head.playing = true;
    head.samples = 0;
    double in = 0.0, out = 0.0;
    for (int64_t at = 0; at + 512 <= (int64_t) line.size(); at += 512)
    {
        const auto block = play (noiseAt);
        for (int i = 0; i < 512; ++i)
        {
            if (at + i < fade || at + i >= (int64_t) line.size() - 4 * fade)
                continue;   // the clip's fades
            ASSERT_EQ (block.getSample (0, i), input (at + i)) << at + i;
            in += (double) input (at + i) * input (at + i);
            out += (double) block.getSample (0, i) * block.getSample (0, i);
        }
    }
    EXPECT_GT (in, 0.0);
    EXPECT_EQ (out, in);
}

} // namespace harlune::test
