#include "analysis/ResampledSourceReader.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

// Ten seconds of a stereo 16-bit WAV file in memory at the given rate.
juce::MemoryBlock makeWav (double rate)
{
    const int length = (int) (rate * 10.0);
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate);
        audio.setSample (0, i, 0.5f * v);
        audio.setSample (1, i, 0.25f * v);
    }

    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    writer.reset();
    return block;
}

juce::AudioFormatReader* openWav (const juce::MemoryBlock& block)
{
    juce::WavAudioFormat wav;
    return wav.createReaderFor (new juce::MemoryInputStream (block, false), true);
}

// One analysis sweep (window 4096, hop 256) over the whole source at 44.1 kHz; the argument is
// the source rate, so 44100 reads without the resampler.
void sequentialSweep (benchmark::State& state)
{
    const auto wav = makeWav ((double) state.range (0));
    juce::AudioBuffer<float> window (1, 4096);
    juce::int64 windows = 0;
    for (auto _ : state)
    {
        harlune::ResampledSourceReader reader (4096, 256, openWav (wav), true, 44100.0);
        for (int position = 0; position < reader.getTargetLength() + 4096; position += 256)
        {
            reader.readBlock (window, position);
            ++windows;
        }
        benchmark::DoNotOptimize (window.getReadPointer (0));
    }
    state.SetItemsProcessed (windows);
}
BENCHMARK (sequentialSweep)->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond);

// Reads at scattered positions: every read refills the whole window.
void jumpReads (benchmark::State& state)
{
    const auto wav = makeWav (44100.0);
    harlune::ResampledSourceReader reader (4096, 256, openWav (wav), true, 44100.0);
    juce::AudioBuffer<float> window (1, 4096);
    int position = 0;
    for (auto _ : state)
    {
        position = (position + 99991) % 441000;
        reader.readBlock (window, position);
        benchmark::DoNotOptimize (window.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (jumpReads);

} // namespace
