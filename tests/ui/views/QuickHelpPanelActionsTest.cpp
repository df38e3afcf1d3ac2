/*
 * Runs two free functions of the quick help panel against small fakes and counts their effects.
 * One flips a toggle button, the other takes a panel off its host and tells the host that quick
 * help is gone.
 */
#include <gtest/gtest.h>

#include "ui/views/QuickHelpPanelActions.h"

namespace harlune
{
namespace
{

struct FakeEditor : QuickHelpPanelHost
{
    juce::Component& getQuickHelpHostComponent() override { return component; }
    void setQuickHelpShown (bool shown) override { quickHelpShown = shown; }
    void triggerQuickHelpUpdates() override { ++updates; }

    juce::Component component;
    // Starts as true, so the false seen after the removal must come from the call.
    bool quickHelpShown = true;
    int updates = 0;
};

// Component and listener in one object, which is why the removal gets the same panel for both
// arguments.
struct Panel : juce::Component, juce::ComponentListener
{
    void componentMovedOrResized (juce::Component&, bool, bool) override { ++hostMoves; }
    int hostMoves = 0;
};

TEST (QuickHelpPanelActions, FlippingTheToggleRunsItsHandlersLikeAClick)
{
    juce::ToggleButton toggle ("Quick Help");
    int clicks = 0, stateChanges = 0;
    toggle.onClick = [&] { ++clicks; };
    toggle.onStateChange = [&] { ++stateChanges; };

    updateToggleFromDocument (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    updateToggleFromDocument (toggle);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (stateChanges, 2);
}

TEST (QuickHelpPanelActions, RemovingThePanelTakesItOffTheEditor)
{
    FakeEditor editor;
    editor.component.setSize (400, 300);
    Panel panel;
    editor.component.addAndMakeVisible (panel);
    // Registered after the first setSize, so hostMoves is still 0 when the removal runs.
    editor.component.addComponentListener (&panel);

    removeChangeListenerFrom (panel, panel, editor);

    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.getParentComponent(), nullptr);
    EXPECT_FALSE (editor.quickHelpShown);
    EXPECT_EQ (editor.updates, 1);

    // A listener left registered would be told of this resize and raise hostMoves to 1.
    editor.component.setSize (500, 300);
    EXPECT_EQ (panel.hostMoves, 0) << "the panel no longer listens to the editor";
}

} // namespace
} // namespace harlune
