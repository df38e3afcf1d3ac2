#pragma once

#include "dsp/PreviewEngines.h"
#include "platform/Clock.h"
#include "ui/widgets/ToolTip.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace harlune
{

class MainComponent;
class PluginWindow;

/** The process-wide registry of open editors and plug-in windows, and the one 20 ms timer that
    keeps every editor's displays in step with its playback or its host: play head, play button
    and meter, the host's loop and tempo, a plug-in track's transfer recording (the timeline
    grows with it; a finished take's tempo changes join the shared time map and the take is
    opened), the focus notice's fade, the plug-ins' deferred load
    messages and, in hosts that swallow key releases, the hold-key watchdog. It owns the two
    spectral engines that the edit previews borrow one at a time, and the track states of a host
    document's archive. It is the tooltip window's registry too.

    Registries hold raw pointers and own nothing: an editor registers at the end of its
    construction and unregisters first thing in its teardown. The timer runs while a plug-in
    window or a plug-in editor is registered, and while a standalone editor's displays move
    (MainComponent::needsDisplayTicks): an editor that starts playing or previewing asks for it
    again (updateTimer), and the tick after the last movement stops it.

    Threads: message thread only (asserted). The values the audio thread writes (levels, play
    positions, host data) are read as relaxed atomics; a stale one is put right on the next tick. */
class MainComponentManager final : public TooltipEditorRegistry,
                                   private juce::Timer
{
public:
    /** clock: the editors' clock (their hold-key watchdog, focus notice and edit previews' times,
        the host-position freeze rule); tests hand one they step. */
    explicit MainComponentManager (const Clock& clock = Clock::system());
    ~MainComponentManager() override;

    /** The one instance while it exists; every user tests it for null. */
    static MainComponentManager* getInstance() noexcept;

    /** For SharedServices::Makers::editorRegistry. */
    static std::unique_ptr<TooltipEditorRegistry> make();

    //==============================================================================================

    void registerEditor (MainComponent* editor);
    /** Erases the editor; the other editors then update their reference tracks, and the timer
        follows. The rest of an editor's leaving is its teardown's. */
    void unregisterEditor (MainComponent* editor);
    bool isRegistered (const MainComponent* editor) const;
    const std::vector<MainComponent*>& getEditors() const noexcept { return editors; }

    void addPluginWindow (PluginWindow* window);
    void removePluginWindow (PluginWindow* window);
    const std::set<PluginWindow*>& getPluginWindows() const noexcept { return pluginWindows; }

    /** Starts the timer when an editor or a window needs it, stops it when none does. */
    void updateTimer();
    bool isTimerRunning() const noexcept { return juce::Timer::isTimerRunning(); }
    static constexpr int timerPeriodMs = 20;

    /** The engines the edit previews borrow; their busy flag is previewEnginesInUse. */
    PreviewEngines& getPreviewEngines() noexcept { return previewEngines; }

    /** Host-document track states (plug-ins): read from an archive before their track exists,
        and kept for tracks the host removed. */
    std::map<int, juce::MemoryBlock> pendingTrackStates, removedTrackStates;

    // TooltipEditorRegistry
    bool isRegisteredEditor (const TooltipEditor* editor) const override;

    /** One tick (the timer's body). Re-entry while a tick runs (a modal window shown from a
        step) does nothing. */
    void tick();

    const Clock& getClock() const noexcept { return clock; }

    /** Tests replace the key state the watchdog asks. */
    std::function<bool (int keyCode)> isKeyDown;

private:
    void timerCallback() override { tick(); }
    void tickStandalone (MainComponent& editor);
    void tickPlugin (MainComponent& editor);
    void tickPluginWindows();
    // A plug-in track's transfer recording (MainComponentManagerRecording.cpp): the timeline
    // grows with the take; each finished take's tempo changes join the shared time map and the
    // take is opened, every take that finished since the last tick in the order they finished.
    void tickRecording (MainComponent& editor);
    /** The oldest waiting take of the editor: its tempo changes merged, its file opened. */
    void openFinishedRecording (MainComponent& editor);

    const Clock& clock;
    std::vector<MainComponent*> editors;
    std::set<PluginWindow*> pluginWindows;
    PreviewEngines previewEngines;
    bool ticking = false;

    JUCE_DECLARE_NON_COPYABLE (MainComponentManager)
};

} // namespace harlune
