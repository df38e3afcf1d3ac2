// The editor's audio callback in real time over the real render step: one stereo track (a
// generated sung phrase, cycled), four harmony voices over the whole track, 128-sample blocks at
// 44.1 and 48 kHz, the process pinned to four cores. An audio thread calls getNextAudioBlock once
// per block period for 60 s of audio while the pool's processing threads render. Reported:
// "p99 us" and "max us" (time inside the callback), "p99 % of deadline" (p99 over the block's
// period), "underruns" (track blocks that ran short at their deadline) and "busy" (blocks played
// silent because the players were being replaced), "audible %" (blocks with sound: the phrase's
// pauses are silent). The wall time is the audio time.

#include "AnalysedTrackWithVoices.h"
#include "tools/GeneratedVocal.h"

#include "foundation/GlobalThreadPool.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/StandaloneAudio.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

/** The phrase on the left, 0.8 of it on the right. */
class StereoReader final : public juce::AudioFormatReader
{
public:
    StereoReader (std::vector<float> samples, double rate) : juce::AudioFormatReader (nullptr, "Memory"), data (std::move (samples))
    {
        sampleRate = rate;
        numChannels = 2;
        lengthInSamples = (juce::int64) data.size();
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        for (int c = 0; c < numDest; ++c)
            if (auto* d = reinterpret_cast<float*> (dest[c]))
                for (int i = 0; i < count; ++i)
                    d[offset + i] = start + i < lengthInSamples ? data[(size_t) (start + i)] * (c == 0 ? 1.0f : 0.8f) : 0.0f;
        return true;
    }

    std::vector<float> data;
};

void pinToFourCores()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    for (int c = 0; c < 4; ++c)
        CPU_SET (c, &set);
    sched_setaffinity (0, sizeof (set), &set);
}

void playback (benchmark::State& state, double rate)
{
    pinToFourCores();
    const juce::ScopedJuceInitialiser_GUI framework;
    harlune::GlobalThreadPool pool (4);
    const double seconds = (double) state.range (0);
    const int block = 128;

    auto phrase = harlune::tools::makePhrase (rate);
    auto* reader = new StereoReader (phrase.samples, rate);

    juce::PropertiesFile settings { juce::File(), juce::PropertiesFile::Options() };
    harlune::StandaloneAudio audio (settings);   // not opened: the bench is the device
    harlune::MainComponent editor (&audio, nullptr, nullptr, nullptr, &settings, false);
    editor.setSampleRate (rate);
    juce::String why;
    double duration = 0.0;
    if (! harlune::bench::loadAnalysedTrackWithVoices (editor, reader, why, duration))
    {
        state.SkipWithError (why.toRawUTF8());
        return;
    }
    editor.setCycleRange ({ true, 0.0f, (float) duration - 0.05f });
    editor.setPlayPosition (0, -1, 0, true, false, false);
    editor.setTransportState (true);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));   // the render step's lead

    const int blocks = (int) (seconds * rate / block);
    std::vector<double> times;
    times.reserve ((size_t) blocks);
    juce::AudioBuffer<float> out (2, block);
    int audible = 0;
    const auto period = std::chrono::duration<double> (block / rate);

    for (auto _ : state)
    {
        std::thread audioThread ([&] {
            auto next = std::chrono::steady_clock::now();
            for (int k = 0; k < blocks; ++k)
            {
                const auto t0 = std::chrono::steady_clock::now();
                editor.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, block));
                times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
                audible += editor.getOutputLevel() > 0.0f ? 1 : 0;
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
        });
        audioThread.join();
        state.SetIterationTime (seconds);
    }
    editor.setTransportState (false);

    std::sort (times.begin(), times.end());
    const double p99 = times.empty() ? 0.0 : times[(size_t) ((double) (times.size() - 1) * 0.99)];
    state.counters["p99 us"] = p99;
    state.counters["max us"] = times.empty() ? 0.0 : times.back();
    state.counters["p99 % of deadline"] = 100.0 * p99 / (1e6 * block / rate);
    state.counters["underruns"] = (double) editor.getPlaybackCounters().underruns.load();
    state.counters["audible %"] = 100.0 * audible / std::max (1, blocks);
    state.counters["busy"] = (double) editor.getPlaybackCounters().busyBlocks.load();
}

void BM_Playback44k (benchmark::State& state) { playback (state, 44100.0); }
void BM_Playback48k (benchmark::State& state) { playback (state, 48000.0); }

BENCHMARK (BM_Playback44k)->Arg (60)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_Playback48k)->Arg (60)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

} // namespace
