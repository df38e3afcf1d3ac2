#pragma once

#include "app/shared/SharedObjects.h"
#include "app/standalone/MainWindow.h"
#include "platform/FontMapping.h"
#include "platform/SingleInstance.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

/** The standalone program: it holds the program's use of the process-wide objects from its
    construction to its destruction, keeps one running program per user (a later start hands its
    command line over and ends), builds the main window and opens the file a start names.

    The framework's own single-instance check does nothing on this platform, so the program says
    several instances are allowed and SingleInstance keeps it to one, before the window exists.

    Message thread only. */
class CorvaneApplication final : public juce::JUCEApplication
{
public:
    CorvaneApplication() = default;
    ~CorvaneApplication() override;

    const juce::String getApplicationName() override { return "Harlune"; }
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    /** A later start's command line (relative paths already made absolute against its folder). */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** The desktop's quit request and the Quit command: the window's close-and-quit sequence. */
    void systemRequestedQuit() override;

    /** Opens the file the start's command line names, when it is one the program opens. */
    void openCommandLineFile (const InstanceMessage& start);

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The application's quit, also when modal loops ran inside the message that asks for it. */
    static void quitAfterModalLoops();

private:
    // In this order: the shared objects go last, after the window and its look.
    ScopedSharedObjects sharedObjects;
    ScopedDefaultLookAndFeel fonts;
    WindowLookAndFeel lookAndFeel;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace harlune
