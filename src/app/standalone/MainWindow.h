#pragma once

#include "app/standalone/FileTabsPanel.h"
#include "ui/editor/StandaloneAudio.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace harlune
{

/** The program's one window: the file tabs under an in-window menu bar, the audio device and the
    command manager that every editor of the window shares. It comes up where the last run left
    it (WindowPlacement) and writes its placement whenever the user moves or resizes it: the client
    area (what the framework's bounds are on this desktop, without the window manager's frame)
    and, as "Fullscreen", whether the window manager keeps it maximised. Closing
    it closes the tabs from the left, each asking about unsaved changes; a Cancel stops there and
    the program keeps running, otherwise the application quits.

    Message thread only. */
class MainWindow final : public juce::DocumentWindow
{
public:
    /** quitApplication: what closing the last tab leads to (the application's quit). */
    MainWindow (WindowLookAndFeel& lookAndFeel, juce::PropertiesFile& settings, std::function<void()> quitApplication);
    ~MainWindow() override;

    void resized() override;
    void moved() override;
    /** The close-and-quit sequence (also the application's quit request). */
    void closeButtonPressed() override;

    /** Writes the placement keys, once start-up is complete. */
    void saveWindowState();

    FileTabsPanel& getPanel() noexcept { return *panel; }
    StandaloneAudio& getProcessor() noexcept { return processor; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    static constexpr int minimumWidth = 900, minimumHeight = 400, maximumSize = 20000;

    /** Maximised by the window manager (or, without one, in the framework's full-screen mode). */
    bool isMaximised() const;

private:
    void placeWindow();
    void confirmPlacement();

    /** What placeWindow asked for under a window manager, until the manager has framed the
        window: its first placement is asked before the frame exists, so the manager puts the
        frame where the client area should be. */
    struct PendingPlacement
    {
        juce::Rectangle<int> bounds;
        bool maximised = false;
    };
    std::optional<PendingPlacement> pendingPlacement;
    void pendPlacement (PendingPlacement placement);

    /** The manager may tell the frame's size after its last move or resize of the window (a
        loaded machine shows it), and then no move or resize would confirm the placement: it is
        also tried every 50 ms while it is pending, for at most ten seconds. */
    struct PlacementRetry final : juce::Timer
    {
        explicit PlacementRetry (MainWindow& w) : window (w) {}
        void timerCallback() override;
        MainWindow& window;
        int triesLeft = 0;
    };
    PlacementRetry placementRetry { *this };

    WindowLookAndFeel& lookAndFeel;
    juce::PropertiesFile& settings;
    StandaloneAudio processor;
    FileTabsPanel* panel = nullptr;   // owned as the content
    juce::ApplicationCommandManager commandManager;
    bool startUpComplete = false;
    std::function<void()> quitApplication;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

} // namespace harlune
