#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace harlune
{

/** What the control bar needs of the editor that owns it: its transport and play position, the
    host's transport through the editor's ARA binding, the transfer recording, the panes it shows
    and hides, its menus and the settings file. The editor implements it (an adapter over the
    editor component); the bar's tests use a fake.

    Threads: every operation is called on the message thread. */
class ControlBarEditor
{
public:
    virtual ~ControlBarEditor() = default;

    /** The editor component: the history popup is added to it while shown. */
    virtual juce::Component& getEditorComponent() = 0;

    /** The global settings file. */
    virtual juce::PropertiesFile& getSettings() = 0;

    //==============================================================================================
    // Own transport

    /** True when the editor has a standalone processor (the standalone program). */
    virtual bool hasStandaloneProcessor() const = 0;

    /** True when the editor is bound to a host document through ARA. */
    virtual bool hasAraBinding() const = 0;

    /** True when the host, not the editor, drives the transport (the plug-ins). */
    virtual bool hostControlsTransport() const = 0;

    /** Starts or pauses the editor's own transport as the play button asks (the button's state is
        read by the editor). */
    virtual void setTransportRunning() = 0;

    /** 1 while playing, 0 stopped. */
    virtual int getTransportState() const = 0;
    virtual void setTransportState (int state) = 0;
    virtual void setProcessingEnabled (bool enabled) = 0;
    virtual void setRealtimeRendering (bool realtime) = 0;

    /** The editor's play time in seconds and its output sample rate. */
    virtual double getPlayTime() const = 0;
    virtual double getOutputSampleRate() const = 0;

    /** Moves every track's player to the position (output samples), resetting their queues and
        moving the play head; with fade the queued audio fades out first. */
    virtual void setPlayPosition (int32_t position, bool fade) = 0;

    /** The output gain the audio callback applies (the volume slider's value, 0 to 1.2). */
    virtual void setOutputVolume (float gain) = 0;

    //==============================================================================================
    // The host's transport (ARA binding only)

    /** The bound track's host play position in seconds. */
    virtual double getHostPlayPosition() const = 0;
    virtual void setHostPlayPosition (double seconds) = 0;
    /** Asks the host to move its play position (and keep playing when it was). */
    virtual void requestHostPlaybackPosition (bool wasPlaying, double seconds) = 0;
    /** Asks the host to stop, when it offers a playback controller. */
    virtual void requestHostStopPlayback() = 0;

    //==============================================================================================
    // Cycle and recording

    /** The editor's cycle flag and the time ruler's, after which the ruler tells its listeners
        synchronously and repaints. */
    virtual void setCycleEnabled (bool enabled) = 0;

    /** Arms or disarms the host transfer recording: armed resets the recording state and starts
        the recording thread; disarmed ends a running recording and stops the thread, waiting for
        it. */
    virtual void setRecordingArmed (bool armed) = 0;

    //==============================================================================================
    // Panes, layout and menus

    virtual void setSideBarShown (bool shown) = 0;
    virtual bool isOverviewShown() const = 0;
    virtual void setOvertonePaneShown (bool shown) = 0;
    virtual void setHarmonyPaneShown (bool shown) = 0;
    /** Lays the editor out again (its resized). */
    virtual void layOutEditor() = 0;

    /** Tells the command manager that command states changed and the menu bar that its menus
        changed. */
    virtual void refreshCommandsAndMenus() = 0;

    virtual juce::StringArray getMenuBarNames() = 0;
    virtual juce::PopupMenu getMenuForIndex (int index, const juce::String& name) = 0;
    virtual void menuItemSelected (int itemId, int topLevelMenuIndex) = 0;

    //==============================================================================================
    // Track panel state that its editing tools keep

    /** True while a mouse button is held in the track panel: no mode changes then. */
    virtual bool isMouseButtonHeldInTrackPanel() const = 0;

    /** Forgets the note and handle that a drag acts on (a mode change). */
    virtual void resetTrackPanelDrag() = 0;

    /** In pitch drawing mode, the index of the pending drawing's current step while drawn curves
        wait for confirmation; -1 otherwise. */
    virtual int getPendingDrawingIndex() const = 0;

    /** The track panel's pitch-track view and colour-relative-to-note flags. */
    virtual void setPitchTrackView (bool on) = 0;
    virtual bool isColourRelativeToNote() const = 0;
    virtual void setColourRelativeToNote (bool relativeToNote) = 0;

    /** Every source recomputes its note gain shapes (after the colour mode changed). */
    virtual void recomputeNoteGainShapes() = 0;

    //==============================================================================================
    // The history popup's requests

    /** The editor's undo and redo of n steps (nothing for n <= 0). */
    virtual void undoSteps (int n) = 0;
    virtual void redoSteps (int n) = 0;
    /** The editor's overview panel, which the history popup leaves open; may be null. */
    virtual juce::Component* getOverviewComponent() = 0;
};

} // namespace harlune
