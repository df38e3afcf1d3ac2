/*
 * Turns key events into editor commands and transport control. Presses go through one chain of
 * tests that returns true once a key is used and false to pass it on. N, R, M and S start modes
 * that last while the key is down; key state changes end them through releaseHoldKeys, and a
 * watchdog calls the same method for hosts where the release may not arrive. Space and Backspace
 * act on the editor's own transport or send requests to the host, depending on the session.
 */
#include "ui/editor/MainComponent.h"

#include "foundation/GlobalThreadPool.h"
#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

namespace
{
    /** Letters arrive as upper-case key codes; a key press of the lower-case letter counts too. */
    bool isLetter (const juce::KeyPress& key, char upper)
    {
        // For 'C' (67) the second test accepts 'c', 67 - 65 + 97 = 99.
        const int code = key.getKeyCode();
        return code == upper || code == upper - 'A' + 'a';
    }

    /** Shift, Alt and the command key (Ctrl) up. On macOS a plain key may also carry the Control
        key, which has no counterpart here: Ctrl is the command key, so Ctrl+A is Select All, not A. */
    bool isPlain (const juce::KeyPress& key)
    {
        const auto m = key.getModifiers();
        return ! m.isShiftDown() && ! m.isAltDown() && ! m.isCommandDown();
    }

    /** Whether the letter's key is down, asked in either case. */
    bool isLetterDown (const std::function<bool (int)>& isKeyDown, char upper)
    {
        return isKeyDown (upper) || isKeyDown (upper - 'A' + 'a');
    }
}

// The order of the tests matters: Return, Escape, Space and Backspace are matched by code alone,
// whatever modifiers are down, while most letters require a plain key so that shortcuts with
// modifiers stay free for others.
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& panel = *trackPanel;
    const int code = key.getKeyCode();
    const bool plain = isPlain (key);

    if (code == juce::KeyPress::returnKey)
    {
        panel.commitPendingEdit();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        panel.discardPendingEdit();
        return true;
    }
    if (code == juce::KeyPress::spaceKey)
    {
        // A sounding note preview takes the key first: Space then only ends it and leaves the
        // transport alone.
        if (notePreviewActive)
        {
            endNotePreview();
            return true;
        }
        // Outside a standalone session the key is left unhandled, so that it can reach the host.
        return session.isStandaloneSession() ? setTransportRunning() : false;
    }
    if (code == juce::KeyPress::backspaceKey)
    {
        // Returning to the start has three cases: the editor stops and moves its own transport, an
        // unbound host-driven session declines the key, and a bound one asks the host to stop and
        // to move to 0.
        if (! session.isHostDriven())
        {
            session.setTransportStateValue (0);
            setPlaying (false);
            if (session.isStandaloneSession())
                setRealtimeRendering (true);
            setPlayPosition (0, -1, 0, true, false, true);
            return true;
        }
        if (! session.isHostBound())
            return false;
        if (auto* control = hostBinding->getPlaybackControl())
            control->requestStopPlayback();
        if (pluginBase != nullptr)
            pluginBase->hostTime.store (0.0f, std::memory_order_relaxed);
        hostBinding->requestHostPlaybackPosition (session.getTransportState() == 1, 0.0f);
        return true;
    }

    // E and P are declined while the mouse button is down, so they can't interrupt a drag.
    const bool mouseHeld = panel.mousePressed;
    if (plain && isLetter (key, 'A'))
    {
        panel.setAutoCycleRange();
        return true;
    }
    if (plain && isLetter (key, 'Z'))
    {
        panel.verticalAutoZoom();
        return true;
    }
    if (plain && isLetter (key, 'E'))
    {
        if (mouseHeld)
            return false;
        controlBar->toggleUndoRedoHistory();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        trackViewport.getVerticalScrollBar().moveScrollbarInSteps (code == juce::KeyPress::upKey ? -3 : 3);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        trackViewport.getHorizontalScrollBar().moveScrollbarInPages (code == juce::KeyPress::leftKey ? -1 : 1,
                                                                     juce::sendNotificationSync);
        panel.verticalAutoZoomIfEnabled (5);
        return true;
    }
    const bool plus = code == '+' || code == juce::KeyPress::numberPadAdd;
    const bool minus = code == '-' || code == juce::KeyPress::numberPadSubtract;
    // Plain isn't required here because the modifiers choose the axis. With both Command and Alt
    // down both flags are set, with neither down none is. Each press sets the step count back to
    // ten instead of adding to it, so key repeat doesn't pile up steps.
    if (plus || minus)
    {
        // Command zooms the time axis, Alt the pitch axis (the panel's timer 4 steps it).
        panel.keyZoomStepsLeft = 10;
        panel.keyZoomIn = plus;
        panel.keyZoomTime = key.getModifiers().isCommandDown();
        panel.keyZoomPitch = key.getModifiers().isAltDown();
        panel.startTimer (TrackPanel::keyZoomTimer, 6);
        return true;
    }
    if (plain && isLetter (key, 'P'))
    {
        if (mouseHeld)
            return false;
        sideBar->togglePreviewEditingSound();
        return true;
    }
    if (plain && isLetter (key, 'C'))
    {
        controlBar->toggleCycle();
        return true;
    }
    if (plain && isLetter (key, 'F'))
    {
        sideBar->toggleScrollCursor();
        return true;
    }
    if (plain && isLetter (key, 'N'))
    {
        controlBar->setTemporaryNoteSeparationMode (true);
        return true;
    }
    if (plain && code == '0')
    {
        controlBar->toggleSideBar();
        return true;
    }
    if (plain && (isLetter (key, 'R') || isLetter (key, 'M')))
    {
        // Key repeat sends further presses while the key is down. Only the first one changes the
        // flag and repaints; the repeats are still reported as handled.
        auto& held = isLetter (key, 'R') ? rKeyHeld : mKeyHeld;
        if (! held)
        {
            held = true;
            panel.repaint();
        }
        return true;
    }
    if (plain && isLetter (key, 'S'))
    {
        panel.playNoteUnderMouse (true);
        return true;
    }
    if (plain && isLetter (key, 'O'))
    {
        panel.toggleOverview();
        return true;
    }
    // Unlike the other letters, X also works with modifiers held.
    if (isLetter (key, 'X'))
    {
        panel.showAutoPitchCorrectPanel();
        return true;
    }
    if (plain && isLetter (key, 'Q'))
    {
        shortcutsPanel->toggleQuickHelp();
        return true;
    }
    return false;
}

// Returns false even after ending a mode, so other components still get the key change.
bool MainComponent::keyStateChanged (bool)
{
    handleKeyState();
    return false;
}

void MainComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    trackPanel->shiftKeyDown = modifiers.isShiftDown();
    trackPanel->repaint();
}

// Ends the mode of each hold key for which isHeld says no. The caller supplies the test, which
// lets the watchdog use its own idea of what counts as held.
void MainComponent::releaseHoldKeys (const std::function<bool (char letter)>& isHeld)
{
    // During a drag the separation mode stays on after N is released, so the edit isn't switched
    // midway. It ends at a later call with the mouse up.
    if (! isHeld ('N') && ! trackPanel->mousePressed && controlBar->isTemporaryNotesMode())
        controlBar->setTemporaryNoteSeparationMode (false);
    for (auto [letter, flag] : { std::pair<char, bool*> { 'R', &rKeyHeld }, { 'M', &mKeyHeld } })
    {
        if (! isHeld (letter) && *flag)
        {
            *flag = false;
            trackPanel->repaint();
        }
    }
    if (! isHeld ('S'))
        trackPanel->playNoteUnderMouse (false);
}

void MainComponent::handleKeyState()
{
    const std::function<bool (int)> current = [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); };
    releaseHoldKeys ([&current] (char letter) { return isLetterDown (current, letter); });
    if (hostIsLogicOrGarageBand)
    {
        // Each key state change restarts the watchdog's wait and arms it again.
        lastKeyStateTime = getClock().nowMs();
        holdKeyWatchdogDone = false;
    }
}

// Runs once per wait. With the last key event at 5000 ms, a call at 7000 does nothing and one at
// 7001 acts; later calls return early until handleKeyState arms it again.
void MainComponent::runHoldKeyWatchdog (int64_t nowMs, const std::function<bool (int)>& isKeyDown)
{
    // These hosts may swallow key releases: a hold key still reported down 2000 ms after the last
    // key event has its mode ended, as its release would.
    if (! hostIsLogicOrGarageBand || holdKeyWatchdogDone || nowMs - lastKeyStateTime <= 2000)
        return;
    // The test is inverted on purpose: a key reported down counts as not held and has its mode
    // ended, while one reported up is left alone.
    releaseHoldKeys ([&isKeyDown] (char letter) { return ! isLetterDown (isKeyDown, letter); });
    holdKeyWatchdogDone = true;
}

// Toggles between playing and stopped. The result says whether the key was used, not whether
// playback started: a bound session returns true even if the host offers no playback control.
bool MainComponent::setTransportRunning()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (session.isHostDriven())
    {
        if (! session.isHostBound())
            return false;
        if (auto* control = hostBinding->getPlaybackControl())
        {
            // These two hosts report their transport late: the play button's state decides.
            const bool playing = hostIsLogicOrGarageBand ? controlBar->isPlayButtonOn() : session.getTransportState() == 1;
            if (playing)
                control->requestStopPlayback();
            else
                control->requestStartPlayback();
        }
        return true;
    }

    // Starting needs a stopped transport, render engines and at least one player. Otherwise the
    // code below runs, so with nothing to play the transport is simply set to stopped again.
    if (session.getTransportState() == 0 && session.hasRenderEngines() && ! session.getTrackPlayers().empty())
    {
        startPlayback();
        return true;
    }
    session.setTransportStateValue (0);
    setPlaying (false);
    if (session.isStandaloneSession())
        setRealtimeRendering (true);
    return true;
}

void MainComponent::startPlayback()
{
    session.setTransportStateValue (1);
    endNotePreview();
    setPlaying (true);
    GlobalThreadPool::expediteProcessingClient (&session);
    if (session.isStandaloneSession())
        setRealtimeRendering (true);
    // The play head and the meter move again.
    if (auto* registry = MainComponentManager::getInstance())
        registry->updateTimer();
}

// Outside a standalone session the display keeps ticking, as the host may move the transport.
// Standalone, it can rest once nothing plays, processes or previews; the output level is tested
// too, so that the meter can fall to zero after a stop.
bool MainComponent::needsDisplayTicks() const noexcept
{
    if (! session.isStandaloneSession())
        return true;
    return session.getTransportState() != 0 || isProcessingEnabled() || notePreviewActive || previewRequested
        || previewPlaying || session.getOutputLevel() > 0.0f;
}

} // namespace harlune
