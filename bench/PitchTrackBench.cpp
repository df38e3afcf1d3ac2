// CPU time of the whole pitch analysis on one thread, per minute of 44.1 kHz mono audio: a
// generated 60 s vocal line (harmonic tones with vibrato, short breaths between the notes).

#include <benchmark/benchmark.h>

#include "analysis/PitchTrackPipeline.h"
#include "tools/GeneratedVocal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace
{
using namespace harlune;

using tools::MemoryReader;

std::vector<float> vocalMinute (double rate)
{
    const auto length = (size_t) (60.0 * rate);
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

struct NoControl final : PitchAnalysisControl
{
    bool shouldStop() override { return false; }
    void setProgress (double) override {}
};

void BM_PitchAnalysisPerMinute (benchmark::State& state)
{
    const auto audio = vocalMinute (44100.0);
    for (auto _ : state)
    {
        MemoryReader reader (audio, 44100.0);
        PitchTrackResult analysis;
        analysis.reader = &reader;
        NoControl control;
        juce::String why;
        runPitchAnalysis (analysis, control, why);
        benchmark::DoNotOptimize (analysis.pitch.data());
    }
}
BENCHMARK (BM_PitchAnalysisPerMinute)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations (3);

} // namespace
