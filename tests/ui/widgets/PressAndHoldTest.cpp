/*
 * Feeds hand-made mouse events to the two press-and-hold buttons and checks how a press can end:
 * an early release is a click, a completed hold asks for the menu, a right press asks for it at
 * once. No test waits for real time; the hold is completed by calling the timer callback directly.
 * Menu requests and clicks are counted in the fixture and shared by both buttons, so the expected
 * totals add up through a test.
 */
#include "ui/widgets/ControlBarButtons.h"
#include "ui/widgets/TrackPanelButtons.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Both requests raise the same counter, so a test can only tell the buttons apart by checking
// after each press.
struct Owners : ColourModeMenuOwner, VerticalZoomMenuOwner
{
    void showColourModeMenu() override { ++menus; }
    void showVerticalAutoZoomPopup() override { ++menus; }
    int menus = 0;
};

juce::MouseEvent press (juce::Component& c, juce::ModifierKeys buttons)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> centre (static_cast<float> (c.getWidth()) / 2, static_cast<float> (c.getHeight()) / 2);
    const auto now = juce::Time::getCurrentTime();
    return { source, centre, buttons, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now, 1, false };
}

// Both press-and-hold buttons, driven by hand: the hold is the button's own timer, whose
// callback is what fires after 800 ms.
struct PressAndHold : ::testing::Test
{
    Owners owners;
    LineModeButton lineMode { owners };
    VerticalZoomButton zoom { owners };
    int clicks = 0;

    void SetUp() override
    {
        for (juce::Button* b : { static_cast<juce::Button*> (&lineMode), static_cast<juce::Button*> (&zoom) })
        {
            // A juce::Button goes down only while it is visible and enabled, so without setVisible
            // no press could become a click.
            b->setBounds (0, 0, 30, 24);
            b->setVisible (true);
            b->onClick = [this] { ++clicks; };
        }
        // Only this button flips its toggle state when clicked, which is how the tests see whether
        // a press toggled it.
        lineMode.setClickingTogglesState (true);
    }

    template <typename B>
    void leftPress (B& b) { b.mouseDown (press (b, juce::ModifierKeys::leftButtonModifier)); }
    template <typename B>
    void rightPress (B& b) { b.mouseDown (press (b, juce::ModifierKeys::rightButtonModifier)); }
    template <typename B>
    void release (B& b) { b.mouseUp (press (b, {})); }
};

TEST_F (PressAndHold, AReleaseBeforeTheHoldIsAnOrdinaryClick)
{
    leftPress (lineMode);
    EXPECT_TRUE (lineMode.isTimerRunning());
    EXPECT_EQ (lineMode.getTimerInterval(), 800);
    EXPECT_TRUE (lineMode.isDown());
    release (lineMode);   // at 799 ms: the timer has not fired

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (lineMode.getToggleState());
    EXPECT_EQ (owners.menus, 0);
    EXPECT_FALSE (lineMode.isTimerRunning());

    leftPress (zoom);
    EXPECT_EQ (zoom.getTimerInterval(), 800);
    release (zoom);
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (owners.menus, 0);
}

TEST_F (PressAndHold, HoldingEightHundredMillisecondsOpensTheMenuOnce)
{
    for (auto* b : { static_cast<juce::Timer*> (&lineMode), static_cast<juce::Timer*> (&zoom) })
    {
        if (b == &lineMode) leftPress (lineMode); else leftPress (zoom);
        // Stands in for the end of the 800 ms. The callback has to stop the timer, or a longer
        // hold would ask for the menu again at every interval.
        b->timerCallback();
        EXPECT_FALSE (b->isTimerRunning());
    }
    EXPECT_EQ (owners.menus, 2);
}

TEST_F (PressAndHold, ARightPressOpensTheMenuAtOnceAndNeverToggles)
{
    rightPress (lineMode);
    EXPECT_EQ (owners.menus, 1);
    EXPECT_TRUE (lineMode.isRightPress());
    EXPECT_FALSE (lineMode.isTimerRunning());
    EXPECT_FALSE (lineMode.isDown());
    release (lineMode);

    EXPECT_FALSE (lineMode.getToggleState());
    EXPECT_EQ (clicks, 0);
    // The right-press flag lasts from the press to the release, so the next left press starts
    // without it.
    EXPECT_FALSE (lineMode.isRightPress());

    rightPress (zoom);
    release (zoom);
    EXPECT_EQ (owners.menus, 2);
    EXPECT_EQ (clicks, 0);
}

} // namespace
} // namespace harlune
