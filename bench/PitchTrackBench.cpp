// The whole pitch analysis on one thread, on a generated vocal line (harmonic tones with
// vibrato, short breaths between the notes) of 1 and of 4 minutes at 44.1 kHz mono: the two
// lengths show whether anything grows faster than the audio. Counters: "CPU s/min", process
// CPU seconds per minute of audio; "peak MB", the most heap the analysis held at once (bytes
// the allocator handed out through operator new, which every vector of the analysis uses,
// above what was held before it started); "MB/min", that peak per minute of audio.
//
// The peak is counted by replacing the global operator new and delete of this benchmark
// program: a relaxed atomic add per allocation, for every benchmark in it.

#include <benchmark/benchmark.h>

#include "analysis/PitchTrackPipeline.h"
#include "tools/GeneratedVocal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <new>
#include <random>

// The replacements below hand out and take back malloc's blocks: free of what operator new
// returned is right here, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
std::atomic<std::size_t> heapHeld { 0 }, heapPeak { 0 };

void* allocate (std::size_t size) noexcept
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (p != nullptr)
    {
        const auto held = heapHeld.fetch_add (malloc_usable_size (p), std::memory_order_relaxed) + malloc_usable_size (p);
        auto peak = heapPeak.load (std::memory_order_relaxed);
        while (held > peak && ! heapPeak.compare_exchange_weak (peak, held, std::memory_order_relaxed))
        {
        }
    }
    return p;
}

void release (void* p) noexcept
{
    if (p != nullptr)
    {
        heapHeld.fetch_sub (malloc_usable_size (p), std::memory_order_relaxed);
        std::free (p);
    }
}
} // namespace

void* operator new (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

namespace
{
using namespace harlune;

using tools::MemoryReader;

std::vector<float> vocalLine (double minutes, double rate)
{
    const auto length = (size_t) (minutes * 60.0 * rate);
    std::vector<float> x (length);
    std::mt19937 random (11);
    std::normal_distribution<float> breath (0.0f, 0.001f);
    const double scale[] = { 220.0, 246.94, 261.63, 293.66, 329.63, 293.66, 261.63, 246.94 };
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double inNote = std::fmod (t, 0.5);
        const double f = scale[(size_t) (t / 0.5) % 8] * std::pow (2.0, 25.0 * std::sin (2 * M_PI * 5.5 * t) / 1200.0);
        phase += 2 * M_PI * f / rate;
        double v = 0.0;
        if (inNote < 0.44)
            for (int h = 1; h <= 12; ++h)
                v += std::sin (h * phase) / h;
        x[i] = (float) (0.25 * v) + breath (random);
    }
    return x;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

struct NoControl final : PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

void BM_PitchAnalysis (benchmark::State& state)
{
    const double minutes = (double) state.range (0);
    const auto audio = vocalLine (minutes, 44100.0);
    double cpu = 0.0, peakBytes = 0.0;
    for (auto _ : state)
    {
        MemoryReader reader (audio, 44100.0);
        PitchTrackResult analysis;
        analysis.reader = &reader;
        NoControl control;
        juce::String why;
        const auto before = heapHeld.load();
        heapPeak.store (before);
        const double cpu0 = processCpuSeconds();
        runPitchAnalysis (analysis, control, why);
        cpu += processCpuSeconds() - cpu0;
        peakBytes = std::max (peakBytes, (double) (heapPeak.load() - before));
        benchmark::DoNotOptimize (analysis.pitch.data());
    }
    const double runs = (double) state.iterations();
    state.counters["CPU s/min"] = cpu / runs / minutes;
    state.counters["peak MB"] = peakBytes / 1e6;
    state.counters["MB/min"] = peakBytes / 1e6 / minutes;
}
BENCHMARK (BM_PitchAnalysis)->Arg (1)->Arg (4)->ArgName ("minutes")->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations (2);

} // namespace
