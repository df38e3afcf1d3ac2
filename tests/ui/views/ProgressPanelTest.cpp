/*
 * Binds progress panels to a local double and checks their size, the layout of caption and bar,
 * the bar's visibility, the painted colours and what happens on destruction. The double is
 * declared before the panel, so it outlives the panel bound to it. State is read straight after
 * the call that should change it, without delivering messages in between.
 */
#include "ui/views/ProgressPanel.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/SmallLookAndFeels.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ProgressPanel, BuildsA400By100PanelWithCaptionAndBoundBar)
{
    double progress = 0.5;
    ProgressPanel panel (progress, "Detecting Notes...", "Waiting...");

    EXPECT_EQ (panel.getWidth(), 400);
    EXPECT_EQ (panel.getHeight(), 100);
    EXPECT_EQ (panel.getCaption().getText(), "Detecting Notes...");
    EXPECT_EQ (panel.getSecondText(), "Waiting...");
    // Caption and bar keep 30 pixels free at both sides: 400 - 2 * 30 = 340.
    EXPECT_EQ (panel.getCaption().getBounds(), juce::Rectangle<int> (30, 20, 340, 20));
    EXPECT_EQ (panel.getBar().getBounds(), juce::Rectangle<int> (30, 54, 340, 20));
    EXPECT_TRUE (panel.getCaption().isVisible());
    EXPECT_EQ (panel.getCaption().getFont().getTypefaceName(), "Helvetica");
}

TEST (ProgressPanel, TheBarAndItsAnimationTimerRunOnlyWhileThePanelIsShownInAParent)
{
    double progress = -1.0;
    ProgressPanel panel (progress, "Export...", {});
    juce::Component editor;

    // Kept for later by its owner: the bar's animation timer must not run.
    EXPECT_FALSE (panel.getBar().isVisible());
    // addChildComponent gives the panel a parent but leaves it hidden, so a parent alone must not
    // show the bar.
    editor.addChildComponent (panel);
    EXPECT_FALSE (panel.getBar().isVisible());
    panel.setVisible (true);
    EXPECT_TRUE (panel.getBar().isVisible());
    panel.setVisible (false);
    EXPECT_FALSE (panel.getBar().isVisible());
    panel.setVisible (true);
    // The panel's own visible flag is still true here; losing the parent has to hide the bar by
    // itself.
    editor.removeChildComponent (&panel);
    EXPECT_FALSE (panel.getBar().isVisible());
}

TEST (ProgressPanel, LaysCaptionAndBarOutAcrossTheWidth)
{
    double progress = 0.0;
    ProgressPanel panel (progress, "Export...", {});
    // The position is set before the size, so the resize must keep (7, 9). The children widen to
    // 500 - 60 = 440 and keep their y.
    panel.setTopLeftPosition (7, 9);
    panel.setSize (500, 100);

    EXPECT_EQ (panel.getPosition(), juce::Point<int> (7, 9));
    EXPECT_EQ (panel.getCaption().getBounds(), juce::Rectangle<int> (30, 20, 440, 20));
    EXPECT_EQ (panel.getBar().getBounds(), juce::Rectangle<int> (30, 54, 440, 20));
}

TEST (ProgressPanel, PaintsADarkBodyWithAnOutlineScaledByTheBrightness)
{
    double progress = -1.0;
    ProgressPanel panel (progress, {}, {});

    for (const float brightness : { -1.0f, 0.5f, 1.5f })   // -1: no brightness manager
    {
        // Lives for one pass, so the painting below runs while this brightness applies and the
        // next pass starts without it.
        std::unique_ptr<BrightnessManager> manager;
        if (brightness > 0.0f)
        {
            manager = std::make_unique<BrightnessManager>();
            manager->setBrightness (brightness);
        }
        // 0.5 gives 0.75 and 1.5 gives 1.75; without a manager the factor is 1.25, as for a
        // brightness of 1.
        const float m = brightness > 0.0f ? brightness + 0.25f : 1.25f;
        const auto image = test::paintToImage (panel);

        // One pixel inside the body, then two on the outline: the left edge and the last pixel of
        // the 400 by 100 panel.
        EXPECT_EQ (image.getPixelAt (10, 50).getARGB(), juce::Colour (0xff2e2e2e).withMultipliedBrightness (m).getARGB()) << m;
        EXPECT_EQ (image.getPixelAt (0, 50).getARGB(), juce::Colour (0xff232323).withMultipliedBrightness (m).getARGB()) << m;
        EXPECT_EQ (image.getPixelAt (399, 99).getARGB(), juce::Colour (0xff232323).withMultipliedBrightness (m).getARGB()) << m;
    }
}

TEST (ProgressPanel, TheBarShowsTheSecondTextWhileIndeterminate)
{
    double progress = -1.0;
    ProgressPanel panel (progress, "Detecting Notes...", "Waiting...");
    // The reference cast throws when the bar uses another look and feel, which fails the test.
    auto& lookAndFeel = dynamic_cast<ProgressBarLookAndFeel&> (panel.getBar().getLookAndFeel());
    EXPECT_EQ (lookAndFeel.indeterminateText, "Waiting...");
}

TEST (ProgressPanel, LeavesItsParentWhenDestroyed)
{
    double progress = 0.0;
    juce::Component parent;
    auto panel = std::make_unique<ProgressPanel> (progress, "Export...", juce::String());
    parent.addAndMakeVisible (*panel);
    ASSERT_EQ (parent.getNumChildComponents(), 1);
    panel.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

} // namespace
} // namespace harlune
