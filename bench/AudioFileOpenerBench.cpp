#include "analysis/AudioFileOpener.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

// A minute of a mono tone in memory, written by the framework's encoder for the format, and
// the same file cut in the middle.
juce::MemoryBlock makeFile (juce::AudioFormat& format, bool cutInHalf)
{
    const int length = 60 * 44100;
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0));

    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    if (cutInHalf)
        block.setSize (block.getSize() / 2);
    return block;
}

// Opening a file: a whole WAV or Ogg costs a header parse (and for Ogg a check of its links); a
// FLAC, whole or cut, has its frames read once with libFLAC to check them and find its end.
template <typename Format>
void openFile (benchmark::State& state)
{
    Format format;
    const auto file = makeFile (format, state.range (0) != 0);
    harlune::AudioFileOpener opener;
    juce::int64 length = 0;
    for (auto _ : state)
    {
        const auto reader = opener.open ([&file] { return std::make_unique<juce::MemoryInputStream> (file, false); });
        length = reader != nullptr ? reader->lengthInSamples : -1;
        benchmark::DoNotOptimize (length);
    }
    state.counters["seconds"] = (double) length / 44100.0;
}

BENCHMARK_TEMPLATE (openFile, juce::WavAudioFormat)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (openFile, juce::FlacAudioFormat)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (openFile, juce::OggVorbisAudioFormat)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
