/*
 * Tests the overlay that shows analysis progress over an editor. The factory is tried with an
 * editor that is a component and one that is not. The overlay is then taken through showing,
 * resizing, updating and hiding, and the editor's list of children tells what is on screen at each
 * step.
 */
#include "ui/views/AnalysisProgressOverlay.h"

#include "analysis/AnalysisEditor.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Being both a component and an analysis editor, it can serve as the overlay's parent although the
// factory sees only the editor interface.
struct ComponentEditor : juce::Component, AnalysisEditor
{
    ComponentEditor() { setSize (800, 600); }
    bool isWaitingForSource (const juce::String&) const override { return false; }
    void processTrackSource() override {}
};

struct PlainEditor : AnalysisEditor
{
    bool isWaitingForSource (const juce::String&) const override { return false; }
    void processTrackSource() override {}
};

// The task's display factory builds the overlay over an editor component: a ProgressPanel with
// the analysis caption and texts that takes no keyboard focus; an editor that is no component
// gets none.
TEST (AnalysisProgressOverlay, TheFactoryBuildsAProgressPanelWithTheAnalysisTexts)
{
    ComponentEditor editor;
    auto display = AnalysisProgressOverlay::create (editor);
    auto* overlay = dynamic_cast<AnalysisProgressOverlay*> (display.get());
    ASSERT_NE (overlay, nullptr);

    auto& panel = overlay->getPanel();
    EXPECT_EQ (panel.getCaption().getText(), "Detecting Notes...");
    EXPECT_EQ (panel.getSecondText(), "Waiting...");
    EXPECT_EQ (panel.getBounds().getWidth(), 400);
    EXPECT_FALSE (panel.getWantsKeyboardFocus());

    PlainEditor plain;
    EXPECT_EQ (AnalysisProgressOverlay::create (plain), nullptr);
}

TEST (AnalysisProgressOverlay, ShownItCentresThePanelAboveABlockerOverTheWholeEditor)
{
    ComponentEditor editor;
    // Declared after the editor, so it is destroyed while the editor still exists. Building it
    // adds no children yet.
    AnalysisProgressOverlay overlay (editor);
    EXPECT_EQ (editor.getNumChildComponents(), 0);

    overlay.showProgress (-1.0);
    EXPECT_EQ (editor.getNumChildComponents(), 2);
    // Children are ordered from back to front, so index 0 puts the blocker behind the panel.
    EXPECT_EQ (editor.getIndexOfChildComponent (&overlay.getBlocker()), 0);
    EXPECT_EQ (editor.getIndexOfChildComponent (&overlay.getPanel()), 1);
    EXPECT_EQ (overlay.getBlocker().getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (overlay.getPanel().getBounds().getCentre(), juce::Point<int> (400, 300));
    // The value comes back as given, not clamped to the range 0 to 1.
    EXPECT_EQ (overlay.getProgress(), -1.0);

    editor.setSize (500, 300);
    overlay.showProgress (0.25);
    // A second call updates the two components already there and adds no new pair.
    EXPECT_EQ (editor.getNumChildComponents(), 2);
    EXPECT_EQ (overlay.getBlocker().getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (overlay.getPanel().getBounds().getCentre(), juce::Point<int> (250, 150));
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.25);

    overlay.hideProgress();
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    overlay.hideProgress();   // hiding what is not shown is harmless
    EXPECT_EQ (editor.getNumChildComponents(), 0);
}

} // namespace
} // namespace harlune
