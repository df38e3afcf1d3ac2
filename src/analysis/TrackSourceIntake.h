#pragma once

#include "analysis/AnalysisEditor.h"
#include "analysis/ClipBuilding.h"
#include "analysis/SourceRecordBuilding.h"

#include <memory>
#include <vector>

namespace harlune
{

/** An audio source the editor has asked to be analysed and not yet taken in. */
struct PendingTrackSource
{
    uint64_t hostKey = 0;       // the host's audio modification; 0 for a file
    juce::String name;          // display name in a host document; empty for a file
    juce::String sourceKey;     // the analysis cache key: the file path or the host's persistent id
};

/** What the intake needs of its editor besides the document, the panel and the clip builder
    (the editor shell implements it; tests use fakes).

    Threads: message thread. */
class TrackSourceIntakeEditor
{
public:
    virtual ~TrackSourceIntakeEditor() = default;

    /** The editor as the pitch-track task knows it. */
    virtual AnalysisEditor& getAnalysisEditor() = 0;
    /** True when the editor is bound to a host document. */
    virtual bool isHostBound() const = 0;
    /** Closes the undo history popup. */
    virtual void hideUndoHistory() = 0;
    /** Tells the command manager and the menu-bar model that their states changed. */
    virtual void commandStatusChanged() = 0;
    /** Takes ownership of a taken-in file's reader, which the clip's player plays from. */
    virtual void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) = 0;
    /** Grabs the keyboard focus when the editor is showing. */
    virtual void grabFocusIfShowing() = 0;
};

/** The editor's parts that one intake call works on. */
struct TrackSourceIntakeContext
{
    SourceBuildingContext& sources;
    ClipBuildingState& clips;
    ClipBuildingEditor& clipEditor;
    TrackSourceIntakeEditor& editor;
    std::vector<PendingTrackSource>& pending;
    int32_t recordingStartPosition = 0;     // samples at the source rate
};

/** Takes in every pending file source whose analysis has finished: files it as a source record,
    queues where it goes on the timeline and builds the clips. Sources not finished stay pending.

    Threads: message thread, with no editor lock held (the task's timer may hold its job lock). */
void processTrackSource (TrackSourceIntakeContext& context);

} // namespace harlune
