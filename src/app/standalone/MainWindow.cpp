#include "app/standalone/MainWindow.h"

#include "app/standalone/WindowPlacement.h"
#include "foundation/ThreadRoles.h"
#include "platform/WindowManagerState.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

MainWindow::MainWindow (WindowLookAndFeel& windowLookAndFeel, juce::PropertiesFile& settingsFile,
                        std::function<void()> quit)
    // 1. The title carries the edited mark here (FileTabsPanel::windowTitle).
    : juce::DocumentWindow (FileTabsPanel::windowTitle (false),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      lookAndFeel (windowLookAndFeel),
      settings (settingsFile),
      // 2. The audio device, opened at once.
      processor (settingsFile),
      quitApplication (std::move (quit))
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto deviceError = processor.initialiseAudioDevice();
    if (deviceError.isNotEmpty())
        juce::Logger::writeToLog ("Audio device: " + deviceError);

    // 3. The command manager is a member; start-up is not complete yet.
    // 4. The window's look; the desktop's own title bar.
    setLookAndFeel (&lookAndFeel);
    setUsingNativeTitleBar (true);

    // 5. The native background follows the brightness.
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->insert (this);

    // 6. Size limits; the window itself takes no keyboard focus.
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    setWantsKeyboardFocus (false);

    // 7. The tabs, with the first, empty document; the menu bar over the selected editor.
    panel = new FileTabsPanel (processor, commandManager, settings);
    panel->onQuitRequested = [this] { closeButtonPressed(); };
    setMenuBar (&panel->getApplicationMenu());

    // 8. The tabs are the content, and the window fits them: 1000 x 600 of content at first.
    setContentOwned (panel, true);
    setResizable (true, false);

    // 9. Where the last run left it; 10. shown.
    placeWindow();
    setVisible (true);
    startUpComplete = true;
}

MainWindow::~MainWindow()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->erase (this);
    // The editors go while the device and the command manager they use still exist: each leaves
    // the mixer before it is deleted, and leaves the command manager in its destructor.
    setMenuBar (nullptr);
    clearContentComponent();
    panel = nullptr;
    setLookAndFeel (nullptr);
}

void MainWindow::placeWindow()
{
    const bool managed = WindowManagerState::isManaged();
    const auto stored = WindowPlacement::read (settings);
    if (! stored.has_value())
    {
        centreWithSize (getWidth(), getHeight());
        if (managed)
            pendPlacement ({ getBounds(), false });
        return;
    }

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::RectangleList<int> userAreas;
    for (const auto& display : displays.displays)
        userAreas.add (display.userArea);
    juce::Rectangle<int> mainArea;
    if (const auto* main = displays.getPrimaryDisplay())
        mainArea = main->userArea;
    const auto bounds = WindowPlacement::restore (stored->bounds, userAreas, mainArea);

    // A window manager maximises the window once it manages it (confirmPlacement); the bounds
    // are where it returns to when it is no longer maximised.
    if (managed)
    {
        setBoundsConstrained (bounds);
        pendPlacement ({ getBounds(), stored->fullScreen });
        return;
    }

    if (stored->fullScreen)
    {
        // The bounds it returns to when it leaves full-screen mode.
        setBoundsConstrained (bounds);
        setFullScreen (true);
    }
    else
    {
        setFullScreen (false);
        setBoundsConstrained (bounds);
    }
}

void MainWindow::pendPlacement (PendingPlacement placement)
{
    pendingPlacement = placement;
    placementRetry.triesLeft = 200;
    placementRetry.startTimer (50);
}

void MainWindow::PlacementRetry::timerCallback()
{
    window.confirmPlacement();
    if (! window.pendingPlacement.has_value() || --triesLeft <= 0)
        stopTimer();
}

void MainWindow::confirmPlacement()
{
    // Until the framework has learnt the size of the manager's frame, it asks for the client
    // area's place as the frame's: the manager then shows the client area one title bar lower.
    // Once the window shows (and the frame is known), the client area is put where it was asked
    // for; the framework's own idea of the bounds may still be the asked-for ones, so it is
    // moved off them and back to send the request again.
    auto* peer = getPeer();
    if (! pendingPlacement.has_value() || peer == nullptr)
        return;
    const auto shown = WindowManagerState::shownPosition (*peer);
    const auto frame = peer->getFrameSizeIfPresent();
    if (! shown.has_value() || ! frame)
        return;
    const auto pending = *pendingPlacement;
    pendingPlacement.reset();

    if (*shown != pending.bounds.getPosition())
    {
        if (getBounds() == pending.bounds)
            setBounds (pending.bounds.translated (0, 1));
        setBounds (pending.bounds);
    }
    if (pending.maximised)
        WindowManagerState::requestMaximised (*peer, true);
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    confirmPlacement();
    saveWindowState();
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();
    confirmPlacement();
    saveWindowState();
}

bool MainWindow::isMaximised() const
{
    if (auto* peer = getPeer(); peer != nullptr && WindowManagerState::isManaged())
        return WindowManagerState::isMaximised (*peer);
    return isFullScreen();
}

void MainWindow::saveWindowState()
{
    // The layouts and moves of start-up are never saved, nor the place before the window
    // manager has framed the window.
    if (! startUpComplete || pendingPlacement.has_value())
        return;
    WindowPlacement::write (settings, getBounds(), isMaximised());
}

void MainWindow::closeButtonPressed()
{
    // From the left; a Cancel keeps this tab and every one to its right.
    while (panel != nullptr && panel->getNumTabs() > 0)
        if (panel->closeTabAsking (*panel->getEditor (0), false) == FileTabsPanel::CloseResult::cancelled)
            return;
    // The last state, in case the window manager's last change came without a move or resize.
    saveWindowState();
    if (quitApplication != nullptr)
        quitApplication();
}

} // namespace harlune
