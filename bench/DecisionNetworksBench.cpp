// Cost of the candidate and context networks per lag candidate (each is evaluated once per
// candidate of every frame), on inputs spread like real features.

#include <benchmark/benchmark.h>

#include "analysis/CandidateNetworkWeights.h"
#include "analysis/ContextNetworkWeights.h"

#include <random>
#include <vector>

namespace
{
using namespace harlune;

constexpr int inputSets = 4096;

std::vector<float> spreadInputs (int width)
{
    std::mt19937 random (17);
    std::normal_distribution<float> spread (0.0f, 1.0f);
    std::vector<float> x ((size_t) (width * inputSets));
    for (auto& v : x)
        v = spread (random);
    return x;
}

template <typename Network>
void evaluateNetwork (benchmark::State& state, const Network& network, int width)
{
    const auto inputs = spreadInputs (width);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (network.evaluate (inputs.data() + next * (size_t) width));
        next = (next + 1) % inputSets;
    }
}

void BM_CandidateNetwork (benchmark::State& state) { evaluateNetwork (state, candidateNetworkWeights, 12); }
void BM_ContextNetwork (benchmark::State& state) { evaluateNetwork (state, contextNetworkWeights, 22); }

BENCHMARK (BM_CandidateNetwork);
BENCHMARK (BM_ContextNetwork);

} // namespace
