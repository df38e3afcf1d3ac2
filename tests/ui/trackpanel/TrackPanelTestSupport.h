/*
 * Builds a working track panel for tests and gives them access to its inside. PanelFixture
 * connects a fake editor, an arrangement, a viewport and a settings file to a real TrackPanel;
 * makeSource() and the two add methods fill the arrangement with simple data. Questions from the
 * panel are answered from plain members of the fake, while its commands are counted or listed
 * there for a test to read. TrackPanelProbe passes out references to the panel's controls, so
 * changes through it act on the panel itself. The editor's plugin flag and arrangement must be set
 * before the panel is built.
 */
#pragma once

// A track panel in a viewport over a small document, with a stand-in for its editor.

#include "ui/trackpanel/TrackPanel.h"

#include "model/Arrangement.h"
#include "model/DocumentEditor.h"
#include "support/SteppedClock.h"

#include <memory>

namespace harlune
{

/** Reaches the panel's own controls. */
struct TrackPanelProbe
{
    // The accessors return references into the panel and are valid only as long as it lives. Those
    // typed as juce::Component give access to bounds, visibility and parent; a test that needs
    // more has to cast.
    static juce::Slider& horizontalZoom (TrackPanel& p) { return p.horizontalZoomSlider; }
    static juce::Slider& verticalZoom (TrackPanel& p) { return p.verticalZoomSlider; }
    static juce::Slider& amplitudeZoom (TrackPanel& p) { return p.amplitudeZoomSlider; }
    static juce::Slider& magnitudeRange (TrackPanel& p) { return p.magnitudeRangeSlider; }
    static juce::Slider& backgroundBalance (TrackPanel& p) { return p.backgroundBalanceSlider; }
    static juce::Component& verticalZoomButton (TrackPanel& p) { return p.verticalZoomButton; }
    static juce::Component& autoPitchCorrectButton (TrackPanel& p) { return p.autoPitchCorrectButton; }
    static juce::Component& trackChooserButton (TrackPanel& p) { return p.trackChooserButton; }
    static juce::Component& magSwitchButton (TrackPanel& p) { return p.magSwitchButton; }
    static juce::Button& overviewButton (TrackPanel& p) { return p.overviewButton; }
    static juce::Component& viewOrderButton (TrackPanel& p) { return p.viewOrderButton; }
    static AutoPitchCorrectPanel& autoPitchCorrectPanel (TrackPanel& p) { return p.autoPitchCorrectPanel; }
    static juce::Component& harmonizerControlBar (TrackPanel& p) { return p.harmonizerControlBar; }
    static juce::Component& verticalAutoZoomBox (TrackPanel& p) { return p.verticalAutoZoomBox; }
    // The index is the option's number and is not checked, so it must stay between 0 and
    // VerticalAutoZoomOption::count - 1.
    static juce::ToggleButton& option (TrackPanel& p, int i) { return p.optionToggles[(size_t) i]; }
    // Rebuilds the menu on each call and returns the panel's own member, so a later call changes
    // what an earlier reference shows.
    static juce::PopupMenu& buildClipOrderMenu (TrackPanel& p) { p.buildClipOrderMenu(); return p.clipOrderMenu; }
    static void openAutoPitchCorrectPanel (TrackPanel& p) { p.openAutoPitchCorrectPanel(); }
    static void clickOption (TrackPanel& p, int i)
    {
        // Imitates a user's click: the toggle is flipped first because the handler works from the
        // new states. No notification is sent, so the handler runs just once, by the direct call.
        auto& t = p.optionToggles[(size_t) i];
        t.setToggleState (! t.getToggleState(), juce::dontSendNotification);
        p.verticalAutoZoomOptionClicked();
    }
    static void changeClipOrder (TrackPanel& p, int result) { p.changeClipOrder (result); }
    // Both times are in seconds; the result is in the panel's coordinates.
    static juce::Rectangle<int> playheadRepaintArea (TrackPanel& p, float from, float to) { return p.playheadRepaintArea (from, to); }
};

namespace test
{

/** Records what the panel asks of its editor; the answers are plain members. */
class FakeTrackPanelEditor : public TrackPanelEditor, public DocumentEditor
{
public:
    // TrackPanelEditor
    bool isPlugin() const override { return plugin; }
    bool isHostBound() const override { return hostBound; }
    // Dereferences the pointer without a check, so arrangement must be set before anything calls
    // this. PanelFixture does so before it builds the panel.
    Arrangement& getArrangement() override { return *arrangement; }
    int getEditorHeight() const override { return editorHeight; }
    bool hasBackgroundTrack() const override { return backgroundTrack; }
    void setShowOverview (bool show) override { overviewShown = show; }
    // The colour mode goes out through the parameter and is written even when the list of tracks
    // is empty.
    std::vector<TrackPanelEditor*> getReferenceTracks (int& colourMode) override { colourMode = referenceColourMode; return references; }
    void moveToReferenceTrack (TrackPanelEditor& other) override { movedTo = &other; }
    std::vector<const Arrangement*> getTimelineCompanions() override { return companions; }
    void notifyOtherEditors() override { ++otherEditorsTold; }
    bool hasTrackSwitcherTracks() override { return switcherTracks; }
    void showTrackSwitcher() override { ++switcherShown; }
    bool isTrackSwitcherShownOverEditor() const override { return switcherOverEditor; }
    const Clock& getClock() const noexcept override { return clock; }
    // Fixed, with no member behind it; a test that needs a held button uses mouseDownOnEditor
    // instead.
    bool isMouseButtonDownOnAnyTrackSwitcher() const override { return false; }
    bool isMouseButtonDownOnEditor() const override { return mouseDownOnEditor; }
    int getOpenInformationWindowCount() const override { return informationWindows; }
    uint64_t getTimeMapKey() const override { return timeMapKey; }
    BeatGrid getHostDocumentBeatGrid() override { return hostDocumentGrid; }
    bool showsPitchLines() const override { return pitchLines; }
    bool showsTrackName() const override { return trackNameShown; }
    juce::String getTrackName() const override { return trackName; }
    juce::Colour getTrackColour() const override { return trackColour; }
    HostKind getHostKind() const override { return hostKind; }
    bool isRecording() const override { return recording; }
    bool isNotePreviewPlaying() const override { return notePreviewPlaying; }
    BackgroundLevelCurve getBackgroundLevelCurve() const override { return backgroundLevels; }
    bool showsMidiReference() const override { return midiReferenceShown; }
    // Counts its calls, so that a test can tell how often the scale was read. The counter is
    // mutable because the method is const.
    int64_t getScale() const override { ++scaleReads; return scale; }
    // Renders nothing. It notes the request and sets the playing flag, so isNotePreviewPlaying()
    // answers true from here until stopPreviewPlayback() or until a test changes the flag.
    void startPreviewRendering (int clipId, int startFrame, int endFrame, bool immediate) override
    {
        previewStarts.push_back ({ clipId, startFrame, endFrame, immediate });
        notePreviewPlaying = true;
    }
    void stopPreviewPlayback() override { ++previewStops; notePreviewPlaying = false; }
    void setPreviewFrameRange (int startFrame, int endFrame) override { previewRanges.emplace_back (startFrame, endFrame); }
    bool isPreviewEditingSoundOn() const override { return previewEditingSound; }
    PreviewRangeSettings getPreviewRangeSettings() const override { return rangeSettings; }
    bool isCycleButtonEnabled() const override { return cycleButtonEnabled; }
    void startPlaybackFromCursor() override { ++playbackStarts; }
    void handleKeyState() override { ++keyStateChecks; }
    // Only notes the id, in call order and with repeats; the clip itself is left alone.
    void updateClip (int clipId) override { updatedClips.push_back (clipId); }
    int getDoubleClickSnap() const override { return doubleClickSnap; }

    // DocumentEditor
    juce::CriticalSection& getDocumentLock() override { return documentLock; }
    // The document's notices have no effect here, so a change to the arrangement reaches the panel
    // only when a test calls the panel itself.
    void markDocumentChanged (int32_t, bool) override {}
    void syncTrackPlayer (int32_t) override {}
    void setRangeList (const std::vector<std::pair<float, float>>&) override {}
    void refreshMenuBar() override {}

    // Time passes when a test calls advance(), which makes limits such as 99 against 100 ms exact.
    SteppedClock clock;
    bool plugin = false;
    bool hostBound = false;
    // Not owned, and null until set. The pointers in references, movedTo and companions are not
    // owned either.
    Arrangement* arrangement = nullptr;
    // Sets the smallest vertical zoom: 600 over 60 displayed semitones gives 10 pixels per
    // semitone.
    int editorHeight = 600;
    bool backgroundTrack = false;
    bool overviewShown = false;
    std::vector<TrackPanelEditor*> references;
    int referenceColourMode = 1;
    TrackPanelEditor* movedTo = nullptr;
    std::vector<const Arrangement*> companions;
    int otherEditorsTold = 0;
    bool switcherTracks = false;
    int switcherShown = 0;
    bool switcherOverEditor = false;
    bool mouseDownOnEditor = false;
    int informationWindows = 0;
    uint64_t timeMapKey = 0;
    BeatGrid hostDocumentGrid;
    bool pitchLines = false;
    bool trackNameShown = false;
    juce::String trackName;
    juce::Colour trackColour { 0x00000000 };
    HostKind hostKind = HostKind::other;
    bool recording = false;
    bool notePreviewPlaying = false;
    BackgroundLevelCurve backgroundLevels;
    bool midiReferenceShown = false;
    int64_t scale = -1;                 // packScale (root, index); -1 for none
    mutable int scaleReads = 0;

    struct PreviewStart
    {
        int clipId, startFrame, endFrame;
        bool immediate;
        // Lets a test compare a whole list of recorded starts with the expected one.
        bool operator== (const PreviewStart&) const = default;
    };
    std::vector<PreviewStart> previewStarts;
    int previewStops = 0;
    std::vector<std::pair<int, int>> previewRanges;
    bool previewEditingSound = false;
    PreviewRangeSettings rangeSettings;
    bool cycleButtonEnabled = true;
    int doubleClickSnap = 1;            // "Pitch Center"
    int playbackStarts = 0;
    int keyStateChecks = 0;
    std::vector<int> updatedClips;

    // Handed out by reference, so the editor must outlive whatever holds the lock.
    juce::CriticalSection documentLock;
};

/** The seconds per analysis frame of a source at the sample rate: 256-sample hops, 512 at the
    high rates (96 kHz sources have the 187.5 frames per second of 48 kHz ones). */
inline float hopSeconds (double sampleRate) { return (float) ((sampleRate > 50000.0 ? 512.0 : 256.0) / sampleRate); }

/** A source of n frames: frame f at f x hopSeconds, pitch 60, fully voiced, level 0.5, with the
    given notes (start, end, pitch) and transitions whose body is the note itself. */
inline std::unique_ptr<TrackAnalysis> makeSource (int n, const std::vector<NoteRange>& notes, double sampleRate = 44100.0)
{
    // Note starts and ends are frame numbers, not seconds, and are not checked against n. The
    // source id is left for addSource() to set.
    auto a = std::make_unique<TrackAnalysis>();
    a->sampleRate = sampleRate;
    a->frameDuration = hopSeconds (sampleRate);
    // Uses the same 50000 limit as hopSeconds(); the two have to change together or the hop size
    // and the frame duration no longer agree.
    a->hopSize = sampleRate > 50000.0 ? 512 : 256;
    // Each frame adds one value to every list, so they all have n entries and one index fits them
    // all.
    for (int f = 0; f < n; ++f)
    {
        // Multiplied from the frame number instead of summed up, so rounding errors do not grow
        // along the source.
        a->frameTimes.push_back ((float) f * a->frameDuration);
        a->pitch.push_back (60.0f);
        a->basePitch.push_back (60.0f);
        a->voiced.push_back (true);
        a->amplitude.push_back (0.5f);
        a->analysedAmplitude.push_back (0.5f);
        a->muteGain.push_back (1.0f);
    }
    a->notes = notes;
    // One transition per note in the same order, so both lists share an index. The fades have no
    // length: each starts and ends on the note's edge.
    for (const auto& note : notes)
    {
        NoteTransition t;
        t.fadeInStart = t.fadeInEnd = note.start;
        t.fadeOutStart = t.fadeOutEnd = note.end;
        t.coreStart = note.start;
        t.coreEnd = note.end;
        a->transitions.push_back (t);
    }
    return a;
}

/** A track panel with its editor, document, viewport and settings file. */
struct PanelFixture
{
    explicit PanelFixture (bool plugin = false, int viewWidth = 900, int viewHeight = 500)
    {
        // The kind is set before makePanel() because the panel picks its starting zoom by it while
        // it is being built.
        editor.plugin = plugin;
        editor.arrangement = &arrangement;
        arrangement.initialise();
        viewport.setBounds (0, 0, viewWidth, viewHeight);
        viewport.setScrollBarsShown (true, true, true, true);
        makePanel();
    }

    ~PanelFixture()
    {
        // The viewport is a member and outlives this body, so it must let go of the panel before
        // the panel is deleted.
        viewport.setViewedComponent (nullptr, false);
        panel.reset();
        settingsFolder.deleteRecursively();
    }

    void makePanel()
    {
        // A test may call this again to get a fresh panel on the same settings. The assignment
        // below deletes the old panel, so the viewport has to drop it first.
        viewport.setViewedComponent (nullptr, false);
        panel = std::make_unique<TrackPanel> (editor, arrangement, viewport, settings);
        // False leaves the ownership with the unique_ptr; otherwise the panel would be deleted
        // twice.
        viewport.setViewedComponent (panel.get(), false);
    }

    /** Adds a source under an id. */
    TrackAnalysis& addSource (int id, std::unique_ptr<TrackAnalysis> source)
    {
        source->sourceId = id;
        // The reference is taken before the move, which empties the pointer but leaves the object
        // where it is. It stays valid while the arrangement keeps the source.
        auto& s = *source;
        arrangement.insertSource (id, std::move (source));
        return s;
    }

    /** Adds a clip of a source: placed at position, showing the source from offset seconds for
        length seconds. */
    Clip& addClip (int id, int sourceId, double position, double offset, double length, const juce::String& name = {})
    {
        // The constructor takes an end, not a length: position 15 and length 5 give a clip from 15
        // to 20 s. The end it reports can differ by a fraction of a frame, so tests compare it
        // within one hop. An empty name becomes "Clip " and the id.
        return arrangement.addClip (id, std::make_unique<Clip> (arrangement, sourceId, position, position + length, offset, 1.0,
                                                                name.isEmpty() ? "Clip " + juce::String (id) : name));
    }

    /** Applies the three starting slider values at once (the panel posts them). */
    void settle() { panel->zoomSlidersChanged (false); }

    // Static, because it is called while the fixture's members are still being initialised.
    static juce::PropertiesFile::Options settingsOptions (const juce::File& folder)
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Harlune";
        o.filenameSuffix = "settings";
        o.folderName = folder.getFullPathName();
        // A negative delay means that a change starts no timed save; listeners are still told of
        // it.
        o.millisecondsBeforeSaving = -1;
        return o;
    }

    // Members are built in this order and destroyed in reverse, so it must stay: the settings need
    // the folder, the arrangement needs the editor, and the panel needs all of them. The call only
    // picks an unused name in the temporary directory and creates nothing.
    juce::File settingsFolder { juce::File::createTempFile ("trackpanel") };
    FakeTrackPanelEditor editor;
    Arrangement arrangement { editor };
    juce::Viewport viewport;
    juce::PropertiesFile settings { settingsFolder.getChildFile ("Harlune.settings"), settingsOptions (settingsFolder) };
    std::unique_ptr<TrackPanel> panel;
};

} // namespace test
} // namespace harlune
