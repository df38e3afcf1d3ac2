#pragma once

#include "model/Clip.h"
#include "model/DocumentEditor.h"
#include "model/EditRecord.h"
#include "model/ReferenceNotes.h"
#include "model/TrackAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace harlune
{

/** The notes an edit works on: source id -> note indices into that source's notes; -1 stands
    for the source's temporary note. */
using NoteSelection = std::map<int32_t, std::set<int32_t>>;

/** A list of (start, end) time ranges in seconds. */
using TimeRanges = std::vector<std::pair<float, float>>;

/** Pairs consecutive values: start0, end0, start1, end1 ... (a trailing odd value is dropped). */
TimeRanges unflattenRanges (const std::vector<float>& values);

/** The edit model of one open document: the analysed sources, the clips that place them on the
    timeline with their overlap bookkeeping, the undo history, the harmony voices' time ranges and
    the document settings.

    Threads: every operation runs on the message thread. Undo, redo and every committing edit take
    the editor's document lock (DocumentEditor::getDocumentLock) while they change sources or
    clips, since the render threads read them under that lock. Live edit calls change only working
    curves and take no lock; callers that change clips from elsewhere hold the editor's locks. */
class Arrangement
{
public:
    explicit Arrangement (DocumentEditor& owner);
    ~Arrangement();

    Arrangement (const Arrangement&) = delete;
    Arrangement& operator= (const Arrangement&) = delete;

    /** tempo = 120 and the edit kind names. */
    void initialise();

    //==============================================================================================
    // Sources and clips

    /** Adds a copy of the analysis as a new source (id = largest id + 1, 0 for the first). */
    int32_t addSource (const TrackAnalysis& analysis);
    /** Files an owned record under the given id (replacing any record there), as the project
        reader and the intake do. */
    void insertSource (int32_t sourceId, std::unique_ptr<TrackAnalysis> analysis);
    TrackAnalysis* getSource (int32_t sourceId) const;
    /** Recomputes maxSourceAmplitude over all sources. */
    void updateMaxSourceAmplitude();

    /** Puts a clip under its id into the live clips (replacing any clip there). */
    Clip& addClip (int32_t clipId, std::unique_ptr<Clip> clip);
    Clip* getClip (int32_t clipId) const;
    Clip* getRemovedClip (int32_t clipId) const;

    void removeClip (int32_t clipId);
    void restoreClip (int32_t clipId);
    void removeClipAndRebuild (int32_t clipId);

    void updateClips();
    void updateHiddenRanges();
    void bringClipToFront (int32_t clipId);

    bool isHostBound() const { return owner.isHostBound(); }
    DocumentEditor& getEditor() const noexcept { return owner; }

    //==============================================================================================
    // Undo history

    juce::String getEditName (int32_t kind, bool temporary) const;
    void pushUndoStep (const std::vector<EditRecord>& records, int32_t clipId);
    UndoResult undo (bool last);
    UndoResult redo (bool last);
    int getNumUndoSteps() const noexcept { return (int) undoSteps.size(); }
    int getUndoIndex() const noexcept { return undoIndex; }
    const UndoStep& getUndoStep (int index) const { return undoSteps.at ((size_t) index); }
    /** Empties the history (the history view's clear button). */
    void clearUndoHistory();
    /** Drops the steps after the current one (a pending drawing makes them unreachable). */
    void dropRedoSteps();

    //==============================================================================================
    // Note edits

    void setSelectedNotesPitch (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void setSelectedNotesSlopeIn (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void setSelectedNotesSlopeOut (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void setSelectedNotesVibrato (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void setSelectedNotesFormants (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void setSelectedNotesAmplitude (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    bool setSelectedNotesSibilantAmplitude (const NoteSelection& selection, bool commit, int32_t clipId, float value);
    void toggleSelectedNotesMute (const NoteSelection& selection, int32_t clipId);

    /** Sets the voice's time ranges to the single range from 0 to the end of the last clip
        (0 without clips); undoable pushes one harmony-timeline step. Takes the document lock. */
    void clearHarmonyVoiceTimeline (int voice, bool undoable);
    /** Removes every time range of the voice and pushes one harmony-timeline step, also when it
        had none. Takes the document lock. */
    void emptyHarmonyVoiceTimeline (int voice);
    std::vector<float> copyHarmonyVoiceTimeline (const std::vector<TimeRanges>& ranges, int voice) const;
    void removeHarmonyRange (int voice, bool commit, float start, float end);
    void addHarmonyRange (int voice, bool commit, float start, float end);

    float noteSnapValue (float start, float end, float pitch) const;

    //==============================================================================================
    // Members

    std::map<int32_t, std::unique_ptr<TrackAnalysis>> sources;
    std::map<int32_t, std::unique_ptr<Clip>> clips;
    std::map<int32_t, std::unique_ptr<Clip>> removedClips;
    std::vector<std::pair<float, float>> overlapRegions;
    std::vector<std::set<int32_t>> overlapRegionClips;
    std::map<int32_t, std::set<int32_t>> clipOverlapRegions;
    std::deque<int32_t> clipOrder;
    std::vector<TimeRanges> harmonyRanges;
    std::vector<TimeRanges> workingHarmonyRanges;
    double tempo = 120.0;
    float referenceFrequency = 440.0f;          // Hz of MIDI note 69; the side bar writes it
    ReferenceNotes referenceNotes;              // what noteSnapValue follows; the side bar writes it
    float maxSourceAmplitude = 0.0f;
    bool colourRelativeToNote = true;
    bool loadedFromProject = false;
    std::map<int32_t, juce::String> editKindNames;

private:
    enum class NoteCurveEdit { pitch, slopeIn, slopeOut, vibrato, formants, amplitude };
    void applyParameterEdit (NoteCurveEdit edit, const NoteSelection& selection, bool commit, int32_t clipId, float value);

    void editHarmonyRanges (int voice, bool commit, float start, float end, const std::function<void (TimeRanges&)>& change);

    void applyRecord (const EditRecord& record, bool isUndo, bool firstOfStep);
    void applyCurveRecord (const EditRecord& record, bool isUndo);
    void applySplitOrMerge (const EditRecord& record, bool isUndo);
    void applyClipDeletion (const EditRecord& record, bool isUndo, bool firstOfStep);
    void applyAudioTransfer (const EditRecord& record, bool isUndo, int32_t stepClipId);
    void adjustEditCounts (const EditRecord& record, bool isUndo);
    void markEditedFrames (const std::vector<EditRecord>& records);
    void notifyChanged (const std::vector<EditRecord>& records);
    UndoResult stepRange (const UndoStep& step, bool isRedo) const;
    void setClipTimes (Clip& clip, const std::vector<float>& values, size_t at, bool withPositionAndOffset);

    DocumentEditor& owner;
    std::vector<UndoStep> undoSteps;
    int32_t undoIndex = -1;
    int32_t currentStepClipId = -1;
};

} // namespace harlune
