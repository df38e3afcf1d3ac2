#pragma once

#include "model/BeatGrid.h"
#include "platform/Clock.h"
#include "platform/HostKind.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace harlune
{

class Arrangement;

/** The level curve of the background track as the panel draws it: one value per hop of
    hopSamples at sampleRate, the first value offsetSamples into the timeline. */
struct BackgroundLevelCurve
{
    const std::vector<float>* values = nullptr;
    int hopSamples = 0;
    double sampleRate = 0.0;
    double offsetSamples = 0.0;
};

/** The range settings of the side bar's preview and auto-cycle chooser, as the editor mirrors
    them: the range modes of the preview-sound action ("PreviewMode"), the auto-cycle action
    ("AutoCycleMode") and previews started by edits ("PreviewEditingMode"), and the two extension
    values of "PreviewAutoCycleAdd" (n > 0: n neighbouring notes; -1: 0.25 s; -2: 0.5 s;
    -k for k >= 3: k - 2 seconds). */
struct PreviewRangeSettings
{
    int previewMode = 0;
    int autoCycleMode = 0;
    int previewEditingMode = 0;
    int firstExtension = 1;
    int secondExtension = 1;
};

/** What the track panel needs of the editor that owns it, and through the editor of the side
    bar, the views, the host and the track switcher. The editor (a higher layer) implements it;
    the panel's tests use a fake.

    Threads: every operation is called on the message thread. */
class TrackPanelEditor
{
public:
    virtual ~TrackPanelEditor() = default;

    /** True in the plug-ins, false in the standalone program. */
    virtual bool isPlugin() const = 0;

    /** True when the editor is bound to a host document (its clips and grid come from the host). */
    virtual bool isHostBound() const = 0;

    /** The editor's document. */
    virtual Arrangement& getArrangement() = 0;

    /** The editor component's height in pixels: it sets the smallest vertical scale. */
    virtual int getEditorHeight() const = 0;

    /** True while a background track is loaded. */
    virtual bool hasBackgroundTrack() const = 0;

    /** Stores the show-overview flag and lays the editor out again (showing or hiding the
        overview panel). */
    virtual void setShowOverview (bool show) = 0;

    /** The other editors whose tracks this editor draws behind its own, in the track switcher's
        order; colourMode becomes 1 (each in its own colour) or 2 (all in one grey). */
    virtual std::vector<TrackPanelEditor*> getReferenceTracks (int& colourMode) = 0;

    /** Moves this plug-in editor to the track of another editor (a click on a reference note).
        Does nothing outside a plug-in editor window. */
    virtual void moveToReferenceTrack (TrackPanelEditor& other) = 0;

    /** The documents of the other tracks of the same host document, whose clips share one
        timeline length with this one; empty in the standalone program. */
    virtual std::vector<const Arrangement*> getTimelineCompanions() = 0;

    /** Lets the other editors of the same document refresh their reference tracks. */
    virtual void notifyOtherEditors() = 0;

    /** True when the document's track-switcher entry lists at least one track. */
    virtual bool hasTrackSwitcherTracks() = 0;

    /** Opens the track switcher over the plug-in editor window that holds this editor. */
    virtual void showTrackSwitcher() = 0;

    /** True while a track switcher is shown over this editor. */
    virtual bool isTrackSwitcherShownOverEditor() const = 0;

    /** The clock the panel measures its times on (how long ago it last scrolled): the system's
        unless the editor has another. */
    virtual const Clock& getClock() const noexcept { return Clock::system(); }

    /** True while a mouse button is held over one of the rows of any visible track switcher. */
    virtual bool isMouseButtonDownOnAnyTrackSwitcher() const = 0;

    /** True while a mouse button is held over the editor component or one of its children. */
    virtual bool isMouseButtonDownOnEditor() const = 0;

    /** The number of information windows this editor shows. */
    virtual int getOpenInformationWindowCount() const = 0;

    /** The key of this plug-in instance's entry in the time-map registry. */
    virtual uint64_t getTimeMapKey() const = 0;

    /** The beat grid of the host document's current musical context (else its first); empty
        when the document has none. Only asked when the editor is host bound. */
    virtual BeatGrid getHostDocumentBeatGrid() = 0;

    //==============================================================================================
    // What painting reads on every paint

    /** The side bar's "ShowPitchLines" toggle. */
    virtual bool showsPitchLines() const = 0;
    /** The side bar's "ShowTrackName" toggle. */
    virtual bool showsTrackName() const = 0;
    /** The name of the editor's track (its host-bound track's, else its plug-in track's); empty
        in the standalone program. */
    virtual juce::String getTrackName() const = 0;
    /** The colour of the editor's track; alpha 0 when none is set (and in the standalone program). */
    virtual juce::Colour getTrackColour() const = 0;
    /** The host the plug-in runs in (told apart by the framework's named host checks). */
    virtual HostKind getHostKind() const = 0;
    /** True while the editor records its input. */
    virtual bool isRecording() const = 0;
    /** True while a note preview plays. */
    virtual bool isNotePreviewPlaying() const = 0;
    /** The level curve drawn behind the notes: a transfer recording's while the editor holds one,
        else the background track's; values null or empty when there is none. */
    virtual BackgroundLevelCurve getBackgroundLevelCurve() const = 0;
    /** True when a MIDI reference file is loaded and the side bar's "Show Midi Reference" is on;
        the notes themselves come from the document's editor (DocumentEditor). */
    virtual bool showsMidiReference() const = 0;

    /** The side bar's scale: the root (0 to 11) in the low 32 bits and the scale index in the
        high 32 bits, or -1 when either of its scale choosers shows "-" (see unpackScale). */
    virtual int64_t getScale() const = 0;

    //==============================================================================================
    // What the editing tools ask of the editor

    /** Starts rendering and playing the frames [startFrame, endFrame] of the clip's source: at once
        when immediate, else 300 ms later (nothing when a start is already pending). */
    virtual void startPreviewRendering (int clipId, int startFrame, int endFrame, bool immediate) = 0;
    /** Stops the running or pending preview and waits for its thread. */
    virtual void stopPreviewPlayback() = 0;
    /** Replaces the frame range that the running preview repeats (a drawing drag extends it). */
    virtual void setPreviewFrameRange (int startFrame, int endFrame) = 0;
    /** The side bar's "PreviewEditingSound" setting: edits play their region while the button is held. */
    virtual bool isPreviewEditingSoundOn() const = 0;
    /** The preview and auto-cycle range settings. */
    virtual PreviewRangeSettings getPreviewRangeSettings() const = 0;
    /** True when the editor's cycle button is enabled, itself and through its parents. */
    virtual bool isCycleButtonEnabled() const = 0;
    /** Starts playback from the current play position when the document is stopped. */
    virtual void startPlaybackFromCursor() = 0;
    /** Re-evaluates the held keys (leaves a notes +/- mode entered by holding N once N is up). */
    virtual void handleKeyState() = 0;
    /** Brings the clip's track player and the panel in line with a clip whose times changed. */
    virtual void updateClip (int clipId) = 0;
    /** The side bar's "Double Click Snap" choice: 1 "Pitch Center", 2 "Scale", 3 "Midi Ref.". */
    virtual int getDoubleClickSnap() const = 0;
};

/** A scale as the side bar's getScale answer carries it. */
struct ScaleChoice
{
    int root = -1;
    int scaleIndex = -1;

    bool isChosen() const noexcept { return root >= 0 && scaleIndex >= 0; }
};

/** The getScale answer for a root and a scale index (-1 when either is negative). */
inline int64_t packScale (int root, int scaleIndex) noexcept
{
    if (root < 0 || scaleIndex < 0)
        return -1;
    return (int64_t) (((uint64_t) (uint32_t) scaleIndex << 32) | (uint64_t) (uint32_t) root);
}

/** The root and scale index of a getScale answer; both -1 for no scale. */
inline ScaleChoice unpackScale (int64_t packed) noexcept
{
    if (packed < 0)
        return {};
    return { (int) (uint32_t) ((uint64_t) packed & 0xFFFFFFFFu), (int) (uint32_t) ((uint64_t) packed >> 32) };
}

} // namespace harlune
