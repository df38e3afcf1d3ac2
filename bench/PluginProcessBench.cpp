// The plug-in's audio callback for its own track at 48 kHz, called once per block period from an
// audio thread for the given seconds while the pool's processing threads render. Three cases:
// - recording (128-sample blocks): armed and playing, every block handed to the transfer
//   recorder (its writer thread writes the file);
// - edits (128-sample blocks): a generated sung phrase analysed into the document with four
//   harmony voices over it, its processing range covering it, so the callback plays the
//   rendered edits in place of the host's signal;
// - editing (256-sample blocks): the phrase with two harmony voices, while the message thread
//   edits it as a user does: every 40 ms a note's pitch is dragged (three live steps, then the
//   step is committed), and every third edit is undone and redone.
// Reported: "mean % of block", "p99 % of block" and "p99.9 % of block" (time inside processBlock
// over the block's period), "p99 us", "p99.9 us", "max us", "underruns" (track blocks that ran
// short at their deadline), "real-time thread" (1 when the audio thread got a real-time
// priority, as in a host; the system may refuse it), "host signal %" (blocks that left the host's signal as it was: all of
// them while recording, none while the edits play) and for the edits "audible %" (blocks with
// sound).

#include "AnalysedTrackWithVoices.h"
#include "tools/GeneratedVocal.h"

#include "app/plugin/PluginProcessor.h"
#include "foundation/GlobalThreadPool.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>

namespace
{

constexpr double rate = 48000.0;

struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples.load());
        info.setTimeInSeconds ((double) samples.load() / rate);
        info.setPpqPosition ((double) samples.load() / rate * 2.0);
        info.setIsPlaying (true);
        return info;
    }

    std::atomic<int64_t> samples { 0 };
};

void pinToFourCores()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    for (int c = 0; c < 4; ++c)
        CPU_SET (c, &set);
    sched_setaffinity (0, sizeof (set), &set);
}

/** Analyses the phrase into the own track's document with the voices and a range over it. */
bool loadEdits (harlune::MainComponent& editor, benchmark::State& state, double& duration, int voices)
{
    auto phrase = harlune::tools::makePhrase (rate);
    auto* reader = new harlune::tools::MemoryReader (phrase.samples, rate);
    juce::String why;
    if (! harlune::bench::loadAnalysedTrackWithVoices (editor, reader, why, duration, voices))
    {
        state.SkipWithError (why.toRawUTF8());
        return false;
    }
    editor.setRangeList ({ { 0.0f, (float) duration } });
    return true;
}

/** One edit as a drag on the track panel makes it: three live steps of a note's pitch, then the
    committed step; every third edit is undone and redone. Message thread. */
void editOnce (harlune::MainComponent& editor, int count)
{
    auto& arrangement = editor.getArrangement();
    if (arrangement.clips.empty())
        return;
    const auto clipId = arrangement.clips.begin()->first;
    const auto sourceId = arrangement.clips.begin()->second->sourceId;
    const auto* source = arrangement.getSource (sourceId);
    if (source == nullptr || source->notes.empty())
        return;
    const harlune::NoteSelection selection { { sourceId, { (int32_t) (count % (int) source->notes.size()) } } };
    const float shift = count % 2 == 0 ? 1.0f : -1.0f;
    for (int step = 1; step <= 3; ++step)
        arrangement.setSelectedNotesPitch (selection, false, clipId, shift * (float) step / 3.0f);
    arrangement.setSelectedNotesPitch (selection, true, clipId, shift);
    if (count % 3 == 2)
    {
        editor.undoSteps (1);
        editor.redoSteps (1);
    }
}

struct Case
{
    int block = 128;
    bool recording = false;
    int voices = 4;
    bool editing = false;
};

void processBlocks (benchmark::State& state, const Case c)
{
    pinToFourCores();
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto config = juce::File::createTempFile ("plugin-bench");
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    harlune::GlobalThreadPool pool (4);
    const double seconds = (double) state.range (0);
    const int block = c.block;

    PlayingHead head;
    harlune::PluginProcessor processor;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, block);
    processor.ensureOwnTrack();
    auto& editor = processor.getOwnTrack()->editor;

    double duration = 0.0;
    if (c.recording)
        editor.getTransferRecorder().arm (config.getChildFile ("Transfer"), 2);
    else if (! loadEdits (editor, state, duration, c.voices))
        return;

    const int blocks = (int) (seconds * rate / block);
    const int phraseBlocks = duration > 0.0 ? (int) ((duration - 0.05) * rate / block) : blocks;
    std::vector<double> times;
    times.reserve ((size_t) blocks);
    juce::AudioBuffer<float> buffer (2, block), fed (2, block);
    juce::MidiBuffer midi;
    int passed = 0;
    juce::Random random (5);
    int audible = 0;
    const auto period = std::chrono::duration<double> (block / rate);

    // The render step's lead: a few blocks before the clock starts.
    for (int k = 0; k < 8; ++k)
    {
        processor.processBlock (buffer, midi);
        head.samples += block;
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto underrunsBefore = editor.getPlaybackCounters().underruns.load();
    bool realtime = false;

    for (auto _ : state)
    {
        std::atomic<bool> playing { true };
        std::thread audioThread ([&] {
            // At a real-time priority, as a host runs its audio thread, where the system allows it.
            sched_param priority {};
            priority.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
            realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
            auto next = std::chrono::steady_clock::now();
            for (int k = 0; k < blocks; ++k)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
                fed.makeCopyOf (buffer, true);
                const auto t0 = std::chrono::steady_clock::now();
                processor.processBlock (buffer, midi);
                times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
                audible += buffer.getMagnitude (0, block) > 0.0f ? 1 : 0;
                passed += std::memcmp (buffer.getReadPointer (0), fed.getReadPointer (0), sizeof (float) * block) == 0 ? 1 : 0;
                // The host cycles over the phrase.
                head.samples = (head.samples + block) % ((int64_t) phraseBlocks * block);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
            playing = false;
        });
        // This thread is the message thread: it edits (or only runs its timers) meanwhile.
        for (int count = 0; playing.load(); ++count)
        {
            if (c.editing)
                editOnce (editor, count);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
        audioThread.join();
        state.SetIterationTime (seconds);
    }
    editor.getTransferRecorder().finish();

    std::sort (times.begin(), times.end());
    const double periodUs = 1e6 * block / rate;
    const auto quantile = [&times] (double q) { return times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * q)]; };
    const double mean = times.empty() ? 0.0 : std::accumulate (times.begin(), times.end(), 0.0) / (double) times.size();
    state.counters["mean % of block"] = 100.0 * mean / periodUs;
    state.counters["p99 % of block"] = 100.0 * quantile (0.99) / periodUs;
    state.counters["p99.9 % of block"] = 100.0 * quantile (0.999) / periodUs;
    state.counters["p99 us"] = quantile (0.99);
    state.counters["p99.9 us"] = quantile (0.999);
    state.counters["max us"] = times.empty() ? 0.0 : times.back();
    state.counters["underruns"] = (double) (editor.getPlaybackCounters().underruns.load() - underrunsBefore);
    state.counters["host signal %"] = 100.0 * passed / std::max (1, blocks);
    state.counters["real-time thread"] = realtime ? 1.0 : 0.0;
    if (! c.recording)
        state.counters["audible %"] = 100.0 * audible / std::max (1, blocks);
    config.deleteRecursively();
}

void BM_PluginRecording48k (benchmark::State& state) { processBlocks (state, { 128, true, 0, false }); }
void BM_PluginPlayingEdits48k (benchmark::State& state) { processBlocks (state, { 128, false, 4, false }); }
void BM_PluginPlayingWhileEditing48k (benchmark::State& state) { processBlocks (state, { 256, false, 2, true }); }

BENCHMARK (BM_PluginRecording48k)->Arg (10)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_PluginPlayingEdits48k)->Arg (20)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_PluginPlayingWhileEditing48k)->Arg (30)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

} // namespace
