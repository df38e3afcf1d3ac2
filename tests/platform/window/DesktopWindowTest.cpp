#include "platform/WindowManagerState.h"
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

// The window manager's state, read from the X server: a bare server has no manager, so nothing is
// maximised, a request changes nothing, and a shown window's client area is where it was put.
TEST (DesktopWindow, WithoutAWindowManagerTheWindowIsWhereItWasPutAndNeverMaximised)
{
    TextComponent component;
    component.setBounds (120, 140, 320, 120);
    component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);

    std::optional<juce::Point<int>> shown;
    harlune::test::dispatchUntil ([&] { return (shown = harlune::WindowManagerState::shownPosition (*peer)).has_value(); });

    EXPECT_FALSE (harlune::WindowManagerState::isManaged());
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (*shown, juce::Point<int> (120, 140));
    EXPECT_FALSE (harlune::WindowManagerState::isMaximised (*peer));
    // Without a manager the request is not even sent: nothing to wait for.
    harlune::WindowManagerState::requestMaximised (*peer, true);
    EXPECT_FALSE (harlune::WindowManagerState::isMaximised (*peer));
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (120, 140, 320, 120));

    component.removeFromDesktop();
}
