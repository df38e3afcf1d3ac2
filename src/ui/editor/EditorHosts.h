#pragma once

#include "model/BeatGrid.h"
#include "platform/HostPlaybackControl.h"
#include "session/intake/HostTrackBinding.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace harlune
{

class MainComponent;

/** The standalone program's audio device holder. An editor only keeps the pointer (its presence
    marks the standalone program) and hands it to the settings panel.

    Threads: message thread. */
class StandaloneProcessor
{
public:
    virtual ~StandaloneProcessor() = default;
    virtual juce::AudioDeviceManager& getDeviceManager() = 0;
    /** The settings file that holds the device set-up under "AudioSettings", read back when the
        program starts. */
    virtual juce::PropertiesFile& getSettingsFile() = 0;
    /** The timer that the settings panel starts (100 ms) after applying a set-up; its callback
        stops it and passes the device's rate to the open editors. */
    virtual juce::Timer& getTimer() = 0;
};

/** The standalone program's tab panel, which owns its editors. */
class FileManagementPanel
{
public:
    virtual ~FileManagementPanel() = default;
    /** Closes the editor's tab (asking about unsaved changes first). */
    virtual void closeTab (MainComponent& editor, bool fromCommand) = 0;
    virtual int getNumTabs() const = 0;
    /** The window's edited mark follows the documents' changed flags. */
    virtual void updateEditedMark() = 0;
    /** Puts a saved project's path first in the recent files and renames the tabs. */
    virtual void addToRecentFiles (const juce::String& path) = 0;

    // The File menu's commands and its "Open Recent" submenu.
    /** The "Open File..." chooser; a chosen file is opened. */
    virtual void showOpenFileDialog() {}
    /** Opens the entry at the index of the recent-files list; an index beyond it opens nothing. */
    virtual void openRecentFile (int) {}
    /** Full paths, the most recently opened first. */
    virtual juce::StringArray getRecentFiles() const { return {}; }
};

/** The plug-in editor window that shows one editor at a time. */
class PluginWindow
{
public:
    virtual ~PluginWindow() = default;
    virtual MainComponent* getShownEditor() const = 0;

    // What the editor registry and an editor's teardown need of the window.
    /** The window itself. */
    virtual juce::Component& getWindowComponent() = 0;
    /** The editor the window was opened with (its processor's own track's). */
    virtual MainComponent* getOpenedWithEditor() const = 0;
    /** Takes the editor out of the window's children and clears the shown editor. */
    virtual void releaseShownEditor() = 0;
    /** Puts the editor into the window (see PluginEditor::moveTrackToThisEditor). */
    virtual void moveTrackToThisEditor (MainComponent* editor, bool force) = 0;
    /** True when the processor runs under the framework's standalone wrapper. */
    virtual bool isStandaloneWrapper() const = 0;
    /** The mouse-away flag, and the window's own tooltip hidden. */
    virtual void setMouseAway (bool away) = 0;
    virtual void hideTooltip() = 0;
    /** When the leaving editor's window cannot get back the editor it was opened with: the host
        document's fallback track's editor (made when it has none), or null when the window is
        bound to no host document or the leaving editor is the fallback's or a sequence track's. */
    virtual MainComponent* findHostDocumentFallback (MainComponent&) { return nullptr; }
};

/** An editor's binding to its track of a host's ARA document: the intake's view of the track, plus
    what the editor asks of the track and its document controller. The plug-in's ARA track
    implements it; tests use fakes over the simulated host.

    Threads: message thread, except requestHostPlaybackPosition, which the editor's transport
    may also call from the render step (it only queues requests with the host). */
class HostDocumentBinding
{
public:
    virtual ~HostDocumentBinding() = default;

    /** The track as the intake works with it. */
    virtual HostTrackBinding& getTrackBinding() = 0;
    /** The host's playback controller; null when the host offers none. */
    virtual HostPlaybackControl* getPlaybackControl() = 0;
    /** Asks the host to move its play position (see HostPlaybackRequests.h for the host quirk). */
    virtual void requestHostPlaybackPosition (bool whilePlaying, float seconds) = 0;
    /** Asks the editors of the document's other tracks to update their reference tracks. */
    virtual void notifyOtherEditors() = 0;
    /** The editors of every track of the document, this track's own included. */
    virtual std::vector<MainComponent*> getDocumentEditors() { return {}; }
    /** The host's loop range in quarter notes and its loop flag. */
    virtual void setHostCycle (bool cycleOn, double startQuarters, double endQuarters) = 0;
    /** The document key: the document controller's identity. */
    virtual uint64_t getDocumentKey() const = 0;
    /** The beat grid of the track's musical context, else of the document's first; empty when
        the document has none. */
    virtual BeatGrid getBeatGrid() const { return {}; }
    /** The editors of every track of the document (this one's among them), in the document's
        order: their clips share one timeline length. */
    virtual std::vector<MainComponent*> getDocumentEditors() const { return {}; }
};

} // namespace harlune
