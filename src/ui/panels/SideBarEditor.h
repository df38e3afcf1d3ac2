#pragma once

#include "dsp/RenderEditor.h"
#include "platform/Clock.h"
#include "platform/HostKind.h"
#include "ui/editor/OpenFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace harlune
{

/** What the side bar needs of the editor that owns it: what kind of editor it is, the document's
    changed mark, the menus, the keyboard help, the information window and the open dialog, the
    background track, the main voice's values for the render step, and the cycle range and play
    marker that cycle snapping moves. The editor implements it (EditorSideBar); the side bar's
    tests use a fake.

    Threads: every operation is called on the message thread. */
class SideBarEditor
{
public:
    virtual ~SideBarEditor() = default;

    /** The editor component (the side bar's popups are placed within it). */
    virtual juce::Component& getEditorComponent() = 0;
    /** The editor's clock (the popups' reopen guards). */
    virtual const Clock& getClock() const = 0;

    //==============================================================================================
    // What kind of editor

    /** True in the standalone program's editor; the plug-in editors have no standalone processor. */
    virtual bool hasStandaloneProcessor() const = 0;
    /** True when the editor is bound to a host document through ARA. */
    virtual bool hasAraBinding() const = 0;
    virtual HostKind getHostKind() const = 0;
    /** The key of the project properties a plug-in side bar attaches to: the bound host document,
        else the plug-in track's time-map key, else 0. */
    virtual uint64_t getProjectKey() const = 0;
    /** True once the editor's construction has finished. */
    virtual bool isConstructed() const = 0;
    /** True while a modal state over the editor disables every command. */
    virtual bool areCommandsDisabled() const = 0;

    //==============================================================================================
    // Document, menus, panels

    /** The whole document changed (MainComponent::markDocumentChanged with -1). */
    virtual void markDocumentChanged() = 0;
    /** Tells the command manager that command states changed and the menu bar that its items did. */
    virtual void refreshCommandsAndMenus() = 0;
    /** Rebuilds the keyboard help entries. */
    virtual void rebuildShortcutEntries() = 0;
    virtual void showShortcutsPanel() = 0;
    /** A plain, non-modal information window (mode 0). */
    virtual void showError (const juce::String& title, const juce::String& text) = 0;
    virtual OpenFileChooser& getOpenFileChooser() = 0;

    //==============================================================================================
    // Background track (standalone)

    /** Opens the file through the program's one opening place and plays it, looping, in the
        editor's background transport. False, with the previous track left as it was, when there
        is no reader for it. */
    virtual bool openBackgroundFile (const juce::File& file) = 0;
    /** Stops playback, then detaches and deletes the background source. */
    virtual void removeBackgroundTrack() = 0;

    //==============================================================================================
    // Main voice

    /** The main voice's value of an edit kind (21 to 24) as the render step reads it. */
    virtual void setMainControlValue (int32_t editKind, float value) = 0;

    //==============================================================================================
    // Cycle snapping

    virtual CycleRange getCycleRange() const = 0;
    /** Stores the cycle range (the flag kept) in the editor and the time bar. */
    virtual void setCycleBounds (float start, float end) = 0;
    /** True when the control bar's cycle button and all its parents are enabled. */
    virtual bool isCycleButtonEnabled() const = 0;
    /** The play position the marker rule compares (standalone: the main track's time; with a
        host document: the time bar's position). */
    virtual double getCyclePlayPosition() const = 0;
    virtual bool isPlaying() const = 0;
    /** Moves the time bar's play marker (and the play position) to the time. */
    virtual void movePlayMarker (float seconds) = 0;
    /** The time bar tells its listeners synchronously and repaints. */
    virtual void notifyTimeBar() = 0;
    /** The track panel's play position in seconds (Follow Cursor). */
    virtual double getPlayTime() const = 0;
};

} // namespace harlune
