// Time per hop of the spectral engine: a standard engine (4096 / 256 / 200 bands at 44.1 kHz)
// and a high-rate engine (8192 / 512 / 400 bands at 88.2 kHz), with every band in use (the
// spacing at the engines' minimum of 10 bins), and a standard engine on a 147 Hz voice (150
// bands). The counter "realtime" is audio seconds rendered per second of one core: the
// real-time factor. The per-call benchmarks show where the time goes: synthesizeFrame is the
// full hop less the two analysis calls, and it evaluates the band signals (bandSignals shows
// that part alone). The hop is also measured with the kernels of each instruction set.

#include "dsp/SpectralEngine.h"
#include "dsp/SpectralMath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using harlune::SpectralEngine;

struct Config { int frame, hop, bands; double rate; };
constexpr Config standard { 4096, 256, 200, 44100.0 };
constexpr Config highRate { 8192, 512, 400, 88200.0 };

std::vector<float> makeInput (const Config& c, float spacing)
{
    // A harmonic tone with a little noise, long enough for many distinct frames.
    std::vector<float> x ((size_t) (c.frame + 64 * c.hop));
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double f0 = spacing * c.rate / c.frame;
    for (size_t n = 0; n < x.size(); ++n)
    {
        double v = 0.0;
        for (int k = 1; k * f0 < c.rate / 2; ++k)
            v += std::cos (2.0 * M_PI * k * f0 * (double) n / c.rate + k) / k;
        x[n] = 0.2f * (float) v + noise (random);
    }
    return x;
}

enum class Part { wholeHop, inputFrame, bands };

void runHops (benchmark::State& state, const Config& c, Part part, bool direct, float pitchRatio, float spacing = 10.0f)
{
    SpectralEngine engine (c.frame, c.hop, c.bands, 10.0f, 60.0f);
    engine.setUseDirectBandEvaluation (direct);
    const auto input = makeInput (c, spacing);
    std::vector<float> output ((size_t) (4 * c.frame));
    const int frames = (int) ((input.size() - (size_t) c.frame) / (size_t) c.hop);

    int frame = 0, alignment = 0;
    for (auto _ : state)
    {
        const float* in = input.data() + (size_t) (frame * c.hop);
        if (part == Part::bands)
        {
            engine.analyseBands (in, false, spacing);
        }
        else
        {
            const float* trajectory = engine.analyseInputFrame (in, c.hop, frame == 2, false, &alignment, spacing, pitchRatio, 1.0f);
            if (part == Part::wholeHop)
            {
                engine.analyseBands (in, false, spacing);
                engine.synthesizeFrame (output.data(), c.hop, false, false, c.hop, spacing * pitchRatio, pitchRatio, 1.0f, 1.0f, 1.0f,
                                        0.0f, trajectory);
            }
        }
        benchmark::DoNotOptimize (output.data());
        if (++frame == frames)
            frame = 3; // keep the engine warm: it never sees a reset inside the timing
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * c.hop / c.rate, benchmark::Counter::kIsRate);
}

// Every band signal of one frame (2 L samples each), as the accessor for checks evaluates them:
// the band evaluation alone.
void bandSignals (benchmark::State& state, const Config& c, bool direct)
{
    SpectralEngine engine (c.frame, c.hop, c.bands, 10.0f, 60.0f);
    engine.setUseDirectBandEvaluation (direct);
    const auto input = makeInput (c, 10.0f);
    engine.analyseBands (input.data(), false, 10.0f);
    for (auto _ : state)
        for (int k = 0; k < engine.getBandCount(); ++k)
            benchmark::DoNotOptimize (engine.getLastBandReal (k));
}

void standardHop (benchmark::State& s) { runHops (s, standard, Part::wholeHop, true, 1.0f); }
void standardHopShifted (benchmark::State& s) { runHops (s, standard, Part::wholeHop, true, 0.8909f); }
void standardHopVoice (benchmark::State& s) { runHops (s, standard, Part::wholeHop, true, 1.0f, 147.0f / 44100.0f * 4096.0f); }
void standardInputFrame (benchmark::State& s) { runHops (s, standard, Part::inputFrame, true, 1.0f); }
void standardBands (benchmark::State& s) { runHops (s, standard, Part::bands, true, 1.0f); }

// The standard hop with the kernels of one instruction set (0 SSE2, 1 AVX2, 2 AVX-512).
void standardHopAtLevel (benchmark::State& s)
{
    const auto level = (harlune::spectral::KernelLevel) s.range (0);
    const auto levels = harlune::spectral::availableKernelLevels();
    if (std::find (levels.begin(), levels.end(), level) == levels.end())
        return s.SkipWithError ("this processor lacks the instruction set");
    harlune::spectral::setKernelLevel (level);
    runHops (s, standard, Part::wholeHop, true, 1.0f);
    harlune::spectral::setKernelLevel (levels.back());
}
void standardBandSignals (benchmark::State& s) { bandSignals (s, standard, true); }
void standardBandSignalsByTransform (benchmark::State& s) { bandSignals (s, standard, false); }
void highRateHop (benchmark::State& s) { runHops (s, highRate, Part::wholeHop, true, 1.0f); }
void highRateBands (benchmark::State& s) { runHops (s, highRate, Part::bands, true, 1.0f); }

} // namespace

BENCHMARK (standardHop)->Name ("SpectralEngine/standard/hop")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardHopShifted)->Name ("SpectralEngine/standard/hop_minus2st")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardHopVoice)->Name ("SpectralEngine/standard/hop_147Hz_150bands")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardInputFrame)->Name ("SpectralEngine/standard/analyseInputFrame")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardBands)->Name ("SpectralEngine/standard/analyseBands")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardHopAtLevel)->Name ("SpectralEngine/standard/hop_kernelLevel")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (standardBandSignals)->Name ("SpectralEngine/standard/bandSignals")->Unit (benchmark::kMicrosecond);
BENCHMARK (standardBandSignalsByTransform)->Name ("SpectralEngine/standard/bandSignals_plainTransforms")->Unit (benchmark::kMicrosecond);
BENCHMARK (highRateHop)->Name ("SpectralEngine/highRate/hop")->Unit (benchmark::kMicrosecond);
BENCHMARK (highRateBands)->Name ("SpectralEngine/highRate/analyseBands")->Unit (benchmark::kMicrosecond);
