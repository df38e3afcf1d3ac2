#pragma once

// The working state of one pitch analysis: the per-frame measurements of the first pass, the
// decisions of the decision stage and the periods measured by the third pass. One per job,
// touched only by the pool worker that runs the job.

#include "model/FrameRange.h"

#include <array>
#include <cstdint>
#include <vector>

namespace harlune
{

/** The five inputs of the voicing network for one frame, in the network's order. */
struct VoicingFeatures
{
    float peak = 0.0f;
    float crossingRate = 0.0f;
    float bandRatio = 0.0f;
    float minNormalisedDifference = 0.0f;
    float spectralPeakRatio = 0.0f;
};

/** A local minimum of a frame's normalised difference function. */
struct LagCandidate
{
    int32_t lag = 0;       // in samples at the analysis rate
    float value = 0.0f;    // the normalised difference at that lag
};

/** Number of features per lag candidate. */
inline constexpr int candidateFeatureCount = 12;

/** The features of one lag candidate, in the candidate network's order. */
using CandidateFeatures = std::array<float, candidateFeatureCount>;

struct PitchAnalysisState
{
    int32_t frameSize = 4096;
    int32_t hopSize = 256;
    int32_t maxLag = 800;
    int32_t minLag = 38;
    int32_t dftSize = 5120;

    std::vector<float> framePeak;
    std::vector<float> frameCrossingRate;
    std::vector<float> frameLevel;
    std::vector<bool> voiced;
    std::vector<bool> silentFrames;
    std::vector<FrameRange> sibilantRanges;
    std::vector<VoicingFeatures> voicingFeatures;
    std::vector<float> voicingScore;
    std::vector<std::vector<LagCandidate>> lagCandidates;
    std::vector<std::vector<CandidateFeatures>> candidateFeatures;   // released by the decision stage once scored
    std::vector<float> minNormalisedDifference;
    int32_t frameCount = 0;

    std::vector<float> chosenPitch;
    std::vector<std::vector<int32_t>> refinedPeriods;

    /** Sizes for an analysis at the given rate (standard, or doubled above 60000 Hz). */
    static PitchAnalysisState forAnalysisRate (double analysisRate);

    /** Makes room for the first pass's per-frame measurements of the given number of frames, so
        that appending them never reallocates (and no vector holds twice the room it needs). */
    void reserveFrames (int frames);
};

} // namespace harlune
