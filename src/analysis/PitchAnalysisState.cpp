#include "analysis/PitchAnalysisState.h"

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

} // namespace harlune
