#include "app/standalone/CorvaneApplication.h"

#include "app/standalone/CommandLineFile.h"
#include "foundation/GlobalPropertiesFile.h"
#include "ui/widgets/BrightnessManager.h"

#include <ProgramVersion.h>

namespace harlune
{

CorvaneApplication::~CorvaneApplication()
{
    mainWindow.reset();
    singleInstance.reset();
}

void CorvaneApplication::quitAfterModalLoops()
{
    // The framework's Linux run loop looks for the quit only after a dispatch that it counts as
    // having done something; once modal loops (the save prompts) have run inside the current
    // message it can count it as nothing and sleep until the next X event, with the quit
    // already received. Receiving the quit in a loop of our own here makes the current dispatch
    // count, so the run loop ends as soon as this message returns.
    quit();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

const juce::String CorvaneApplication::getApplicationVersion()
{
    return programVersion;
}

void CorvaneApplication::initialise (const juce::String& commandLine)
{
    const InstanceMessage start { juce::File::getCurrentWorkingDirectory().getFullPathName(), commandLine };

    // One program per user: a running one takes this start's file, and this start ends.
    singleInstance = std::make_unique<SingleInstance> (SingleInstance::defaultFolder());
    const auto result = singleInstance->start (start, [this] (const juce::String& line) { anotherInstanceStarted (line); });
    if (result == SingleInstance::StartResult::handedOver)
    {
        singleInstance.reset();
        setApplicationReturnValue (0);
        quit();
        return;
    }
    if (result != SingleInstance::StartResult::listening)
        juce::Logger::writeToLog ("Harlune runs alone: a running instance could not be reached or refused this start.");

    auto& settings = GlobalPropertiesFile::getOrCreateInstance().getProperties();
    mainWindow = std::make_unique<MainWindow> (lookAndFeel, settings, [] { quitAfterModalLoops(); });
    if (auto* brightness = BrightnessManager::getInstance())
        brightness->refresh();
    openCommandLineFile (start);
}

void CorvaneApplication::shutdown()
{
    // No later start is taken while the window goes.
    singleInstance.reset();
    mainWindow.reset();
}

void CorvaneApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // The sender's folder has already been applied to a relative path.
    openCommandLineFile ({ "/", commandLine });
}

void CorvaneApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        quit();
}

void CorvaneApplication::openCommandLineFile (const InstanceMessage& start)
{
    if (mainWindow == nullptr)
        return;
    const auto path = commandLineFilePath (start);
    if (path.isNotEmpty())
        mainWindow->getPanel().openFileIfSupported (path);
}

} // namespace harlune
