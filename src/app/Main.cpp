// The standalone program's entry. Until the application object of the program lands this shows
// a plain main window.

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/FontMapping.h"

namespace
{

class PlaceholderContent : public juce::Component
{
public:
    PlaceholderContent() { setSize (900, 560); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF2A2A2E));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Helvetica", 26.0f, juce::Font::plain));
        g.drawText ("Harlune", getLocalBounds().removeFromTop (getHeight() / 2).withTrimmedTop (40),
                    juce::Justification::centredBottom);
        g.setColour (juce::Colour (0xFFB0B0B8));
        g.setFont (juce::Font ("Helvetica", 15.0f, juce::Font::plain));
        g.drawText ("Vocal pitch editing and harmony", getLocalBounds().removeFromBottom (getHeight() / 2).withTrimmedTop (12),
                    juce::Justification::centredTop);
    }
};

class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow()
        : DocumentWindow ("Harlune", juce::Colour (0xFF2A2A2E), DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (new PlaceholderContent(), true);
        setResizable (true, true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class HarluneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        lookAndFeel = std::make_unique<harlune::ScopedDefaultLookAndFeel>();
        mainWindow = std::make_unique<MainWindow>();
    }

    void shutdown() override
    {
        mainWindow.reset();
        lookAndFeel.reset();
    }

private:
    std::unique_ptr<harlune::ScopedDefaultLookAndFeel> lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace

START_JUCE_APPLICATION (HarluneApplication)
