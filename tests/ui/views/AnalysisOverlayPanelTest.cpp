/*
 * Checks that a pitch track task given ProgressPanel::create as its factory makes an overlay
 * holding such a panel, with the analysis texts, for a registered editor. The editor is a stub
 * that never waits for a source.
 */
#include "analysis/PitchTrackTask.h"
#include "ui/views/ProgressPanel.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

struct SilentEditor : AnalysisEditor
{
    juce::Component& getEditorComponent() override { return component; }
    bool isWaitingForSource (const juce::String&) const override { return false; }
    void processTrackSource() override {}
    juce::Component component;
};

// The task's overlay built from ProgressPanel::create shows the analysis caption and texts.
TEST (AnalysisOverlayPanel, TheTaskBuildsAProgressPanelWithTheAnalysisTexts)
{
    PitchTrackTask task ({}, &ProgressPanel::create);
    SilentEditor editor;
    // Registration is static and keeps no tie to this scope, so it is undone below before the
    // editor is destroyed.
    PitchTrackTask::registerEditor (&editor);

    const auto* overlay = task.getOverlay (&editor);
    auto* panel = dynamic_cast<ProgressPanel*> (overlay->panel.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getCaption().getText(), "Detecting Notes...");
    EXPECT_EQ (panel->getSecondText(), "Waiting...");
    EXPECT_EQ (panel->getBounds().getWidth(), 400);
    EXPECT_FALSE (panel->getWantsKeyboardFocus());

    PitchTrackTask::unregisterEditor (&editor);
}

} // namespace
} // namespace harlune
