/*
 * Checks the layout, tooltips and painting of a small bar with two buttons. One test reads the
 * buttons through a probe struct; the other paints the bar into an image and compares its pixels
 * with the fill colour scaled for three brightness states.
 */
#include "TrackPanelTestSupport.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{

// Declared outside the unnamed namespace so that other files can name this same type; inside it,
// the struct would be a distinct local one.
struct EditControlBarProbe
{
    static juce::Button& ok (EditControlBar& b) { return b.okButton; }
    static juce::Button& clear (EditControlBar& b) { return b.clearButton; }
};

namespace
{

using Probe = EditControlBarProbe;

TEST (EditControlBar, ClearOnTheLeftOkOnTheRightWithTheirTooltips)
{
    test::PanelFixture f;
    EditControlBar bar (*f.panel);
    bar.setSize (48, 26);

    // The width adds up as 3 + 20 + 2 + 20 + 3 = 48 and the height as 3 + 20 + 3 = 26.
    EXPECT_EQ (Probe::clear (bar).getBounds(), juce::Rectangle<int> (3, 3, 20, 20));
    EXPECT_EQ (Probe::ok (bar).getBounds(), juce::Rectangle<int> (25, 3, 20, 20));
    EXPECT_EQ (Probe::ok (bar).getTooltip(), "Make changes permanent");
    EXPECT_EQ (Probe::clear (bar).getTooltip(), "Discard changes");
    EXPECT_TRUE (Probe::ok (bar).isVisible());
    EXPECT_EQ (Probe::ok (bar).getParentComponent(), &bar);
    EXPECT_TRUE (Probe::ok (bar).onClick != nullptr);
    EXPECT_TRUE (Probe::clear (bar).onClick != nullptr);
}

TEST (EditControlBar, FillAndOutlineFollowTheBrightness)
{
    test::PanelFixture f;
    EditControlBar bar (*f.panel);
    bar.setSize (48, 26);

    const auto check = [&] (float factor, const char* what) {
        const auto image = test::paintToImage (bar);
        EXPECT_EQ (image.getPixelAt (24, 13), scaled (0xFF2C2C2C, factor)) << what;   // between the buttons
        // Row 24 lies below the buttons, which end at 23, and just above the edge row 25.
        EXPECT_EQ (image.getPixelAt (24, 24), scaled (0xFF2C2C2C, factor)) << what;
        // The outline lies half outside the bar: its edge pixels are darker than the fill.
        EXPECT_LT (image.getPixelAt (24, 0).getRed(), image.getPixelAt (24, 13).getRed()) << what;
        return image;
    };

    const auto image = check (1.25f, "no brightness manager");
    {
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-edit-control-bar.png");
        // A JUCE file stream appends to an existing file, so an old image has to go first.
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (image.rescaled (192, 104, juce::Graphics::lowResamplingQuality), stream);
    }

    // The bar already exists here, so its factor must not be fixed at construction.
    BrightnessManager brightness;
    check (1.25f, "default brightness");
    brightness.setBrightness (0.6f);
    check (0.85f, "brightness 0.6");
}

} // namespace
} // namespace harlune
