/*
 * Paints a VolumeSlider into an image and checks single pixels, once for the wedge that shows the
 * value and once for the lit segments drawn over it. The Volume helper fixes size and range, so
 * the expected x positions can be worked out by hand.
 */
#include "ui/panels/VolumeSlider.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** A slider as the control bar sets it up, 120 x 14. */
struct Volume
{
    // The range 0 to 1.2 over 120 px makes 100 px per unit, and the interval 0.0 leaves the value
    // unstepped.
    explicit Volume (double value)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.2, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (120, 14);
    }

    VolumeSlider slider;
};

TEST (VolumeSlider, TheWedgeIsLightUpToTheValue)
{
    // 0.6 puts the edge at x 60; the samples at 58 and 62 keep 2 px away from it.
    Volume v (0.6);
    const auto image = test::paintToImage (v.slider);
    const auto dark = scaled (0xFF232323, brightnessFactor());

    for (const int x : { 20, 40, 58 })
    {
        const auto c = image.getPixelAt (x, 13);
        EXPECT_NEAR (c.getRed(), 0x96, 2) << x;
        EXPECT_NEAR (c.getAlpha(), 0xCC, 2) << x;
    }
    for (const int x : { 62, 90, 118 })
        EXPECT_EQ (image.getPixelAt (x, 13), dark) << x;
    // Above the slope nothing is drawn.
    EXPECT_EQ (image.getPixelAt (20, 2).getAlpha(), 0);
}

TEST (VolumeSlider, HalfTheSegmentsLightTheLeftHalf)
{
    // Both sliders stand at 0, so differing pixels can come from the segments alone. 14 of 28
    // segments cover 60 of the 120 px.
    Volume unlit (0.0), lit (0.0);
    lit.slider.litSegments = 14;
    const auto before = test::paintToImage (unlit.slider);
    const auto after = test::paintToImage (lit.slider);

    int changedLeft = 0, changedRight = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 120; ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(x < 60 ? changedLeft : changedRight);
    EXPECT_GT (changedLeft, 30);
    EXPECT_EQ (changedRight, 0);

    // The segments are green at the left, towards yellow in the middle.
    const auto first = after.getPixelAt (10, 13), last = after.getPixelAt (56, 13);
    EXPECT_GT (first.getGreen(), first.getRed());
    EXPECT_GT (last.getRed(), first.getRed());

    // All 28 reach the right end.
    lit.slider.litSegments = 28;
    const auto full = test::paintToImage (lit.slider);
    EXPECT_NE (full.getPixelAt (116, 12), before.getPixelAt (116, 12));
}

} // namespace
} // namespace harlune
