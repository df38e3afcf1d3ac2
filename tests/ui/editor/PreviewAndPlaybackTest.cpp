// One edited note heard two ways through the real editor: the edit preview, which renders the
// note's frames on its own thread with the shared engines, and playback, which the render step
// renders into the track's queue. Both lay their engines out for the source's spacings, so the
// note sounds the same in both, also for a voice that sings higher than the engines' first
// layout.

#include "EditorTestSupport.h"

#include "dsp/HarmonicSignals.h"
#include "support/Waiting.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace harlune::test
{
namespace
{

constexpr double rate = 44100.0;
constexpr int hop = 256;
// A high voice (A5): its spacing of 82 bins lies above the 60 that engines laid out for lower
// voices reach, where the upper harmonics' bands lose most of their level.
constexpr double f0 = 880.0;
constexpr int noteStart = 100, noteEnd = 300, frames = 600;

/** Samples by their timeline position, as the queues tag them. */
using Heard = std::map<int, float>;

/** Reads what the queue holds, one hop at a time, into the map. */
void drain (PreviewFifo& fifo, juce::CriticalSection& lock, Heard& heard)
{
    juce::AudioBuffer<float> block (2, hop);
    for (;;)
    {
        const juce::ScopedLock sl (lock);
        const int n = std::min (hop, fifo.fill);
        if (n <= 0)
            return;
        const int position = fifo.read (juce::AudioSourceChannelInfo (&block, 0, n), true);
        for (int i = 0; i < n; ++i)
            heard[position + i] = block.getSample (0, i);
    }
}

/** The magnitudes in dB of the first harmonics of the fundamental, over a Hann window of the
    samples from the position on. */
std::vector<double> harmonicLevels (const Heard& heard, int from, double fundamental, int harmonics)
{
    constexpr int length = 4096;
    std::vector<double> levels;
    for (int k = 1; k <= harmonics; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto it = heard.find (from + i);
            const double x = it != heard.end() ? it->second : 0.0;
            const double w = 0.5 - 0.5 * std::cos (twoPiD * i / length);
            const double phase = twoPiD * k * fundamental * i / rate;
            re += w * x * std::cos (phase);
            im -= w * x * std::sin (phase);
        }
        levels.push_back (20.0 * std::log10 (std::hypot (re, im) + 1.0e-9));
    }
    return levels;
}

TEST (PreviewAndPlayback, AnEditedNoteSoundsTheSameInThePreviewAndInPlayback)
{
    MainComponentManager manager;   // holds the preview's shared engines
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto& document = editor.getArrangement();

    // A steady vowel whose note [100, 300) is raised by two semitones.
    const auto vowel = makeVowel ({ .f0 = f0, .seconds = frames * hop / rate, .rate = rate });
    {
        const juce::ScopedLock sl (editor.getDocumentLock());
        auto source = makeSteadyAnalysis (document, 0, frames, rate, (float) (f0 / rate * 4096.0));
        source->notes.push_back ({ noteStart, noteEnd, source->pitch.front() + 2.0f, true, false });
        for (int f = noteStart; f < noteEnd; ++f)
        {
            source->pitch[(size_t) f] += 2.0f;
            source->editCounts[(size_t) f] = 1;
        }
        document.insertSource (0, std::move (source));
        document.addClip (0, std::make_unique<Clip> (document, 0, 0.0, (frames - 1) * hop / rate, 0.0, 1.0, "Clip 1"));
        document.updateClips();
    }
    auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> { vowel }, rate);
    AudioSourceEntry entry;
    entry.reader = reader.get();
    entry.sourceId = 0;
    editor.keepReader (std::move (reader));
    editor.createTrackPlayer (0, entry, *document.getSource (0));
    editor.prepareTrackRendering();
    auto& player = *editor.getTrackPlayers().at (0);

    // The preview of the note's frames, read as it comes, one pass of them.
    Heard previewed;
    editor.startPreviewRendering (0, noteStart, noteEnd, true);
    const int passEnd = noteEnd * hop;
    EXPECT_TRUE (dispatchUntil ([&] {
        drain (editor.getPreviewFifo(), editor.getPreviewLock(), previewed);
        return ! previewed.empty() && previewed.rbegin()->first >= passEnd;
    }));
    editor.stopPreviewRendering();
    ASSERT_FALSE (previewed.empty());
    ASSERT_GE (previewed.rbegin()->first, passEnd);

    // Playback from the start, the render step run here in turn with the reads.
    Heard played;
    editor.setPlayPosition (0, -1, 0, true, false, false);
    editor.setPlaying (true);
    while (played.empty() || played.rbegin()->first < passEnd)
    {
        editor.scheduleRendering();
        const auto before = played.size();
        drain (player.fifo, player.lock, played);
        ASSERT_GT (played.size(), before);
    }
    editor.setPlaying (false);

    // In the note's middle, its raised harmonics match within a decibel.
    const double raised = f0 * std::exp2 (2.0 / 12.0);
    const int middle = (noteStart + noteEnd) / 2 * hop - 2048;
    const auto fromPreview = harmonicLevels (previewed, middle, raised, 12);
    const auto fromPlayback = harmonicLevels (played, middle, raised, 12);
    for (size_t k = 0; k < fromPreview.size(); ++k)
        EXPECT_NEAR (fromPreview[k], fromPlayback[k], 1.0) << "harmonic " << k + 1;

    // And their engines are laid out alike.
    const auto& engine = *editor.getRenderState().engineSets.front()->engines[0];
    const auto& preview = manager.getPreviewEngines().first();
    EXPECT_EQ (engine.getBandCount(), preview.getBandCount());
    for (int k = 0; k < engine.getMaxBands(); ++k)
        EXPECT_EQ (engine.getBandFftSize (k), preview.getBandFftSize (k)) << "band " << k;
}

} // namespace
} // namespace harlune::test
