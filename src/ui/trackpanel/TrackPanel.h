#pragma once

#include "ui/trackpanel/AutoPitchCorrectPanel.h"
#include "ui/trackpanel/BeatGridQueries.h"
#include "ui/trackpanel/EditControlBar.h"
#include "ui/trackpanel/HarmonizerControlBar.h"
#include "ui/trackpanel/NoteSpan.h"
#include "ui/trackpanel/PitchDrawPoint.h"
#include "ui/trackpanel/TrackPanelEditor.h"
#include "ui/trackpanel/VerticalAutoZoomOptions.h"

#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/MenuOwners.h"
#include "ui/widgets/SliderLookAndFeels.h"
#include "ui/widgets/SmallLookAndFeels.h"
#include "ui/widgets/TrackPanelButtons.h"

#include "model/Arrangement.h"
#include "model/BeatGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace harlune
{

/** The note and pitch editing view of one document. It sits in a viewport that scrolls it: as
    wide as the timeline at the current horizontal zoom and as tall as the displayed pitch range
    at the current vertical zoom. It keeps a pixel-ready cache of every note its clips show (the
    note display cache), maps time, pitch and amplitude to pixels, tells which note the mouse is
    over, zooms and scrolls, fits its pitch range to the visible notes, and answers questions
    about the beat grid. Its floating controls sit in the visible part of the panel.

    The implementation is split by concern: TrackPanel.cpp (construction, controls, callbacks,
    timers, settings), TrackPanelLayout.cpp (placing the floating controls), TrackPanelNoteCache.cpp,
    TrackPanelGeometry.cpp (note geometry and hit tests), TrackPanelZoom.cpp (scales, size,
    scrolling, key zoom, playhead), TrackPanelAutoZoom.cpp, TrackPanelBeatGrid.cpp,
    TrackPanelAutoPitchCorrection.cpp, and the editing tools: TrackPanelMouse.cpp (the mouse
    callbacks by mode, lasso, harmony timeline), TrackPanelHandles.cpp, TrackPanelTiming.cpp,
    TrackPanelTemporaryNote.cpp, TrackPanelSplitMerge.cpp, TrackPanelPitchDrawing.cpp (with confirm
    and discard), TrackPanelPreviews.cpp (wheel, pinch, previews, panel commands),
    TrackPanelRanges.cpp and TrackPanelUndo.cpp; painting in the TrackPanelPaint*.cpp files.

    Threads: message thread only, every operation. It has no lock of its own; live edits hold the
    editor's document lock (DocumentEditor::getDocumentLock) around each call that writes curves
    the render threads read, as the committing edits of the document do. */
class TrackPanel : public juce::Component,
                   public juce::LassoSource<int>,
                   public juce::MultiTimer,
                   public juce::SettableTooltipClient,
                   public juce::ChangeListener,
                   public VerticalZoomMenuOwner
{
public:
    enum EditMode
    {
        pitchAmplitudeMode = 0,
        timingMode = 1,
        pitchDrawingMode = 2,
        temporaryNoteMode = 3,
        notesPlusMinusMode = 4,
        overtoneMagnitudeMode = 5,
        harmonyMode = 6
    };

    /** The panel's timers. */
    enum TimerId
    {
        deferredSelectionTimer = 0,
        autoCycleHighlightTimer = 1,
        previewHighlightTimer = 2,
        keyZoomTimer = 4
    };

    /** A time range to bring into view, and whether to scroll vertically to it too. */
    struct ScrollRange
    {
        float start = 0.0f;
        float end = 0.0f;
        bool vertical = false;
    };

    /** Which frames of a clip a paint pass draws. */
    struct VisibleFrameRange
    {
        int firstFrame = 0;
        int lastFrame = 0;
        int frameStep = 1;
        int leftPx = 0;
        int rightPx = 0;
        int lowestVisiblePitch = 0;
        int highestVisiblePitch = 0;
    };

    TrackPanel (TrackPanelEditor& editor, Arrangement& arrangement, juce::Viewport& viewport, juce::PropertiesFile& settings);
    ~TrackPanel() override;

    //==============================================================================================
    // Component and the other bases

    void paint (juce::Graphics&) override;
    void moved() override;
    void parentSizeChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void findLassoItemsInArea (juce::Array<int>& itemsFound, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<int>& getLassoSelection() override { return selection; }
    void timerCallback (int timerId) override;

    //==============================================================================================
    // Controls and layout

    /** Places the floating controls in the visible part of the panel. */
    void layoutOverlayControls();
    /** Shows, places or hides the edit control bar for the current mode. */
    void layoutEditControlBars();
    /** Shows the harmony control bar centred over the view in harmony mode, else hides it. */
    void placeHarmonizerControlBar();
    /** True for the view controls that the undo history leaves open: the three zoom sliders and
        the vertical-zoom and overview buttons (or a child of one). */
    bool isViewControl (const juce::Component* component) const;
    /** The controls that depend on the edit mode: the edit control bar, the harmony control bar
        (harmony mode), the overtone range slider and band switch (overtone mode) and the automatic
        pitch correction button (pitch and amplitude mode). A mode change calls this and then
        layoutOverlayControls. */
    void updateModeControls();
    /** The automatic pitch correction panel (a mode change cancels a visible one). */
    AutoPitchCorrectPanel& getAutoPitchCorrectPanel() noexcept { return autoPitchCorrectPanel; }
    /** The zoom sliders and the overview button (an editor's view state reads and sets them). */
    juce::Slider& getHorizontalZoomSlider() noexcept { return horizontalZoomSlider; }
    juce::Slider& getAmplitudeZoomSlider() noexcept { return amplitudeZoomSlider; }
    juce::Slider& getVerticalZoomSlider() noexcept { return verticalZoomSlider; }
    juce::Button& getOverviewButton() noexcept { return overviewButton; }
    /** The balance between the edited voice and the background track, -100 to 100. */
    double getBackgroundBalance() const { return backgroundBalanceSlider.getValue(); }
    /** Re-reads the reference tracks: the track switcher button, the timeline length, the size. */
    void refTracksChanged();

    /** Lets the other editors of the same document refresh their reference tracks (nothing to
        tell in the standalone program). */
    void notifyOtherEditors() { mainComponent.notifyOtherEditors(); }

    /** Drops an unconfirmed edit: a pending pitch drawing (the edit control bar's clear button,
        Escape, a mode change) goes back to the stored curve. */
    void discardPendingEdit();

    /** Puts a clip on top of the clips it overlaps: the hidden ranges, the note cache and the
        pending edit follow. The clip-order menu's rows call it while hovered (keep false: leaving
        the row goes back to the order the menu opened with); its result calls it with true. */
    void changeClipOrder (int32_t clipId, bool keep);
    /** The clip order as the clip-order menu found it when it opened (as the document keeps it
        when no menu was opened), with the hidden ranges, the note cache and the controls. */
    void restoreSavedClipOrder();

    //==============================================================================================
    // Automatic pitch correction (TrackPanelAutoPitchCorrection.cpp)

    /** Moves the pitch of the selected notes (of every note when none is selected and
        allWhenNoneSelected) toward the nearest semitone, the nearest pitch of the side bar's scale
        (snapToScale) or the MIDI reference note that fits best (snapToMidiReference), by amount
        (0 to 1) of the distance. A note qualifies when its pitch lies at least minDeviation
        semitones from the nearest semitone and it lasts minNoteLength seconds or more. Without
        commit it previews (each run starts from the stored curve); with commit the stored curve
        takes the result and one undo step with undoGroup holds a record per touched source. */
    void applyAutoPitchCorrection (bool allWhenNoneSelected, bool snapToScale, bool snapToMidiReference, int undoGroup,
                                   bool commit, float minDeviation, float minNoteLength, float amount);

    /** Key X and the correction button: in pitch and amplitude mode, discards an open correction
        panel or opens it for the selected notes. */
    void showAutoPitchCorrectPanel();

    //==============================================================================================
    // Zoom and scrolling

    void zoomSlidersChanged (bool keepViewOrigin);
    /** The zoom sliders (0 .. 1000) and the position inside the viewport, as a project keeps them. */
    struct ViewState
    {
        double horizontalZoom = 0.0, amplitudeZoom = 0.0, verticalZoom = 0.0;
        int x = 0, y = 0;
    };
    ViewState getViewState() const;
    /** Sets the sliders without notification, takes their scales and places the panel at (x, y). */
    void setViewState (const ViewState& state);
    void updateSize();
    void updateTimelineLength();
    void scrollToShowRange (ScrollRange range);
    void scrollToTimeAndMeanPitch (bool withPitch, float time);
    /** The first view of a newly analysed take: scrolled to the time and the mean pitch, then the
        pitch range of the notes in view fitted to it (as the Z key fits it). */
    void showNewTake (float time);
    void zoomToTimeRange (float start, float end);
    void setPlayheadPosition (float time);
    void setNotePreviewPosition (float time);
    /** One step of the animated key zoom (timer 4). */
    void keyZoomStep();

    //==============================================================================================
    // Vertical auto-zoom

    void verticalAutoZoom();
    void verticalAutoZoomIfEnabled (int option);
    std::pair<float, float> getVisibleNotesPitchRange();
    void readVerticalAutoZoomOptions();
    juce::String verticalAutoZoomOptionsToString() const;
    void showVerticalAutoZoomPopup() override;

    //==============================================================================================
    // Note display cache

    void rebuildNoteCache();
    void refreshClipNotes (int noteCacheIndex);
    void arrangementChanged (bool fitHorizontalZoom, bool fitAmplitude, bool keepSelection);
    std::map<int, std::set<int>> groupNotesBySource (const std::set<int>& noteCacheIndices) const;
    std::pair<float, float> getNotesPitchRange() const;
    void setScaleHighlight (int rootNote, int scaleIndex);

    //==============================================================================================
    // Geometry and hit tests

    juce::Rectangle<int> getNoteBounds (int clipId, std::pair<int, int> noteFrames, float pitch,
                                        Arrangement* arrangement = nullptr,
                                        std::pair<int, int> visibleFrames = { -1, -1 }) const;
    VisibleFrameRange getVisibleFrameRange (int clipId, juce::Graphics& g, Arrangement* arrangement = nullptr) const;
    /** The same for a graphics clip area. */
    VisibleFrameRange getVisibleFrameRange (int clipId, juce::Rectangle<int> clipArea, Arrangement* arrangement = nullptr) const;
    void updateHoverArea();
    int hitTestNote (juce::Point<int> position) const;
    void updateHoveredNote (const juce::MouseEvent& e, bool strictZones);
    /** updateHoveredNote for a position in panel pixels. */
    void updateHoveredNoteAt (juce::Point<int> position, bool strictZones);
    bool selectReferenceTrackAt (juce::Point<float> position);

    //==============================================================================================
    // Beat grid

    BeatGrid buildBeatGrid();
    /** A grid line (or with bars a bar line) near the time; the nearest one unless a direction
        (SnapDirection) asks for another. */
    float snapToBeatGrid (float time, bool bars = false, int direction = SnapDirection::nearest);
    std::pair<float, float> snapRangeToBeatGrid (float start, float end, bool bars);
    juce::String formatTimePosition (const BeatGrid& grid, float time) const;

    //==============================================================================================
    // Painting (called from paint; the routines read the brightness afresh each time)

    void paintClipLevels (juce::Graphics& g);
    void paintNotes (juce::Graphics& g);
    /** Renders one note's envelope into a new image at the current paint's physical pixel scale.
        bounds may grow (the width rule of isMacOS26). Returns a null image when there is nothing
        to draw. */
    juce::Image renderNoteImage (int clipId, const NoteRange& note, std::pair<int, int> frames,
                                 juce::Rectangle<int>& bounds, bool pitchTrack, bool hidden, bool reference,
                                 bool front, const VisibleFrameRange& visible, Arrangement* other,
                                 std::optional<juce::Colour> referenceColour);
    void paintReferenceNotes (juce::Graphics& g, bool front);
    void paintMidiReferenceNotes (juce::Graphics& g, bool front);
    void paintSelectionOutlines (juce::Graphics& g);
    /** The outline of a note part's amplitude envelope, every frame; leftX / rightX >= 0 replace
        the x of its first / last point (the split preview's parts meet there). */
    juce::Path buildNoteEnvelopePath (std::pair<int, int> frames, juce::Rectangle<int> bounds, const Clip& clip,
                                      const TrackAnalysis& source, float leftX, float rightX) const;
    void paintPitchCurves (juce::Graphics& g);
    void paintFormantCurves (juce::Graphics& g);
    void paintNoteHandles (juce::Graphics& g, bool reduced);
    void paintDragReadout (juce::Graphics& g, int noteIndex, bool raised);

    /** A cached image of a reference track's note with what it was rendered for. */
    struct ReferenceNoteImage
    {
        juce::Image image;
        juce::Rectangle<int> bounds;     // the note rectangle it was rendered for
        juce::Rectangle<int> drawBounds; // where it is drawn (wider under the width rule)
        int colourMode = 0;
        bool front = false;
        bool pitchTrackView = false;
        bool showScaleColours = false;
    };
    // Mouse gestures by edit mode (TrackPanelMouse.cpp; per mode in the files named below)

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    //==============================================================================================
    // Note handles (TrackPanelHandles.cpp)

    /** Rebuilds handleAreas for the hovered note, or the temporary note in temporary-note mode. */
    void updateNoteHandleAreas (bool reduced);
    /** Finds the handle under the point: hoveredHandle, the tooltip and the fine-pitch readout. */
    void updateHandleHover (juce::Point<int> position);
    void setCentsReadout (float pitch);
    /** The drag step of pitch and amplitude mode. */
    void dragNoteHandle (const juce::MouseEvent& e);
    /** The live handle edit on note-cache indices (-1 the temporary note): dy pixels since the press. */
    void applyHandleDrag (const std::set<int>& notes, bool shift, float dy);
    /** The same edit in applying form: one undo step. */
    void commitHandleDrag (const std::set<int>& notes, bool shift, float dy);
    /** The right click on the amplitude handle: the selection's or the hovered note's mute state. */
    void toggleHoveredNotesMute();

    //==============================================================================================
    // Timing edit of note boundaries (TrackPanelTiming.cpp)

    /** Applies a drag of a note boundary or clip start by dt timeline seconds: live, or with commit
        as one undo step; exact drops a lower-half move that the limits would cut short. */
    void editNotesAtMouse (bool commit, const juce::MouseEvent& e, bool exact, float dt);

    //==============================================================================================
    // Temporary note (TrackPanelTemporaryNote.cpp)

    void dragTemporaryNote (const juce::MouseEvent& e);
    /** The clip under a timeline time that mode 3 and pitch drawing work on: position <= t < end,
        its frame there in none of its hidden ranges; -1 when none. */
    int clipUnderTime (float time) const;

    //==============================================================================================
    // Split and merge (TrackPanelSplitMerge.cpp)

    void updateSplitMergeHover (const juce::MouseEvent& e);
    void applySplitOrMerge (const juce::MouseEvent& e);
    /** Merges note k (a cache index) with the next note of its source as one undo step. */
    bool mergeNoteWithNext (int noteCacheIndex);

    //==============================================================================================
    // Pitch drawing and pending edits (TrackPanelPitchDrawing.cpp)

    void dragPitchDrawing (const juce::MouseEvent& e);
    int findFreeDrawFrame (int clipId, int ownFrame, float time) const;
    static bool drawPointEarlier (const PitchDrawPoint& a, const PitchDrawPoint& b) { return a.time < b.time; }
    void layoutPitchDrawPoints();
    void applyPitchDrawing (bool recordSnapshot, bool commit, float time);
    /** "Make changes permanent". */
    void commitPendingEdit();
    /** True while a drawing or overtone edit waits for confirm or discard. */
    bool hasPendingEdit() const { return ! pitchDrawPoints.empty() || ! magnitudeRanges.empty(); }

    //==============================================================================================
    // Wheel, pinch, sound previews and panel commands (TrackPanelPreviews.cpp)

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void previewPitchDrawingAt (bool continuing, float x);
    void previewNoteUnderMouse (bool fromKey);
    void previewHandleEdit();
    void previewTemporaryNote();
    void previewBoundaryEdit();
    /** The S key, down or up (the editor's held-key handling calls it). */
    void playNoteUnderMouse (bool keyDown);
    void setAutoCycleRange();
    void toggleOverview();
    /** True in the hosts whose plug-in shows no preview button: GarageBand, Logic Pro without ARA. */
    bool isPreviewLimitedHost() const;

    //==============================================================================================
    // Preview and auto-cycle ranges (TrackPanelRanges.cpp)

    NoteSpan getPreviewNoteRange (bool fromKey);
    NoteSpan getTemporaryNoteRange();
    NoteSpan getPitchDrawingRange();
    NoteSpan getNoteRangeAtClick();
    /** The span widened under the preview (previewSound) or preview-while-editing mode; clipId of
        the result is the one passed. */
    NoteSpan getPreviewTimeRange (int firstNote, int lastNote, int startFrame, int endFrame, int clipId, bool previewSound);
    std::pair<float, float> getCycleTimeRange();

    //==============================================================================================
    // Panel undo and redo (TrackPanelUndo.cpp)

    void undoEditStep (bool scroll);
    void redoEditStep (bool scroll);
    /** The kind of edit that the next undoEditStep (or redoEditStep) takes back (or brings back)
        from the pending edit's own history: editPitchDrawing or editOvertoneMagnitude; -1 when
        that step goes to the document's history instead. */
    int32_t getPendingEditStepKind (bool isRedo) const;
    int64_t getUndoMemoryUsage() const;

    //==============================================================================================
    // State that the editor, the side bar, the views and the other track-panel tools use

    TrackPanelEditor& mainComponent;
    Arrangement& arrangement;
    juce::Viewport& viewport;
    juce::PropertiesFile& settings;

    int editMode = pitchAmplitudeMode;
    bool editModeIsTemporary = false;

    // Zoom state
    int lowestPitch = 30;
    int highestPitch = 90;
    float minPixelsPerSemitone = 16.0f;
    float maxPixelsPerSemitone = 120.0f;
    float pixelsPerSemitone = 35.0f;
    float minPixelsPerSecond = 50.0f;
    float maxPixelsPerSecond = 1000.0f;
    float pixelsPerSecond = 300.0f;
    float timelineLength = 60.0f;
    float timelineMargin = 0.3f;
    float amplitudeScale = 80.0f;
    float amplitudeViewScale = 230.0f;
    float lastMaxAmplitude = -1.0f;
    float playheadTime = 0.0f;
    float notePreviewTime = -1.0f;
    bool followPlayhead = false;
    juce::int64 lastMoveTimeMs = 0;
    int keyZoomStepsLeft = 0;
    bool keyZoomIn = false;
    bool keyZoomTime = false;
    bool keyZoomPitch = false;

    std::pair<float, float> highlightRange { -1.0f, -1.0f };
    float harmonyHoverTime = -1.0f;
    float requestedPlayTime = -1.0f;
    int harmonyVoiceRow = 0;
    juce::Colour harmonyVoiceColour { 0xFFC83C46 };
    bool isMacOS26 = false;
    juce::Font labelFont;
    std::vector<float> displayWindow;
    bool shiftKeyDown = false;

    // Note display cache: the note list (index = note-cache index) ...
    std::vector<juce::Rectangle<int>> noteBounds;
    std::vector<int> noteSourceIds;
    std::vector<int> noteIndices;
    std::vector<int> noteClipIds;
    std::vector<std::pair<int, int>> noteFrameRanges;
    std::vector<bool> noteHidden;
    std::map<int, std::vector<int>> clipNoteSlots;
    // ... and the draw list: per clip a header entry, then one entry per visible note.
    std::vector<float> drawEndTimes;
    std::vector<int> drawSourceIds;
    std::vector<int> drawNoteIndices;
    std::vector<int> drawClipIds;
    std::vector<int> drawCacheIndices;
    std::vector<bool> drawHidden;
    std::map<int, std::vector<int>> clipDrawSlots;

    bool hasTemporaryNote = false;
    juce::Rectangle<int> temporaryNoteBounds;
    bool overviewDirty = false;
    std::set<int> scalePitchSet;
    bool amplitudeFitDone = false;

    // Hover and gesture state read here
    int hoveredNote = -1;
    bool mouseInHoveredNote = false;
    int hoveredHandle = -1;
    int hoveredBoundary = -1;
    int splitCandidateNote = -1;
    int notePreviewNote = -1;
    std::pair<int, int> notePreviewMarker { -1, -1 };
    int currentClipId = -1;
    juce::Point<float> mouseDownPosition;
    int pendingClickModifiers = 0;
    juce::Rectangle<int> hoverArea;
    float handleSize = 20.0f;
    float handleStripHeight = 14.0f;
    float handleSideGap = 10.0f;
    std::vector<juce::Rectangle<float>> handleAreas;
    int draggedHandle = -1;
    int dragNote = -1;
    juce::String dragReadout;
    bool shiftAtPress = false;
    juce::Point<int> boundaryMousePosition;
    int boundaryUpperHalf = -1;
    juce::Point<int> lastMousePosition { -1, -1 };
    std::pair<int, int> temporaryNoteSpanPx { -1, -1 };
    int mergeCandidateNote = -1;
    bool mouseOnPitchCurve = false;
    std::vector<PitchDrawPoint> pitchDrawPoints;
    int activeDrawPoint = -1;
    std::vector<std::pair<int, float>> drawnCurve;

    // View settings that the side bar and the control bar write, and keys the editor tracks
    bool showBeats = false;
    bool showFormants = false;
    bool showScaleColours = false;
    bool pitchTrackView = false;
    bool sibilantsEditingMode = false;
    bool snapToSemitones = false;
    bool snapCycle = false;           // "SnapCycle": the time bar snaps cycle ranges to the grid; the shortcut help reads it
    bool referenceTracksToFront = false;
    bool midiNotesToFront = false;

    // Keyboard quick help: the lines of the overlay (text, key text; two empty strings are a
    // blank line), which the shortcut help replaces
    std::vector<std::pair<juce::String, juce::String>> quickHelpLines;
    /** Where the quick help is drawn, in panel coordinates (the top-left corner of the visible
        part); empty without lines. */
    juce::Rectangle<float> getQuickHelpBounds() const;

    /** Rendered notes of the reference tracks: per editor, by clip id x 100000 + note index. */
    std::map<const TrackPanelEditor*, std::map<int, ReferenceNoteImage>> referenceNoteImages;
    // Gesture state of the editing tools
    bool commandAtPress = false;
    bool mousePressed = false;
    bool lassoActive = false;
    juce::Point<float> lastDragPosition;
    int dragPitch = -1;
    bool notePreviewByKey = false;
    bool previewKeyDown = false;

    /** One snapshot of the pending drawing, recorded at a release. */
    struct DrawingSnapshot
    {
        std::vector<PitchDrawPoint> points;
        float time = 0.0f;
    };
    std::vector<DrawingSnapshot> drawingHistory;
    int drawingHistoryIndex = -1;
    std::vector<std::vector<std::array<float, 8>>> magnitudeHistory;
    int magnitudeHistoryIndex = -1;

    // Beat grid settings (the side bar's tempo controls write them)
    double tempoBpm = 120.0;
    int beatsPerBar = 4;
    int beatUnit = 4;
    int gridResolution = 1;
    bool hostTempoActive = false;

    // Pending overtone ranges (none are ever added; undo of their local history may restore one)
    std::vector<std::array<float, 8>> magnitudeRanges;

    juce::SelectedItemSet<int> selection;
    juce::ChangeBroadcaster positionBroadcaster;
    juce::ChangeBroadcaster dragPitchBroadcaster;
    juce::ChangeBroadcaster notesChangedBroadcaster;

    /** Overrides the operating-system check behind isMacOS26 (tests). */
    static void setMacOS26ForTesting (bool isMacOS26);

private:
    friend struct TrackPanelProbe;
    friend struct TrackPanelPaintProbe;

    // Steps of paint
    void paintPitchRows (juce::Graphics& g, const VisibleFrameRange& visible, bool pitchLines, float b);
    void paintTimeGrid (juce::Graphics& g, const VisibleFrameRange& visible, bool pitchLines, float b);
    void paintClipAreas (juce::Graphics& g, float b);
    void paintModeLayers (juce::Graphics& g);
    void paintSelectionBackdrops (juce::Graphics& g);
    void paintModeHandlesAndReadouts (juce::Graphics& g);
    void paintHarmonyHoverOrHighlight (juce::Graphics& g, float b);
    void paintBackgroundTrack (juce::Graphics& g, const VisibleFrameRange& visible, float b);
    void paintNotePreviewMarker (juce::Graphics& g);
    void paintTrackNameBadge (juce::Graphics& g, float b);
    /** The keyboard quick help (quickHelpLines) in the top-left corner of the visible part. */
    void paintQuickHelp (juce::Graphics& g, float b);
    void paintTimingOverlay (juce::Graphics& g);
    void paintPitchDrawingOverlay (juce::Graphics& g);
    void paintTemporaryNoteOverlay (juce::Graphics& g);
    void paintNotesPlusMinusOverlay (juce::Graphics& g);
    void paintHarmonyOverlay (juce::Graphics& g);
    /** Walks the curve of every clip, calling stroke (path, inside) for each run of points. */
    void walkCurves (juce::Graphics& g, const std::function<juce::Point<float> (const Clip&, const TrackAnalysis&, int)>& point,
                     const std::function<void (const juce::Path&, bool)>& stroke,
                     const std::function<void (const Clip&, const TrackAnalysis&, int, int)>& beginClip = {},
                     const std::function<void (const TrackAnalysis&, int, bool)>& pointAdded = {});
    /** Draws a rendered note image into its rectangle. */
    static void drawNoteImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> bounds);
    /** The last frame of a clip as painting reads it (taken from the clip end when host bound). */
    int clipLastFrame (const Clip& clip) const;
    /** (x, y) of parent-relative values: the middle of the visible part of the panel. */
    float visibleMiddle() const;

    float physicalPixelScale = 1.0f; // of the graphics context being painted
    int noteImageRenders = 0;        // images renderNoteImage has made (the reference cache's check)

    void openAutoPitchCorrectPanel();
    void showTrackSwitcher();
    void overviewButtonClicked();
    void showClipOrderMenu();
    /** Fills clipOrderMenu with one row per clip of the overlap groups. */
    void buildClipOrderMenu();
    void changeClipOrder (int result);
    void verticalAutoZoomOptionClicked();
    void applyDeferredSelection();

    // Gesture helpers (TrackPanelMouse.cpp)
    /** True while the panel ignores gestures: the correction panel is shown or the editor records. */
    bool gesturesBlocked() const;
    void beginLasso (const juce::MouseEvent& e);
    void endLasso (const juce::MouseEvent& e);
    /** Lets the viewport scroll toward the mouse (border 0, at most 20 pixels a step). */
    void autoScrollTowards (juce::Point<int> panelPosition);
    void mouseDownInMode (const juce::MouseEvent& e);
    void mouseUpPitchAmplitude (const juce::MouseEvent& e);
    void mouseUpTiming (const juce::MouseEvent& e);
    void mouseUpTemporaryNote (const juce::MouseEvent& e);
    void mouseUpPitchDrawing (const juce::MouseEvent& e);
    void mouseMoveTiming (const juce::MouseEvent& e);
    /** The preview and auto-cycle handles of the reduced set under the mouse (modes 1 and 4). */
    void updateRoundHandleHover (juce::Point<int> position);
    void dragHarmonyTimeline (const juce::MouseEvent& e);
    void releaseHarmonyTimeline();
    void finishRelease (const juce::MouseEvent& e);
    /** The selected notes of the hovered note's source and clip when it is selected, else it alone. */
    std::set<int> hoveredNoteSet() const;
    /** Holds the editor's document lock while a live edit writes curves the renderers read. */
    juce::CriticalSection& documentLock() const { return arrangement.getEditor().getDocumentLock(); }
    /** Starts the preview of a note span widened under the preview-while-editing mode. */
    void startSpanPreview (const NoteSpan& span, bool previewSound, bool immediate);

    /** The area setPlayheadPosition repaints when the playhead moves from oldTime to newTime. */
    juce::Rectangle<int> playheadRepaintArea (float oldTime, float newTime) const;
    /** The visible time range (-panel x / pixelsPerSecond to the right edge of the parent). */
    std::pair<float, float> visibleTimeRange() const;
    /** The first clip whose span holds the time and whose frame there is not hidden, or -1. */
    static int clipAtTime (const Arrangement& arrangement, float time);
    /** Handle areas belong to the note handles; the hover code keeps them in step. */
    void clearHandleAreas();
    void updateHandleAreas (bool reduced);

    static bool isRunningOnMacOS26();

    // Look-and-feels (before the controls that use them)
    ZoomSliderLookAndFeel zoomSliderLookAndFeel;
    MagZoomSliderLookAndFeel magZoomSliderLookAndFeel;
    OvertoneMagSliderLookAndFeel overtoneMagSliderLookAndFeel;
    CrossFaderLookAndFeel crossFaderLookAndFeel;
    PopupMenuLookAndFeel popupMenuLookAndFeel;
    SideBarButtonLookAndFeel sideBarButtonLookAndFeel;
    LassoLookAndFeel lassoLookAndFeel;

    juce::Slider verticalZoomSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider horizontalZoomSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider amplitudeZoomSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider magnitudeRangeSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Slider backgroundBalanceSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    VerticalZoomButton verticalZoomButton { *this };
    AutoPitchCorrectButton autoPitchCorrectButton;
    TrackChooserButton trackChooserButton;
    MagSwitchButton magSwitchButton;
    OverviewButton overviewButton;
    ViewOrderButton viewOrderButton;
    juce::Component verticalAutoZoomBox;
    juce::Label verticalAutoZoomLabel;
    std::array<juce::ToggleButton, VerticalAutoZoomOption::count> optionToggles;
    std::vector<juce::ToggleButton*> verticalAutoZoomOptions;
    AutoPitchCorrectPanel autoPitchCorrectPanel { *this };
    EditControlBar editControlBar { *this };
    HarmonizerControlBar harmonizerControlBar { *this };
    juce::LassoComponent<int> lasso;
    juce::PopupMenu clipOrderMenu;
    std::optional<std::deque<int32_t>> savedClipOrder;   // while the clip-order menu is open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPanel)
};

} // namespace harlune
