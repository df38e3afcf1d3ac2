// The plug-in's audio callback for its own track, 128-sample blocks at 48 kHz, called once per
// block period from an audio thread for the given seconds while the pool's processing threads
// render. Two cases:
// - recording: armed and playing, every block handed to the transfer recorder (its writer thread
//   writes the file);
// - edits: a generated sung phrase analysed into the document with four harmony voices over it,
//   its processing range covering it, so the callback plays the rendered edits in place of the
//   host's signal.
// Reported: "mean % of block" and "p99 % of block" (time inside processBlock over the block's
// period), "p99 us", "max us", "host signal %" (blocks that left the host's signal as it was:
// all of them while recording, none while the edits play) and for the edits "audible %" (blocks
// with sound).

#include "AnalysedTrackWithVoices.h"
#include "tools/GeneratedVocal.h"

#include "foundation/GlobalThreadPool.h"
#include "plugin/host/PluginProcessor.h"

#include <benchmark/benchmark.h>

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
constexpr int block = 128;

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

/** Analyses the phrase into the own track's document with four voices and a range over it. */
bool loadEdits (harlune::MainComponent& editor, benchmark::State& state, double& duration)
{
    auto phrase = harlune::tools::makePhrase (rate);
    auto* reader = new harlune::tools::MemoryReader (phrase.samples, rate);
    juce::String why;
    if (! harlune::bench::loadAnalysedTrackWithVoices (editor, reader, why, duration))
    {
        state.SkipWithError (why.toRawUTF8());
        return false;
    }
    editor.setRangeList ({ { 0.0f, (float) duration } });
    return true;
}

void processBlocks (benchmark::State& state, bool recording)
{
    pinToFourCores();
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto config = juce::File::createTempFile ("plugin-bench");
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    harlune::GlobalThreadPool pool (4);
    const double seconds = (double) state.range (0);

    PlayingHead head;
    harlune::PluginProcessor processor;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, block);
    processor.ensureOwnTrack();
    auto& editor = processor.getOwnTrack()->editor;

    double duration = 0.0;
    if (recording)
        editor.getTransferRecorder().arm (config.getChildFile ("Transfer"), 2);
    else if (! loadEdits (editor, state, duration))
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

    for (auto _ : state)
    {
        std::thread audioThread ([&] {
            auto next = std::chrono::steady_clock::now();
            for (int k = 0; k < blocks; ++k)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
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
        });
        audioThread.join();
        state.SetIterationTime (seconds);
    }
    editor.getTransferRecorder().finish();

    std::sort (times.begin(), times.end());
    const double periodUs = 1e6 * block / rate;
    const double mean = times.empty() ? 0.0 : std::accumulate (times.begin(), times.end(), 0.0) / (double) times.size();
    const double p99 = times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * 0.99)];
    state.counters["mean % of block"] = 100.0 * mean / periodUs;
    state.counters["p99 % of block"] = 100.0 * p99 / periodUs;
    state.counters["p99 us"] = p99;
    state.counters["max us"] = times.empty() ? 0.0 : times.back();
    state.counters["host signal %"] = 100.0 * passed / std::max (1, blocks);
    if (! recording)
        state.counters["audible %"] = 100.0 * audible / std::max (1, blocks);
    config.deleteRecursively();
}

void BM_PluginRecording48k (benchmark::State& state) { processBlocks (state, true); }
void BM_PluginPlayingEdits48k (benchmark::State& state) { processBlocks (state, false); }

BENCHMARK (BM_PluginRecording48k)->Arg (10)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_PluginPlayingEdits48k)->Arg (20)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

} // namespace
