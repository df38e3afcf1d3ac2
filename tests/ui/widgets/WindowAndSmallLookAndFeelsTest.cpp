/*
 * Calls the drawing methods of the window, menu bar, progress bar, resizer and lasso looks
 * directly on blank images and compares pixels. No BrightnessManager is created here, so
 * brightness-dependent colours are expected at the factor 1.25. State such as hover, an open menu
 * or progress is passed as an argument, so no window has to be on screen. Text is detected by
 * counting light pixels, because its exact shape depends on the font.
 */
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/SmallLookAndFeels.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// The image starts fully transparent, so a pixel with alpha 0 was left untouched by the drawing
// call.
template <typename Draw>
juce::Image draw (int w, int h, Draw&& d)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    d (g);
    return image;
}

// The alpha limit is just above the 0xBF of the menu highlight, so a highlight on an otherwise
// clear image does not count as text.
bool isLight (juce::Colour c) { return c.getRed() > 0xC0 && c.getAlpha() > 0xC0; }

TEST (WindowLookAndFeel, WindowBackgroundFadesDownAndFollowsTheBrightness)
{
    WindowLookAndFeel laf;
    juce::DocumentWindow window ("w", juce::Colours::black, 0);
    const auto image = draw (50, 200, [&] (juce::Graphics& g) { laf.fillResizableWindowBackground (g, 50, 200, {}, window); });
    EXPECT_EQ (image.getPixelAt (10, 0), scaled (0xFF373737, 1.25f));
    // The last row is sampled slightly before the end of the gradient, so one step of difference
    // is allowed.
    EXPECT_NEAR (image.getPixelAt (10, 199).getRed(), scaled (0xFF282828, 1.25f).getRed(), 1);

    const auto frame = draw (50, 40, [&] (juce::Graphics& g) { laf.drawResizableFrame (g, 50, 40, {}); });
    EXPECT_EQ (frame.getPixelAt (0, 20), scaled (0xFF222222, 1.25f));
    // The frame covers only the border and must leave the content area clear.
    EXPECT_EQ (frame.getPixelAt (25, 20).getAlpha(), 0);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xBFF0F0F0));
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 13.0f);
}

TEST (WindowLookAndFeel, DrawsTheInWindowMenuBar)
{
    WindowLookAndFeel laf;
    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&laf);

    const auto background = draw (200, 20, [&] (juce::Graphics& g) { laf.drawMenuBarBackground (g, 200, 20, false, bar); });
    EXPECT_EQ (background.getPixelAt (100, 10), scaled (0xFF373737, 1.25f));

    // Differs from the idle drawing below only in the flag for an open menu, so the highlight
    // comes from that flag and not from hovering.
    const auto open = draw (60, 20, [&] (juce::Graphics& g) { laf.drawMenuBarItem (g, 60, 20, 0, "File", false, true, true, bar); });
    EXPECT_EQ (open.getPixelAt (1, 1).getAlpha(), 0xBF);
    // ARGB images store colours multiplied by their alpha, so a translucent colour read back can
    // be off by a little.
    EXPECT_NEAR (open.getPixelAt (1, 1).getRed(), 0xF0, 3);
    const auto idle = draw (60, 20, [&] (juce::Graphics& g) { laf.drawMenuBarItem (g, 60, 20, 0, "File", false, false, true, bar); });
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (test::countPixels (idle, isLight), 5);
    bar.setLookAndFeel (nullptr);
}

TEST (WindowLookAndFeel, CornerResizerDrawsItsTwoToneLines)
{
    WindowLookAndFeel laf;
    // 60 pixels: lines 4.5 wide, so that some pixels are wholly inside each.
    const auto image = draw (60, 60, [&] (juce::Graphics& g) { laf.drawCornerResizer (g, 60, 60, false, false); });
    EXPECT_GT (test::countPixelsNear (image, juce::Colour (0xFF373737), 3), 0);
    EXPECT_GT (test::countPixelsNear (image, juce::Colour (0xFF191919), 3), 0);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);   // top-left stays clear
}

TEST (ProgressBarLookAndFeel, UnknownProgressShowsTheOwnersTextAndNoFill)
{
    juce::Component parent;
    // The bar keeps a reference to this variable, so it has to outlive the bar.
    double progress = -1.0;
    juce::ProgressBar bar (progress);
    bar.setSize (200, 20);

    // Value and text go straight to the look; the bar's own progress stays at -1 throughout.
    const auto paint = [&] (ProgressBarLookAndFeel& laf, double value, const juce::String& text)
    {
        return draw (200, 20, [&] (juce::Graphics& g) { laf.drawProgressBar (g, bar, 200, 20, value, text); });
    };

    ProgressBarLookAndFeel waiting ("Waiting..."), exporting;
    const auto empty = scaled (0xFF232323, 1.25f);

    const auto detecting = paint (waiting, -1.0, "40%");
    EXPECT_EQ (detecting.getPixelAt (10, 10), empty);
    EXPECT_EQ (detecting.getPixelAt (190, 10), empty);
    EXPECT_GT (test::countPixels (detecting, isLight), 20);

    // The same "40%" is passed but nothing light appears: while progress is unknown the look draws
    // its own text, and this one was given none.
    const auto exportWaiting = paint (exporting, -1.0, "40%");
    EXPECT_EQ (test::countPixels (exportWaiting, isLight), 0);

    const auto half = paint (exporting, 0.5, {});
    // Half of 200 fills up to x = 100, so 50 is filled and 150 still empty.
    EXPECT_NE (half.getPixelAt (50, 10), empty);
    EXPECT_EQ (half.getPixelAt (150, 10), empty);

    const auto over = paint (exporting, 1.5, {});
    // A value above 1 is drawn as a full bar.
    EXPECT_EQ (over.getPixelAt (195, 10), over.getPixelAt (100, 10));
}

TEST (ResizerLookAndFeel, ShowsItsLineOnlyWhileHoveredOrDragged)
{
    ResizerLookAndFeel laf;
    const auto bar = [&] (bool over, bool dragging)
    {
        return draw (100, 6, [&] (juce::Graphics& g) { laf.drawStretchableLayoutResizerBar (g, 100, 6, false, over, dragging); });
    };
    const auto plain = scaled (0xFF232323, 1.25f);
    // 100 x 6 = 600, so with tolerance 0 every pixel has the plain colour.
    EXPECT_EQ (test::countPixelsNear (bar (false, false), plain, 0), 600);
    // Either flag alone is enough, so the line stays visible during a drag that has left the bar.
    for (auto [over, dragging] : { std::pair { true, false }, std::pair { false, true } })
    {
        const auto image = bar (over, dragging);
        EXPECT_EQ (image.getPixelAt (50, 3), scaled (0xFF646464, 1.25f));
        EXPECT_EQ (image.getPixelAt (50, 0), plain);
    }
}

TEST (LassoLookAndFeel, RoundedCornersAndALightOutline)
{
    LassoLookAndFeel laf;
    juce::LassoComponent<int> lasso;
    lasso.setSize (60, 40);
    lasso.setColour (juce::LassoComponent<int>::lassoFillColourId, juce::Colour (0x33323232));
    lasso.setColour (juce::LassoComponent<int>::lassoOutlineColourId, juce::Colour (0xFFE6E6E6));
    EXPECT_FLOAT_EQ (LassoLookAndFeel::cornerRadius, 4.0f);
    EXPECT_FLOAT_EQ (LassoLookAndFeel::outlineWidth, 1.5f);

    const auto image = draw (60, 40, [&] (juce::Graphics& g) { laf.drawLasso (g, lasso); });
    // The limit lies between the fill's alpha of 0x33 and the opaque outline, so a square outlined
    // corner would fail.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x60);         // the corner is rounded off
    EXPECT_GT (image.getPixelAt (0, 20).getAlpha(), 0xA0);        // the edge carries the outline
    EXPECT_GT (image.getPixelAt (0, 20).getRed(), 0xC0);
    // Exact despite the stored multiplication by alpha: 50 x 51 / 255 is exactly 10, which
    // converts back to 50 (0x32).
    EXPECT_EQ (image.getPixelAt (30, 20), juce::Colour (0x33323232));
}

} // namespace
} // namespace harlune
