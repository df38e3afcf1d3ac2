#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class TextComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Helvetica", 24.0f, juce::Font::plain));
        g.drawText ("Harlune", getLocalBounds(), juce::Justification::centred);
        ++paintCount;
    }

    int paintCount = 0;
};

// A component on the desktop gets a native peer, is shown and is painted by the message loop.
TEST (DesktopWindow, ComponentOnTheDesktopIsShownAndPainted)
{
    TextComponent component;
    component.setSize (320, 120);
    component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);

    EXPECT_TRUE (harlune::test::dispatchUntil ([&] { return component.paintCount > 0; }));

    EXPECT_NE (component.getPeer(), nullptr);
    EXPECT_TRUE (component.isShowing());
    EXPECT_GT (component.paintCount, 0);

    component.removeFromDesktop();
}

} // namespace
