#pragma once

#include "model/FrameRange.h"
#include "model/NoteRange.h"
#include "model/NoteTransition.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace harlune
{

class Arrangement;

/** The analysis of one audio source as the document keeps it: per-frame curves with the base
    copies that edit gestures start from, the notes with one transition and one pair of fade
    curves each, the temporary note of the temporary-note mode, and caches derived from these.

    Threads: edits, undo and redo change a record on the message thread under the owning editor's
    document lock; the render threads read it (isFrameActive and the curves) under the same lock.
    The record itself has no lock. */
class TrackAnalysis
{
public:
    TrackAnalysis() = default;
    TrackAnalysis (const TrackAnalysis&) = default;
    TrackAnalysis& operator= (const TrackAnalysis&) = default;
    TrackAnalysis (TrackAnalysis&&) = default;
    TrackAnalysis& operator= (TrackAnalysis&&) = default;
    ~TrackAnalysis() = default;

    //==============================================================================================
    // Stream form

    /** The stream constructor: reads the stored members in stream order and rebuilds the derived
        ones. It reads whatever the stream holds; call validate() before trusting the record. */
    TrackAnalysis (Arrangement* owner, juce::InputStream& input);

    /** Reads a record and checks it: returns nullptr for a record that fails validate(), so that
        the loader can report damaged data. */
    static std::unique_ptr<TrackAnalysis> read (Arrangement* owner, juce::InputStream& input);

    /** Writes the stored members in stream order. */
    void write (juce::OutputStream& output) const;

    /** Checks that every per-frame curve has one value per frame, that notes, transitions,
        sibilant ranges and stored frames lie inside the frame count, and that the rates are
        usable. Returns an empty string for a sound record, else what is wrong. */
    juce::String validate() const;

    /** True when the stream announced more elements than it held, or ended early. */
    bool wasTruncated() const noexcept { return readFailed; }

    //==============================================================================================
    // Transitions, fade curves and pitch colours

    int getFrameCount() const noexcept { return (int) rawPitch.size(); }

    /** first = -1 appends one value per amplitude frame to an empty compressedAmplitude; otherwise
        recomputes frames first .. end-1. */
    void compressAmplitudeEnvelope (int first, int end);

    /** Recomputes pitchColour over the frames of every note. */
    void updatePitchColours();
    /** Recomputes pitchColour over the frames of one note. */
    void updateNotePitchColours (int noteIndex);

    void setTransition (int index, const NoteTransition& transition);
    void insertTransition (int index, const NoteTransition& transition);
    void eraseTransition (int index);

    /** Applies groups of 8 values: i, fadeOutStart, fadeOutEnd, coreEnd of transition i, then
        j, fadeInStart, fadeInEnd, coreStart of transition j. */
    void restoreTransitions (const std::vector<int32_t>& groups);

    /** After a change of the stored pitch over [s, end): the notes there are estimated again and
        recoloured with the notes around the stretch; so are the notes named in transition groups
        (as restoreTransitions takes them) whose transitions were refitted. */
    void refreshNotesAfterPitchChange (int s, int end, const std::vector<int32_t>& transitionGroups);

    /** Re-fits the transitions between consecutive notes that touch frames first .. last.
        Returns the (before, after) groups for undo and redo, empty unless record. */
    std::pair<std::vector<int32_t>, std::vector<int32_t>> refitTransitions (int first, int last, bool record);

    /** Current pitch and transitions back to their base copies. */
    void revertToBase();

    /** Pitch, transition and fade curves of the temporary note from its start and end. */
    void setUpTemporaryNote();

    /** Note index -> (start, end) relative to the run of consecutive selected notes it is in. */
    std::map<int, std::pair<float, float>> relativeNotePositions (const std::set<int>& selection) const;

    /** The sibilant frame ranges under the selected notes (widened by 4 frames unless exact). */
    std::vector<FrameRange> sibilantRangesOfNotes (const std::set<int>& selection, bool exact) const;

    /** Adds to left the selected indices directly below index and to right index and the selected
        indices directly above it; nothing when index is not selected. */
    static void splitSelectionRun (const std::set<int>& selection, int index, std::set<int>& left, std::set<int>& right);

    /** True when the frame is not quiet and either carries a recorded edit or lies in the range of
        a live edit. Out-of-range frames are never active. */
    bool isFrameActive (int frame) const;

    /** Re-estimates the pitch of every note that meets frames [first, last] from its core and
        returns the first and last index of those notes (-1, -1 for none). */
    std::pair<int, int> reestimateNotePitches (int first, int last);
    /** Recomputes the colours of notes first .. last. */
    void updatePitchColours (int firstNote, int lastNote);
    /** The pitch of one note from its transition's core frames. */
    float estimateNotePitch (int noteIndex) const;

    //==============================================================================================
    // Note curve edits (index -1 is the temporary note)

    void applyNotePitchOffset (int noteIndex, bool commit, bool flatStart, bool flatEnd, float offset);
    void applyNoteSlopeIn (int noteIndex, bool commit, bool flatStart, float d0, float d1);
    void applyNoteSlopeOut (int noteIndex, bool commit, bool flatEnd, float d0, float d1);
    void applyNoteGain (int noteIndex, bool commit, bool flatStart, bool flatEnd, float gainDb);
    void applyNoteVibrato (int noteIndex, bool commit, float amount);
    void applyNoteFormant (int noteIndex, bool commit, bool flatStart, bool flatEnd, float shift);

    //==============================================================================================
    // Note split

    /** Splits note noteIndex at splitFrame (start < splitFrame < end) and pushes the change as one
        undo step through the owner. Invalid arguments change nothing and return false. */
    bool splitNote (int noteIndex, int splitFrame, int groupId);

    //==============================================================================================
    // Members (in the record's order)

    Arrangement* owner = nullptr;
    int32_t sourceId = 0;
    float baseTimeShift = 0.0f;
    float timeShift = 0.0f;
    int32_t fftSize = 4096;
    int32_t hopSize = 256;
    int32_t nominalFftSize = 4096;
    int32_t nominalHopSize = 256;
    bool channelsDiffer = false;
    bool highMeanPitch = false;
    double sampleRate = 44100.0;
    bool highRate = false;
    std::vector<float> analysedAmplitude;
    std::vector<float> amplitude;
    std::vector<float> baseAmplitude;
    std::vector<float> compressedAmplitude;
    std::vector<float> muteGain;
    std::vector<float> rawPitch;
    std::vector<float> pitchHz;
    std::vector<float> basePitch;
    std::vector<float> analysedPitch;
    std::vector<float> pitch;
    std::vector<float> baseFormantShift;
    std::vector<float> formantShift;
    std::vector<float> frameTimes;
    std::vector<float> baseFrameTimes;
    std::vector<int32_t> frameLengths;
    std::vector<int32_t> baseFrameLengths;
    std::vector<float> auxiliaryCurve;
    std::vector<float> peakLevel;
    std::vector<bool> voiced;
    std::vector<bool> quietMask;
    std::vector<FrameRange> sibilantRanges;
    std::vector<NoteRange> notes;
    std::vector<NoteRange> baseNotes;
    std::vector<float> boundaryScore;
    std::vector<NoteTransition> transitions;
    std::vector<NoteTransition> baseTransitions;
    std::vector<FadeCurves> fadeCurves;
    std::vector<int32_t> editCounts;
    int32_t activeFirst = -1;
    int32_t activeLast = -1;
    std::vector<float> pitchColour;
    NoteRange temporaryNote;
    NoteTransition temporaryTransition;
    FadeCurves temporaryFadeCurves;
    std::vector<std::vector<float>> overtoneMagnitudes;
    std::vector<std::vector<float>> baseOvertoneMagnitudes;
    std::vector<std::vector<float>> curveListA;     // curves kept with the record for the stored format; empty when built
    std::vector<float> workListA;                   // the track panel's working curve (empty when built or read)
    std::vector<float> workListB;                   // its base copy: discarding a pending edit copies it back
    int64_t workValue = 0;                          // the track panel's working value; 0 when built or read
    int32_t pendingFirst = -1;
    int32_t pendingLast = -1;
    float frameDuration = 256.0f / 44100.0f;

private:
    bool colourRelativeToNote() const noexcept;
    float pitchColourAt (int frame, float notePitch) const;
    void afterPitchEdit (int noteIndex, int spanStart, int spanEnd);

    bool readFailed = false;
};

} // namespace harlune
