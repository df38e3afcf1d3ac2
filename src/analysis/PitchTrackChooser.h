#pragma once

// The decision stage of the pitch tracker: voicing per frame, silent stretches, sibilant
// ranges, and the chosen lag per frame from the candidate and context networks, linked into
// tracks across frames. Runs on the job's pool worker, on the job's own state.

#include "analysis/PitchAnalysisState.h"

#include <array>
#include <cstddef>
#include <set>

namespace harlune
{

/** Fills voiced, voicingScore, silentFrames, sibilantRanges, chosenPitch and refinedPeriods
    from the first pass's measurements, smooths frameCrossingRate in place, and adds the
    frames where the voicing changes to the boundaries. The candidates' features are released
    once the context network has scored them (candidateFeatures is empty afterwards). */
void choosePitchTrack (PitchAnalysisState& state, std::set<int32_t>& boundaries);

/** Number of inputs of the context network: the 12 candidate features, then the disagreement
    with the first-pass lags 20, 40, 80, 150 and 300 frames back and ahead. */
inline constexpr int contextInputCount = 22;

/** Sees the inputs of the candidate and context networks of the analyses that run on one
    thread, for tools that collect training data; the analysis itself never needs one.

    Thread: called on the analysing thread, from inside choosePitchTrack, once per analysis
    after the first-pass lags are known and before any track is linked. */
class PitchChoiceObserver
{
public:
    virtual ~PitchChoiceObserver() = default;

    /** state holds the first pass's measurements with voiced and voicingScore decided;
        firstPassLags are the candidate network's choices ((float) maxLag where a frame has
        none). pitch_choice::contextInputs gives any candidate's context-network inputs. */
    virtual void decisionInputs (const PitchAnalysisState& state, const std::vector<float>& firstPassLags) = 0;
};

/** Registers an observer for the analyses run on the constructing thread while it lives.
    Analyses on other threads never see it. */
class ScopedPitchChoiceObserver
{
public:
    explicit ScopedPitchChoiceObserver (PitchChoiceObserver& observer);
    ~ScopedPitchChoiceObserver();

    ScopedPitchChoiceObserver (const ScopedPitchChoiceObserver&) = delete;
    ScopedPitchChoiceObserver& operator= (const ScopedPitchChoiceObserver&) = delete;

private:
    PitchChoiceObserver* previous;
};

namespace pitch_choice
{
    /** Every run of 1 to 3 voiced frames that is followed by an unvoiced frame is cleared. */
    void removeShortVoicedRuns (std::vector<bool>& voiced);

    /** Frames of runs of 16 or more quiet unvoiced frames, or of a quiet run at the end. */
    std::vector<bool> findSilentFrames (const std::vector<float>& framePeak, const std::vector<bool>& voiced);

    /** Inclusive ranges of unvoiced audible frames, grown along falling levels, gaps of up to
        4 frames bridged, each range starting one frame early. */
    std::vector<FrameRange> findSibilantRanges (const std::vector<float>& framePeak,
                                                                   const std::vector<float>& frameLevel,
                                                                   const std::vector<bool>& voiced);

    /** The context network's inputs for candidate j of frame f. */
    std::array<float, contextInputCount> contextInputs (const PitchAnalysisState& state,
                                                        const std::vector<float>& firstPassLags,
                                                        std::size_t f, std::size_t j);

    /** Per-candidate context scores of one analysis (the context network's outputs). */
    std::vector<std::vector<float>> computeContextScores (const PitchAnalysisState& state,
                                                          const std::vector<float>& firstPassLags);

    /** For each candidate of one frame, the index of the candidate of the next frame that it
        links to (mutual nearest neighbours by bin frequency frameSize / lag), or -1. */
    std::vector<int32_t> linkToNextFrame (const std::vector<LagCandidate>& here,
                                          const std::vector<LagCandidate>& next, int32_t frameSize);

    /** Links candidates of neighbouring frames into tracks and lets the tracks with the best
        mean score claim their frames' lags in chosenPitch. */
    void claimFramesFromTracks (const PitchAnalysisState& state,
                                const std::vector<std::vector<float>>& contextScores,
                                const std::set<int32_t>& boundaries,
                                std::vector<float>& chosenPitch);

    /** Fills runs of lags equal to noLag from their neighbours and replaces single-frame
        outliers (more than 1.7 times off the mean of their neighbours). */
    void fillLagGapsAndOutliers (std::vector<float>& lags, float noLag);
}

} // namespace harlune
