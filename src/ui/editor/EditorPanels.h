#pragma once

#include "dsp/ExportTask.h"
#include "model/VoiceSettings.h"
#include "session/intake/IntakeSideBar.h"
#include "ui/editor/project/ProjectRecord.h"
#include "ui/editor/ViewState.h"
#include "ui/trackpanel/TrackPanelEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

namespace harlune
{

class MainComponent;
class TrackPanel;

/** The panels of an editor window live in the layers above the editor (ui/views, ui/panels), so
    the editor builds them through EditorPanelFactory and talks to each through the narrow
    interface below: exactly the calls the editor makes on it. Every panel is a component that
    the editor owns and lays out; a panel keeps references to the editor and never owns it.

    Threads: message thread only, like every component. */
class EditorPanel
{
public:
    virtual ~EditorPanel() = default;
    virtual juce::Component& getComponent() = 0;
};

/** What a project file keeps of the control bar. */
struct ControlBarProjectState
{
    bool cycleOn = false;
    bool linkPlaybackOn = false;
    bool noteModeOn = false;             // NoteModeButton on, else LineModeButton
    double volume = 1.0;                 // VolumeSlider value
    bool colourRelativeToNote = true;    // the view's pitch-colour mode, which the bar keeps

    bool operator== (const ControlBarProjectState&) const = default;
};

/** The mode and transport bar at the top of the editor. */
class ControlBarPanel : public EditorPanel
{
public:
    virtual ControlBarProjectState getProjectState() = 0;
    /** The toggles as stored, the volume slider with asynchronous notification. */
    virtual void setProjectState (const ControlBarProjectState& state) = 0;
    /** Enables or disables the five transport buttons (stop, rewind, play, forward, cycle). */
    virtual void setTransportButtonsEnabled (bool enabled) = 0;
    /** The transport buttons' tooltips: their own when the transport can be driven from here
        (own transport, or a host document bound), else the notice that it cannot. */
    virtual void updateTransportControls (bool available) = 0;
    /** Sets the side-bar button; with notification it shows or hides the side bar as a click does. */
    virtual void setSideBarButton (bool on, juce::NotificationType notification) = 0;
    virtual void setRecordButtonVisible (bool visible) = 0;

    // Menus, commands, keys and the registry's timer. The defaults do nothing, so that a bar
    // without these controls (the placeholders) stays neutral.
    /** The one place that changes the edit mode. */
    virtual void setEditMode (int) {}
    /** The N key: held, the temporary notes +/- mode; released, back to the remembered mode. */
    virtual void setTemporaryNoteSeparationMode (bool) {}
    virtual bool isTemporaryNotesMode() const { return false; }
    virtual void toggleCycle() {}
    virtual void toggleSideBar() {}
    virtual void toggleUndoRedoHistory() {}
    // The undo history popup: closed before commands that replace the document, followed after
    // the undo and redo commands. Nothing to do without a popup.
    virtual void updateUndoRedoHistory() {}
    virtual void hideUndoRedoHistory() {}
    /** The view buttons: true while the note view is on (the pitch-track view is off). */
    virtual bool isNoteViewOn() const { return true; }
    /** Switches the note view (true) or the pitch-track view on as a click on its button does. */
    virtual void clickViewButton (bool) {}
    virtual bool isPlayButtonOn() const { return false; }
    virtual void setPlayButton (bool) {}
    virtual void setCycleButton (bool) {}
    /** Whether the cycle button is enabled, itself and through its parents. */
    virtual bool isCycleButtonEnabled() const { return true; }
    /** The record button's toggle, without notification (the registry turns it off once the
        recording ended). */
    virtual void setRecordButton (bool) {}
    virtual bool isRecordButtonOn() const { return false; }
    /** The output level into the volume slider's meter (repainting only when the lit segment
        count changes). */
    virtual void pushOutputLevel (float) {}
    /** The volume slider's gain (0 .. 1.2). */
    virtual float getVolume() const { return 1.0f; }
};

/** What a project file keeps of the side bar's controls (the main voice's sliders go through
    setMainControl, the detected scales through the intake's calls). */
struct SideBarProjectState
{
    bool beatsOn = false;                // beatsButton on, else timeButton
    bool useHostTempo = false;
    juce::String beatText;               // beatField
    juce::String bpmText;                // bpmField
    int32_t gridId = 0;                  // gridComboBox, 0 when none
    bool chromaticOn = false;            // chromaticButton on, else scaleButton
    juce::String refFreqText;            // refFreqField
    int32_t scaleNoteId = 0;
    int32_t scaleId = 0;
    int32_t doubleClickSnapId = 0;

    // The MIDI reference
    juce::String midiPath;
    double midiTempo = 0.0;
    int32_t midiNumerator = 0;
    int32_t midiDenominator = 0;
    std::vector<ProjectMidiTrack> midiTracks;
    int32_t midiTrackId = 0;             // midiTrackComboBox: position in midiTracks + 1
    bool showMidiReference = false;
    double midiTranspose = 0.0;

    bool operator== (const SideBarProjectState&) const = default;
};

/** The options column at the right. Besides the intake's calls it is the editor's next command
    target and holds the main voice's controls that undo sets back. */
class SideBarPanel : public EditorPanel, public IntakeSideBar
{
public:
    /** The target that receives the commands the editor does not handle; may be null. */
    virtual juce::ApplicationCommandTarget* getCommandTarget() = 0;
    /** Sets the slider of a main-voice edit kind (main pitch shift, formant shift, volume, pan) with
        asynchronous notification and stores the value as the control's current one. */
    virtual void setMainControl (int32_t editKind, float value) = 0;
    /** True while a MIDI reference is loaded and "Show Midi Reference" is on. */
    virtual bool showsMidiReference() const { return false; }
    /** The "Double Click Snap" choice: 1 "Pitch Center", 2 "Scale", 3 "Midi Ref.". */
    virtual int getDoubleClickSnap() const { return 1; }
    /** The rows chosen in the preview and auto-cycle chooser and its two extensions. */
    virtual PreviewRangeSettings getPreviewRangeSettings() const { return {}; }
    /** Loads a MIDI file as the editor's MIDI reference, as the side bar's own loader does. */
    virtual void loadMidiReferenceFile (const juce::File&) {}

    virtual SideBarProjectState getProjectState() = 0;
    /** Sets the controls as stored: toggles, combo boxes (the MIDI track list refilled before its
        selection), beatField and bpmField without notification, refFreqField with; then the
        scale controls, the tempo controls and the tempo information are applied again. */
    virtual void setProjectState (const SideBarProjectState& state) = 0;

    // Keys and transient panels; the defaults do nothing.
    virtual void togglePreviewEditingSound() {}
    virtual void toggleScrollCursor() {}
    virtual void closeDetectedScalesChooser() {}
    virtual void closePreviewAutoCycleChooser() {}
    /** "Keyboard Focus On Mouse Enter". */
    virtual bool isMouseEnterKeyboardFocusOn() const { return false; }
    /** The "Show Tooltips" toggle's state as a value the tooltip windows read; null without the
        toggle. */
    virtual juce::Value* getShowTooltipsValue() { return nullptr; }
    /** The host's tempo and time signature into the side bar's host tempo fields, then its
        tempo controls updated. */
    virtual void setHostTempo (double, int, int) {}
    /** The side bar's part of an editor's view state (beats, scale, grid, double-click snap). */
    virtual void captureViewState (ViewState&) const {}
    virtual void applyViewState (const ViewState&) {}
    /** The editor was bound to a host document: the host's tempo, the host-selection toggles and
        the document's project properties (re-attached under its key) take effect. */
    virtual void hostDocumentBound() {}
};

/** The harmony voice strips of the lower pane. */
class HarmonyPanel : public EditorPanel
{
public:
    /** Adds a voice row (with default settings). */
    virtual void addVoice (int flags) = 0;
    virtual void removeLastVoice() = 0;
    /** Undo and redo of the voice steps: a voice row with default settings put at an index (a
        later voice moves down; an index beyond the last appends), and the row at an index taken
        out (a later voice moves up; an index without a row changes nothing). Neither records a
        step. */
    virtual void insertVoice (int index) = 0;
    virtual void removeVoice (int index) = 0;
    virtual int getNumVoices() const = 0;
    virtual VoiceSettings getVoiceSettings (int voice) const = 0;
    /** The five sliders with asynchronous notification, solo and mute without notification, and
        the strip's stored settings. */
    virtual void setVoiceSettings (int voice, const VoiceSettings& settings) = 0;
    /** Whether the add-voice button shows (the editor's layout leaves room for it). */
    virtual bool isAddVoiceButtonVisible() const { return true; }
};

/** The miniature of the whole timeline below the track view. Its frame follows the track view by
    itself; the editor asks it to rebuild its image when the editor comes on screen. */
class OverviewPanelView : public EditorPanel
{
public:
    /** Rebuilds the image and repaints, when the overview is showing and renders its own image. */
    virtual void renderOverview() = 0;
};

/** The time ruler above the track view: it tells the editor of clicks and cycle changes as change
    messages. */
class TimeRulerPanel : public EditorPanel
{
public:
    virtual juce::ChangeBroadcaster& getChangeBroadcaster() = 0;
    /** The ruler's copy of the play time (seconds). */
    virtual void setPlayTime (float seconds) = 0;

    // The marker request and the cycle, which the ruler's listeners take and the host cycle and
    // the side bar's cycle snapping write. None of these sends a change message.

    /** The pending marker request in seconds (-1 for none), which this clears: the taker acts on it. */
    virtual float takeMarkerRequest() = 0;
    /** The committed cycle range in seconds; a start of -1000 means no range. */
    virtual std::pair<float, float> getCycleRange() const = 0;
    /** Sets the committed and the shown range together. */
    virtual void setCycleRange (std::pair<float, float> range) = 0;
    virtual bool isCycleEnabled() const = 0;
    virtual void setCycleEnabled (bool enabled) = 0;
    /** The marker rule for a range just set: the marker moves to its start unless playback runs
        into it within 8 seconds. */
    virtual void setMarkerAt (float start, float end) = 0;
};

/** The keyboard-shortcut help overlay. */
class ShortcutsPanelView : public EditorPanel
{
public:
    /** Rebuilds the table (the editor at the end of its construction; the side bar when one of
        its snapping or sibilants options changes). */
    virtual void buildShortcutEntries() = 0;
    /** Flips the panel's "Quick Help" toggle as a click does (the editor's Q key). */
    virtual void toggleQuickHelp() = 0;
};

/** The settings overlay. */
class SettingsPanelView : public EditorPanel
{
public:
    /** Refills the device lists from the device manager (a device came or went while the panel
        shows). Nothing to do without device lists. */
    virtual void updateDeviceTypeList() {}
};

/** Builds an editor's panels. ui/panels installs the real factory at start-up; until then, and
    in the editor's own tests, every panel is a neutral placeholder: a plain component whose
    calls do nothing (a side bar whose values stay at their defaults, a harmony pane whose voice
    rows are plain records; the bars keep a project's state as a plain record). */
class EditorPanelFactory
{
public:
    virtual ~EditorPanelFactory() = default;

    virtual std::unique_ptr<ControlBarPanel> createControlBar (MainComponent& editor, TrackPanel& trackPanel,
                                                               bool noStandaloneProcessor, bool hostFlag) = 0;
    virtual std::unique_ptr<SideBarPanel> createSideBar (MainComponent& editor, TrackPanel& trackPanel,
                                                         juce::PropertiesFile& settings) = 0;
    virtual std::unique_ptr<EditorPanel> createNoteRuler (TrackPanel& trackPanel, juce::Viewport& trackViewport) = 0;
    virtual std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent& editor, TrackPanel& trackPanel,
                                                             juce::Viewport& trackViewport) = 0;
    virtual std::unique_ptr<EditorPanel> createOvertonePane (TrackPanel& trackPanel) = 0;
    virtual std::unique_ptr<EditorPanel> createFrequencyRuler (EditorPanel& overtonePane) = 0;
    virtual std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel& trackPanel, MainComponent& editor,
                                                             juce::Viewport& harmonyViewport,
                                                             juce::CriticalSection& documentLock) = 0;
    virtual std::unique_ptr<OverviewPanelView> createOverview (MainComponent& editor, TrackPanel& trackPanel,
                                                               juce::Viewport& trackViewport) = 0;
    virtual std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& editor) = 0;
    virtual std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& editor) = 0;
    virtual std::unique_ptr<SettingsPanelView> createSettingsPanel (MainComponent& editor) = 0;
    /** The progress panel of a running export, shown over the editor and watching progress
        (0 .. 1); null (the placeholders): the export runs without one. */
    virtual std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component& editor, double& progress) = 0;

    /** The factory new editors use: the installed one, else the placeholders. */
    static EditorPanelFactory& current();
    /** Installs the factory for editors made from now on (nullptr: the placeholders again). The
        installer keeps it alive while editors exist. Message thread. */
    static void install (EditorPanelFactory* factory);
    /** The placeholder factory. */
    static EditorPanelFactory& placeholders();
};

} // namespace harlune
