#pragma once

// The whole pitch analysis of one audio source, as the pitch-tracking job runs it on its pool
// worker: three passes over the audio (candidates, change curves, period refinement), the
// decision stage between them, the pitch curve and note segmentation. It knows nothing of the
// pool: the job supplies the stop check and takes the progress.

#include "analysis/PitchAnalysisState.h"
#include "foundation/NoteRange.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace harlune
{

/** What one finished analysis gives: the fields the job copies into its result. */
struct PitchTrackAnalysis
{
    double analysisRate = 0.0;
    int32_t frameSize = 0;
    int32_t hopSize = 0;
    int32_t frameOverhang = 0;
    bool channelsDiffer = false;

    std::vector<float> pitch;            // per frame, in bins of N: Hz = value x rate / N
    std::vector<bool> voiced;
    std::vector<bool> silentFrames;
    std::vector<PitchAnalysisState::FrameSpan> sibilantRanges;
    std::vector<float> crossingRate;
    std::vector<float> framePeak;
    std::vector<float> frameLevel;
    std::vector<NoteRange> notes;
    std::vector<float> boundaryScore;
};

/** How the caller steers a running analysis. Called on the analysing thread. */
class PitchAnalysisControl
{
public:
    virtual ~PitchAnalysisControl() = default;
    virtual bool shouldStop() = 0;
    virtual void setProgress (double progress) = 0;
};

enum class PitchAnalysisStatus
{
    completed,   // the analysis is complete (possibly empty, for empty audio)
    stopped,     // a stop was requested: nothing is to be stored
    failed       // the audio could not be read or was not finite: nothing is to be stored
};

/** Runs the analysis of reader's audio into analysis. On failure, why is set to a short text.
    Never throws: a failed allocation or a bad source ends as failed. */
PitchAnalysisStatus runPitchAnalysis (juce::AudioFormatReader& reader, PitchTrackAnalysis& analysis,
                                      PitchAnalysisControl& control, juce::String& why);

} // namespace harlune
