/*
 * Sets up the state of one pitch analysis: the sizes come from AnalysisParameters for the given
 * rate, and the per-frame vectors start empty, with room reserved separately.
 */
#include "analysis/PitchAnalysisState.h"

#include <algorithm>

#include "analysis/AnalysisParameters.h"

namespace harlune
{

PitchAnalysisState PitchAnalysisState::forAnalysisRate (double analysisRate)
{
    const auto p = AnalysisParameters::forSourceRate (analysisRate);
    PitchAnalysisState state;
    state.frameSize = p.frameSize;
    state.hopSize = p.hopSize;
    state.maxLag = p.maxLag;
    state.minLag = p.minLag;
    state.dftSize = p.dftSize;
    return state;
}

void PitchAnalysisState::reserveFrames (int frames)
{
    // A negative frame count becomes 0; cast directly to size_t it would ask for an enormous
    // reservation.
    const auto n = (size_t) std::max (frames, 0);
    for (auto* v : { &framePeak, &frameCrossingRate, &frameLevel, &minNormalisedDifference })
        v->reserve (n);
    voicingFeatures.reserve (n);
    lagCandidates.reserve (n);
    candidateFeatures.reserve (n);
}

} // namespace harlune
