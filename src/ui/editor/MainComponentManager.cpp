#include "ui/editor/MainComponentManager.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"

#include <algorithm>

namespace harlune
{

namespace
{
    MainComponentManager* instance = nullptr;
}

MainComponentManager::MainComponentManager (const Clock& clockToUse)
    : isKeyDown ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }),
      clock (clockToUse)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    jassert (instance == nullptr);
    instance = this;
}

MainComponentManager::~MainComponentManager()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    stopTimer();
    pendingTrackStates.clear();
    removedTrackStates.clear();
    pluginWindows.clear();
    editors.clear();
    if (instance == this)
        instance = nullptr;
}

MainComponentManager* MainComponentManager::getInstance() noexcept
{
    return instance;
}

std::unique_ptr<TooltipEditorRegistry> MainComponentManager::make()
{
    return std::make_unique<MainComponentManager>();
}

//==================================================================================================

void MainComponentManager::registerEditor (MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (editor != nullptr && ! isRegistered (editor))
        editors.push_back (editor);
    updateTimer();
}

void MainComponentManager::unregisterEditor (MainComponent* editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    editors.erase (std::remove (editors.begin(), editors.end(), editor), editors.end());
    // Curves that showed the leaving editor's track are rebuilt while it still exists, and no
    // drawing of it stays behind under its address.
    for (auto* other : std::vector<MainComponent*> (editors))
        if (isRegistered (other))
        {
            other->refreshReferenceTrack (editor);
            other->updateRefTracks();
        }
    updateTimer();
}

bool MainComponentManager::isRegistered (const MainComponent* editor) const
{
    return std::find (editors.begin(), editors.end(), editor) != editors.end();
}

void MainComponentManager::addPluginWindow (PluginWindow* window)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (window != nullptr)
        pluginWindows.insert (window);
    updateTimer();
}

void MainComponentManager::removePluginWindow (PluginWindow* window)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    pluginWindows.erase (window);
    updateTimer();
}

void MainComponentManager::updateTimer()
{
    // A standalone editor needs the ticks only while its displays move; a plug-in's follow a
    // host that may start at any moment.
    const bool wanted = ! pluginWindows.empty()
                     || std::any_of (editors.begin(), editors.end(), [] (const MainComponent* e) { return e->needsDisplayTicks(); });
    if (wanted && ! isTimerRunning())
        startTimer (timerPeriodMs);
    else if (! wanted && isTimerRunning())
        stopTimer();
}

bool MainComponentManager::isRegisteredEditor (const TooltipEditor* editor) const
{
    for (auto* e : editors)
        if (static_cast<const TooltipEditor*> (e) == editor)
            return true;
    return false;
}

//==================================================================================================

void MainComponentManager::tick()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // A step may run a modal loop (a load message), in which this timer fires again: the inner
    // call returns at once. The walk goes over a copy and skips editors that left meanwhile.
    if (ticking)
        return;
    const juce::ScopedValueSetter<bool> guard (ticking, true);

    for (auto* editor : std::vector<MainComponent*> (editors))
    {
        if (! isRegistered (editor))
            continue;
        if (editor->getSession().isStandaloneSession())
            tickStandalone (*editor);
        else
            tickPlugin (*editor);

        if (! isRegistered (editor))
            continue;
        editor->stepFocusNotice();

        // The plug-ins' load messages, once the editor is on screen, once.
        if (! editor->getSession().isStandaloneSession() && ! editor->deferredMessagesShown && editor->isShowing())
        {
            const bool missing = editor->missingTransferFilesFlag || editor->missingSourceFileFlag;
            if (missing || editor->damagedDataFlag || editor->newerVersionFlag)
            {
                editor->deferredMessagesShown = true;
                editor->showDeferredLoadMessages();
                if (! isRegistered (editor))
                    continue;
            }
        }

        if (editor->isHostLogicOrGarageBand())
            editor->runHoldKeyWatchdog (clock.nowMs(), isKeyDown);
    }

    tickPluginWindows();
    updateTimer();
}

void MainComponentManager::tickStandalone (MainComponent& editor)
{
    // Playback has drained: the render step stopped and track 0's queue is empty.
    auto& players = editor.getTrackPlayers();
    const auto track0 = players.find (0);
    if (! editor.isProcessingEnabled() && track0 != players.end() && track0->second != nullptr
        && editor.getTransportState() != 0)
    {
        bool empty;
        {
            const juce::ScopedLock sl (track0->second->lock);
            empty = track0->second->fifo.fill == 0;
        }
        if (empty)
        {
            editor.setTransportStateValue (0);
            editor.setProcessingEnabled (false);
            editor.setRealtimeRendering (true);
        }
    }

    if (editor.getTransportState() == 0 && ! editor.isNotePreviewActive())
        editor.setOutputLevel (0.0f);
    editor.getTrackPanel().setPlayheadPosition (editor.getPlayTime());
    editor.getTimeRuler().setPlayTime (editor.getPlayTime());
    editor.getTrackPanel().setNotePreviewPosition (editor.isNotePreviewActive() ? editor.getPreviewTime() : -1.0f);
    editor.getControlBar().pushOutputLevel (editor.getOutputLevel());
    editor.getControlBar().setPlayButton (editor.getTransportState() == 1);
}

void MainComponentManager::tickPlugin (MainComponent& editor)
{
    auto& bar = editor.getControlBar();
    const bool hostDocument = editor.getSession().isHostBound();

    // 1. Play button and meter: the play button shows the host's transport, which every block
    //    hands the editor.
    if (hostDocument)
    {
        bar.pushOutputLevel (editor.isProcessingEnabled() ? editor.getOutputLevel() : 0.0f);
        bar.setPlayButton (editor.getTransportState() == 1);
    }
    else
    {
        const bool playing = editor.getTransportState() == 1;
        bar.setPlayButton (playing);
        bar.pushOutputLevel (playing ? editor.getOutputLevel() : 0.0f);
    }

    // 2, 3. The host's play position; hosts that keep reporting "playing" after a stop are caught
    // by a position that has not moved for 0.3 s.
    auto* base = editor.getPluginBase();
    if (base != nullptr)
    {
        const double position = (double) base->hostTime.load (std::memory_order_relaxed);
        const auto kind = editor.getHostKind();
        const bool frozenHost = hostDocument ? kind == HostKind::logicPro : editor.isHostLogicOrGarageBand();
        if (frozenHost && editor.getTransportState() == 1 && editor.hostPositionSeen
            && ! editor.getTransferRecorder().isRecording()
            && (double) clock.nowMs() / 1000.0 - editor.lastHostPositionChange > 0.3)
            bar.setPlayButton (false);

        if (position != editor.lastShownHostPosition)
        {
            editor.getTrackPanel().setPlayheadPosition ((float) position);
            editor.getTimeRuler().setPlayTime ((float) position);
            editor.lastShownHostPosition = position;
            editor.lastHostPositionChange = (double) clock.nowMs() / 1000.0;
            editor.hostPositionSeen = true;
        }

        // 4. The host's loop, copied into the time ruler when it changed.
        if (base->takeCycleChanged())
        {
            const auto loop = base->getCycle();
            editor.applyHostLoop (loop.hostOn, loop.start, loop.end);
        }

        // 5. The host's tempo and time signature.
        const double tempo = base->hostTempo.load (std::memory_order_relaxed);
        const int numerator = base->hostNumerator.load (std::memory_order_relaxed);
        const int denominator = base->hostDenominator.load (std::memory_order_relaxed);
        if (tempo != editor.appliedHostTempo || numerator != editor.appliedNumerator
            || denominator != editor.appliedDenominator)
        {
            editor.appliedHostTempo = tempo;
            editor.appliedNumerator = numerator;
            editor.appliedDenominator = denominator;
            editor.getSideBar().setHostTempo (tempo, numerator, denominator);
        }
    }

    // 6, 7. The transfer recording of a track without a host document.
    if (! hostDocument)
    {
        tickRecording (editor);
        if (! isRegistered (&editor))
            return;
    }

    // 8. The note preview's position.
    editor.getTrackPanel().setNotePreviewPosition (editor.isNotePreviewActive() ? editor.getPreviewTime() : -1.0f);
}

void MainComponentManager::tickPluginWindows()
{
    for (auto* window : std::vector<PluginWindow*> (pluginWindows.begin(), pluginWindows.end()))
    {
        if (pluginWindows.count (window) == 0 || ! window->isStandaloneWrapper())
            continue;
        auto& component = window->getWindowComponent();
        if (! component.isShowing())
            continue;
        if (component.isMouseOver (true))
        {
            window->setMouseAway (false);
        }
        else
        {
            window->setMouseAway (true);
            window->hideTooltip();
        }
    }
}

} // namespace harlune
