#pragma once

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackResult.h"
#include "model/Arrangement.h"
#include "session/intake/DetectedScales.h"
#include "session/intake/EditorSourceMaps.h"
#include "session/intake/IntakeSideBar.h"
#include "session/intake/IntakeTrackPanel.h"

#include <vector>

namespace harlune
{

/** What building a source record touches of its editor: the document, the editor's source maps
    and detected scales, its side bar and track panel, and the editor's identity for the registry. */
struct SourceBuildingContext
{
    Arrangement& arrangement;
    EditorSourceMaps& maps;
    DetectedScales& detectedScales;
    IntakeSideBar& sideBar;
    IntakeTrackPanel& trackPanel;
    AnalysisResultRegistry::EditorHandle editor = nullptr;
};

/** The transitions of a record's notes, fitted from its pitch and voicing around every note
    boundary (one per note, in order). */
std::vector<NoteTransition> fitNoteTransitions (const TrackAnalysis& record);

/** The source record of a finished analysis, with pitch in semitones against the reference
    frequency (Hz of MIDI note 69), smoothed levels, frame tables, transitions, note pitches and pitch colours. The
    record's owner is set to the arrangement (which reads its colour mode) but it is not filed. */
std::unique_ptr<TrackAnalysis> buildTrackAnalysis (const PitchTrackResult& result, double referenceFrequency,
                                                   Arrangement& arrangement, int32_t sourceId);

/** Files a finished analysis as a new source of the editor's document, with pitch against the
    document's reference frequency, registers it under its host key and names, detects the
    document's key and returns the new source id. The source is not
    placed on the timeline.

    Threads: message thread, with neither the playback lock nor the document lock held; the
    complete record enters the source map under the document lock. */
int32_t analyseTrackNotes (SourceBuildingContext& context, const PitchTrackResult& result, uint64_t hostKey,
                           const juce::String& sourceName, const juce::String& sourceKeyText);

} // namespace harlune
