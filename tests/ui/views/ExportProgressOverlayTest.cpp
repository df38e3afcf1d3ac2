/*
 * Checks the export overlay over a plain 800 x 500 component: showing puts its panel into the
 * editor and makes it modal, closing takes it out again.
 */
#include "ui/views/ExportProgressOverlay.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ExportProgressOverlay, ShowsTheExportPanelModalAndCentredAndCloses)
{
    juce::Component editor;
    editor.setSize (800, 500);
    double progress = 0.25;
    {
        ExportProgressOverlay overlay (editor, progress);
        EXPECT_EQ (overlay.getPanel().getCaption().getText(), "Export...");
        EXPECT_TRUE (overlay.getPanel().getSecondText().isEmpty());
        EXPECT_FALSE (overlay.isShowingModal());
        overlay.show();
        EXPECT_TRUE (overlay.isShowingModal());
        EXPECT_EQ (overlay.getPanel().getParentComponent(), &editor);
        // Centred: (800 - 400) / 2 = 200 across and (500 - 100) / 2 = 200 down.
        EXPECT_EQ (overlay.getPanel().getBounds(), juce::Rectangle<int> (200, 200, 400, 100));
        overlay.close();
        EXPECT_FALSE (overlay.isShowingModal());
        EXPECT_EQ (overlay.getPanel().getParentComponent(), nullptr);
        // Shown once more so that the destructor runs while the panel is still modal.
        overlay.show();
    }
    EXPECT_EQ (editor.getNumChildComponents(), 0);   // gone with its owner, modal or not
}

} // namespace
} // namespace harlune
