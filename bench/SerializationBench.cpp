// Throughput of the serialization container: writing (deflate level 1 and the digest) and
// reading (digest check and inflate) a payload of analysis-like float curves.

#include <benchmark/benchmark.h>

#include "foundation/SerializationStreams.h"

namespace
{

// Builds the same payload for both benchmarks: a slow sine of ±2 around 60 with a small ripple
// repeating every 7 values. At k = 8 that is 60 + 2 * sin (0.08) + 0.001, about 60.161.
juce::MemoryBlock makeCurves (size_t numFloats)
{
    juce::MemoryOutputStream out;
    for (size_t k = 0; k < numFloats; ++k)
        out.writeFloat (60.0f + 2.0f * std::sin ((float) k * 0.01f) + (float) (k % 7) * 0.001f);
    return out.getMemoryBlock();
}

void BM_SerializationWrite (benchmark::State& state)
{
    const auto payload = makeCurves ((size_t) state.range (0));
    for (auto _ : state)
    {
        juce::MemoryOutputStream destination;
        {
            // The inner scope destroys the stream before the size is read, so whatever its
            // destructor still writes is in the destination and in the measured time.
            harlune::SerializationOutputStream out (destination);
            out.write (payload.getData(), payload.getSize());
        }
        benchmark::DoNotOptimize (destination.getDataSize());
    }
    // Counts payload bytes before compression, so the rate doesn't depend on how well they shrink.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) payload.getSize());
}

void BM_SerializationRead (benchmark::State& state)
{
    const auto payload = makeCurves ((size_t) state.range (0));
    juce::MemoryOutputStream container;
    {
        harlune::SerializationOutputStream out (container);
        out.write (payload.getData(), payload.getSize());
    }

    juce::MemoryBlock back;
    for (auto _ : state)
    {
        // Reads the container in place without copying it, so it must stay unchanged during the
        // loop.
        juce::MemoryInputStream source (container.getData(), container.getDataSize(), false);
        harlune::SerializationInputStream in (source);
        // readIntoMemoryBlock appends, so without this the block would grow by one payload per
        // iteration.
        back.reset();
        in.readIntoMemoryBlock (back);
        benchmark::DoNotOptimize (back.getData());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) payload.getSize());
    state.counters["ratio"] = (double) payload.getSize() / (double) container.getDataSize();
}

} // namespace

// 1 << 18 is 262,144 floats of 4 bytes, a payload of 1 MiB.
BENCHMARK (BM_SerializationWrite)->Arg (1 << 18)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SerializationRead)->Arg (1 << 18)->Unit (benchmark::kMillisecond);
