// The main of the window tests. Under an X server without a window manager only a
// JUCEApplication survives (the framework installs its X error handler there), so the test cases
// run from inside initialise() and the application quits with their result.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FontMapping.h"

namespace
{

class WindowTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Harlune window tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        lookAndFeel = std::make_unique<harlune::ScopedDefaultLookAndFeel>();

        auto arguments = juce::StringArray::fromTokens (getCommandLineParameters(), true);
        arguments.insert (0, "tests_window");
        std::vector<std::string> storage;
        for (auto& argument : arguments)
            storage.push_back (argument.unquoted().toStdString());
        std::vector<char*> argv;
        for (auto& argument : storage)
            argv.push_back (argument.data());
        auto argc = static_cast<int> (argv.size());
        argv.push_back (nullptr);   // argv[argc]: GoogleTest moves it down when it takes a flag out

        ::testing::InitGoogleTest (&argc, argv.data());
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override { lookAndFeel.reset(); }

private:
    std::unique_ptr<harlune::ScopedDefaultLookAndFeel> lookAndFeel;
};

} // namespace

START_JUCE_APPLICATION (WindowTestApplication)
