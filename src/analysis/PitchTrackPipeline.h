#pragma once

// The whole pitch analysis of one audio source, as the pitch-tracking job runs it on its pool
// worker: three passes over the audio (candidates, change curves, period refinement), the
// decision stage between them, the pitch curve and note segmentation. It knows nothing of the
// pool: the job supplies the stop check and takes the progress.

#include "analysis/PitchTrackResult.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace harlune
{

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

/** Analyses the audio of result's reader into result's analysis fields (rate, sizes, overhang,
    curves, notes, boundary score, channelsDiffer); its request fields stay as they are. Unless
    the analysis completes, the analysis fields are left empty, and on failure why is set to a
    short text. Never throws: a missing reader, a failed read, audio that is not finite or a
    failed allocation end as failed. */
PitchAnalysisStatus runPitchAnalysis (PitchTrackResult& result, PitchAnalysisControl& control, juce::String& why);

/** Empties the analysis fields of a result, keeping its request fields. */
void clearAnalysisFields (PitchTrackResult& result);

} // namespace harlune
