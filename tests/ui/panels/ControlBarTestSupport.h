/*
 * Puts a ControlBar on a bare component in place of a real editor, so that a test can work its
 * controls and read back what it asked for. The fake editor answers the bar from public members
 * and stores what the bar sends in the same members, in counters or in lists, so a test sets the
 * answers first, acts, then compares. The probe hands out the bar's own controls and runs its menu
 * steps directly. The fixture joins the parts to a track panel, whose settings file the fake
 * editor shares.
 */
#pragma once

// A control bar over a track panel, in an editor component, with a stand-in for its editor.

#include "ui/panels/ControlBar.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <memory>
#include <vector>

namespace harlune
{

/** Reaches the bar's own controls and steps. */
struct ControlBarProbe
{
    static juce::Button& menuButton (ControlBar& b) { return b.menuButton; }
    // Builds the menu without showing it. The result is the bar's own menu, not a copy, so the
    // next build shows through a reference taken earlier.
    static juce::PopupMenu& buildMenu (ControlBar& b) { b.buildEditorMenu(); return b.menu; }
    static void menuClosed (ControlBar& b, int result) { b.editorMenuClosed (result); }
    static void colourModeChosen (ControlBar& b, int result) { b.colourModeChosen (result); }
    static juce::Button& noteView (ControlBar& b) { return b.noteViewButton; }
    static juce::Button& pitchTrackView (ControlBar& b) { return b.pitchTrackViewButton; }
    static juce::Label& modeLabel (ControlBar& b) { return b.modeLabel; }
    static juce::Button& notes (ControlBar& b) { return b.notesButton; }
    static juce::Button& history (ControlBar& b) { return b.historyButton; }
    /** The six mode buttons: pitch/amplitude, timing, pitch drawing, temporary note, harmony,
        notes +/-. */
    static std::vector<juce::Button*> modeButtons (ControlBar& b)
    {
        // Tests pick a button by its place here, such as 1 for timing and 4 for harmony, so a
        // change of order changes what they click.
        return { &b.pitchAmplitudeButton, &b.timingButton, &b.pitchDrawingButton, &b.temporaryNoteButton,
                 &b.harmonyButton, &b.notesButton };
    }
};

namespace test
{

/** Records what the bar asks of its editor; the answers are plain members. */
class FakeControlBarEditor : public ControlBarEditor
{
public:
    // The settings are kept by reference and must outlive this object. The fixture takes the bar's
    // width from the size set here.
    explicit FakeControlBarEditor (juce::PropertiesFile& s) : settings (s) { component.setSize (1200, 700); }

    juce::Component& getEditorComponent() override { return component; }
    juce::PropertiesFile& getSettings() override { return settings; }

    bool hasStandaloneProcessor() const override { return standalone; }
    bool hasAraBinding() const override { return ara; }
    bool hostControlsTransport() const override { return ! standalone; }
    // Counts the request and leaves transportState alone; a test that wants a running transport
    // sets that member itself.
    void setTransportRunning() override { ++transportToggles; }
    int getTransportState() const override { return transportState; }
    void setTransportState (int state) override { transportState = state; }
    void setProcessingEnabled (bool enabled) override { processingEnabled = enabled; }
    void setRealtimeRendering (bool realtime) override { realtimeRendering = realtime; }
    double getPlayTime() const override { return playTime; }
    double getOutputSampleRate() const override { return 44100.0; }
    // Logs the seek without moving playTime, so getPlayTime() answers as before until a test
    // changes it.
    void setPlayPosition (int32_t position, bool fade) override { positions.push_back ({ position, fade }); }
    void setOutputVolume (float gain) override { outputVolume = gain; }

    double getHostPlayPosition() const override { return hostPosition; }
    void setHostPlayPosition (double seconds) override { hostPosition = seconds; }
    void requestHostPlaybackPosition (bool wasPlaying, double seconds) override { hostRequests.push_back ({ wasPlaying, seconds }); }
    void requestHostStopPlayback() override { ++hostStops; }

    void setCycleEnabled (bool enabled) override { cycle = enabled; ++cycleChanges; }
    void setRecordingArmed (bool armed) override { recordingArmed = armed; }

    void setSideBarShown (bool shown) override { sideBarShown = shown; }
    bool isOverviewShown() const override { return overviewShown; }
    void setOvertonePaneShown (bool shown) override { overtoneShown = shown; }
    void setHarmonyPaneShown (bool shown) override { harmonyShown = shown; }
    void layOutEditor() override { ++layouts; }
    void refreshCommandsAndMenus() override { ++menuRefreshes; }

    juce::StringArray getMenuBarNames() override { return { "File", "Edit", "Mode", "View", "Help" }; }
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override
    {
        juce::PopupMenu m;
        // Ids tell the menus apart: File has 101 and 102, Help 501 and 502. None is 0, which JUCE
        // keeps for no choice.
        m.addItem (100 * (index + 1) + 1, name + " 1");
        m.addItem (100 * (index + 1) + 2, name + " 2");
        return m;
    }
    void menuItemSelected (int itemId, int) override { selectedItems.push_back (itemId); }

    bool isMouseButtonHeldInTrackPanel() const override { return mouseHeld; }
    void resetTrackPanelDrag() override { ++dragResets; }
    int getPendingDrawingIndex() const override { return pendingDrawingIndex; }
    void setPitchTrackView (bool on) override { pitchTrackView = on; }
    bool isColourRelativeToNote() const override { return colourRelativeToNote; }
    void setColourRelativeToNote (bool relative) override { colourRelativeToNote = relative; }
    void recomputeNoteGainShapes() override { ++gainShapeUpdates; }
    void undoSteps (int n) override { historySteps.push_back (-n); }
    void redoSteps (int n) override { historySteps.push_back (n); }
    juce::Component* getOverviewComponent() override { return &overview; }

    juce::PropertiesFile& settings;
    juce::Component component;
    bool standalone = true, ara = false;
    int transportToggles = 0, transportState = 0;
    bool processingEnabled = true, realtimeRendering = false;
    double playTime = 0.0, hostPosition = 0.0;
    std::vector<std::pair<int32_t, bool>> positions;
    // No real gain is negative, so -1 means that the bar has not set a volume yet, which 0 could
    // not tell from silence.
    float outputVolume = -1.0f;
    std::vector<std::pair<bool, double>> hostRequests;
    int hostStops = 0;
    bool cycle = false;
    int cycleChanges = 0;
    bool recordingArmed = false;
    bool sideBarShown = false, overviewShown = false, overtoneShown = true, harmonyShown = false;
    int layouts = 0, menuRefreshes = 0;
    std::vector<int> selectedItems;
    bool mouseHeld = false;
    int dragResets = 0, pendingDrawingIndex = -1;
    bool pitchTrackView = false, colourRelativeToNote = true;
    int gainShapeUpdates = 0;
    std::vector<int> historySteps;   // undo -n, redo +n
    juce::Component overview;
};

/** A control bar of the given kind across the top of the fake editor's component. */
struct BarFixture
{
    BarFixture (bool plugin, bool hostFlag, bool ara = false)
    {
        // Set before the bar is built, so that questions asked from its constructor already get
        // the answers for this kind.
        editor.standalone = ! plugin;
        editor.ara = ara;
        bar = std::make_unique<ControlBar> (editor, *panel.panel, plugin, hostFlag);
        editor.component.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, editor.component.getWidth(), 90);
    }

    ~BarFixture()
    {
        // Hidden while the bar still exists, since the history is reached through it; then the bar
        // goes before the editor and the panel it was given.
        bar->getHistory().hide();
        bar.reset();
    }

    // The order matters: the editor is initialised with the panel's settings, so the panel comes
    // first and is destroyed last.
    PanelFixture panel;
    FakeControlBarEditor editor { panel.settings };
    std::unique_ptr<ControlBar> bar;
};

} // namespace test
} // namespace harlune
