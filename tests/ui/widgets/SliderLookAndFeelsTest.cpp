/*
 * Checks the slider looks by drawing sliders into off-screen images and reading single pixels, and
 * by asking for thumb areas, layouts and text boxes directly. Nothing hands a BrightnessManager to
 * a look: creating one in a test is enough to change the scaled colours, and without one the
 * factor is 1.25. The order of drawing and creating the manager therefore matters. Sample points
 * are chosen from the slider position so that each falls on one known part.
 */
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/SliderLookAndFeels.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// The drawing area is the whole slider with its origin at 0, so pos, minPos and maxPos are also
// pixel positions in the returned image.
juce::Image drawSlider (juce::LookAndFeel_V4& laf, juce::Slider& slider, float pos, float minPos = 0, float maxPos = 0)
{
    // As its owner does: the slider takes its colours from the look it is given.
    slider.setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    {
        // The inner scope ends the Graphics before the image is returned.
        juce::Graphics g (image);
        laf.drawLinearSlider (g, 0, 0, slider.getWidth(), slider.getHeight(), pos, minPos, maxPos, slider.getSliderStyle(), slider);
    }
    // A look must not be destroyed while a component still uses it. One test below declares its
    // second look after the slider, so that look is destroyed first and has to be detached here.
    slider.setLookAndFeel (nullptr);
    return image;
}

TEST (ZoomSliderLookAndFeel, ThumbIsSixTenthsOfTheRadiusAcrossTheTrackAndTheRadiusAlongIt)
{
    ZoomSliderLookAndFeel laf;
    // R is half the slider's thickness in whole pixels, at most 12. The thumb measures 0.6 R in
    // the direction of travel and R across it: a vertical slider 30 wide has half 15, capped to
    // 12, which gives a thumb 12 wide and 7.2 high.
    struct Case { juce::Slider::SliderStyle style; int w, h; float thumbW, thumbH; };
    for (auto c : { Case { juce::Slider::LinearHorizontal, 200, 20, 6.0f, 10.0f },     // R = min(12, 10)
                    Case { juce::Slider::LinearHorizontal, 200, 40, 7.2f, 12.0f },     // R = 12
                    Case { juce::Slider::LinearHorizontal, 200, 15, 4.2f, 7.0f },      // R = 7 (half of 15, truncated)
                    Case { juce::Slider::LinearVertical, 20, 200, 10.0f, 6.0f },
                    Case { juce::Slider::LinearVertical, 30, 200, 12.0f, 7.2f } })
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.w, c.h);
        const auto thumb = laf.thumbArea (slider, { 50, 50 });
        EXPECT_FLOAT_EQ (thumb.getWidth(), c.thumbW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (thumb.getHeight(), c.thumbH) << c.w << "x" << c.h;
        EXPECT_EQ (thumb.getCentre(), juce::Point<float> (50, 50));
    }
}

TEST (ZoomSliderLookAndFeel, PanelFollowsTheBrightnessAndTheThumbKeepsItsColour)
{
    ZoomSliderLookAndFeel laf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 20);

    // Without a manager m = 1.25; with brightness 0.75 the colours are drawn as written.
    EXPECT_EQ (drawSlider (laf, slider, 100).getPixelAt (150, 2), scaled (0xFF282828, 1.25f));
    // Created only after the first drawing, which needs the factor that applies when no manager
    // exists.
    BrightnessManager manager;
    manager.setBrightness (0.75f);
    const auto image = drawSlider (laf, slider, 100);
    // With R = 10 the thumb spans x 97 to 103 around position 100, so x = 150 is clear of it: row
    // 2 shows the panel and row 10 the track.
    EXPECT_EQ (image.getPixelAt (150, 2), juce::Colour (0xFF282828));
    EXPECT_EQ (image.getPixelAt (100, 10), juce::Colour (0xFFBEBEBE));   // thumb centre
    EXPECT_EQ (image.getPixelAt (150, 10), juce::Colour (0xFF1E1E1E));   // background track
}

TEST (ZoomSliderLookAndFeel, VerticalThumbIsWideAndFlatAndTheAmplitudeThumbIsRound)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setSize (20, 200);

    ZoomSliderLookAndFeel zoom;
    const auto flat = drawSlider (zoom, slider, 100);
    const auto thumbColour = juce::Colour (0xFFBEBEBE);
    // R = 10: 10 wide, 6 high around (10, 100).
    EXPECT_EQ (flat.getPixelAt (7, 100), thumbColour);
    // The thumb covers y 97 to 103, so row 98 lies inside it and row 95 outside.
    EXPECT_EQ (flat.getPixelAt (10, 98), thumbColour);
    EXPECT_NE (flat.getPixelAt (10, 95), thumbColour);

    MagZoomSliderLookAndFeel mag;
    EXPECT_EQ (mag.findColour (juce::Slider::thumbColourId), juce::Colour (0xFFB4B4B4));
    const auto round = drawSlider (mag, slider, 100);
    EXPECT_EQ (round.getPixelAt (10, 100), juce::Colour (0xFFB4B4B4));
    EXPECT_NE (round.getPixelAt (6, 96), juce::Colour (0xFFB4B4B4));     // the corner of a square thumb
    EXPECT_NE (flat.getPixelAt (6, 98), juce::Colour (0xFF282828).withMultipliedBrightness (1.25f));
}

TEST (OvertoneMagSliderLookAndFeel, TracksKeepTheirColoursWhateverTheBrightness)
{
    OvertoneMagSliderLookAndFeel laf;
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 20);

    BrightnessManager manager;
    // A brightness far from the neutral 0.75, so that any scaling of these colours would break the
    // exact comparisons below.
    manager.setBrightness (2.0f);
    // The value track runs from 60 to 150. The samples at 57 and 153 lie just outside its two
    // ends, where the triangles point away from it, and 180 lies well past the upper one.
    const auto image = drawSlider (laf, slider, 150, 60, 150);
    EXPECT_EQ (image.getPixelAt (180, 10), juce::Colour (0xFF141414));   // background track beyond the value
    EXPECT_EQ (image.getPixelAt (100, 10), juce::Colour (0xFF191414));   // value track
    EXPECT_EQ (image.getPixelAt (57, 10), juce::Colour (0xFFAAAAAA));    // lower triangle, left of its base
    EXPECT_EQ (image.getPixelAt (153, 10), juce::Colour (0xFFAAAAAA));   // upper triangle
}

TEST (CrossFaderLookAndFeel, LeavesTwentyTwoPixelsAtEachEndForItsIcons)
{
    CrossFaderLookAndFeel laf;
    for (auto w : { 200, 44, 30, 0 })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setSize (w, 20);
        const auto layout = laf.getSliderLayout (slider);
        // The width is clamped at 0: 200 leaves 156, 44 leaves 0, and 30 gives 0 rather than -14.
        // The left edge stays at 22 even when the slider is narrower than that.
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (22, 0, juce::jmax (0, w - 44), 20)) << w;
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    }

    // Narrower than 44 pixels: no track, but the panel and the icons are still drawn.
    juce::Slider narrow (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    narrow.setSize (30, 20);
    narrow.setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (image);
        // These are the bounds the layout gives for a width of 30: x = 22 and no width.
        laf.drawLinearSlider (g, 22, 0, 0, 20, 22, 0, 0, narrow.getSliderStyle(), narrow);
    }
    narrow.setLookAndFeel (nullptr);
    EXPECT_EQ (image.getPixelAt (10, 7), juce::Colour (0xFFAAAAAA));     // the singer's head
}

TEST (SideBarSliderLookAndFeel, LabelsDrawHalfAlphaWhenDisabledAndNoTextWhileEdited)
{
    SideBarSliderLookAndFeel laf;
    juce::Component parent;
    juce::Label label ({}, "1234");
    parent.addAndMakeVisible (label);
    parent.setSize (100, 30);
    label.setBounds (0, 0, 100, 30);
    // Opaque white text on a clear background makes the text the only source of alpha, so the
    // highest alpha in the image is that of the text.
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    const auto paint = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        laf.drawLabel (g, label);
        return image;
    };
    const auto brightest = [] (const juce::Image& image)
    {
        int alpha = 0;
        // The count is not used. The predicate is called for each pixel's colour and always
        // returns false; its side effect collects the maximum.
        test::countPixels (image, [&] (juce::Colour c) { alpha = juce::jmax (alpha, static_cast<int> (c.getAlpha())); return false; });
        return alpha;
    };

    EXPECT_GT (brightest (paint()), 250);
    // A component counts as disabled when its parent is, so the label itself needs no change. Half
    // of 255 is about 128, with a little room for rounding.
    parent.setEnabled (false);
    EXPECT_NEAR (brightest (paint()), 128, 2);
    parent.setEnabled (true);

    // With a clear outline, even a look that draws one during editing adds no alpha, so 0 means
    // that no text was painted.
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_EQ (brightest (paint()), 0);
    label.hideEditor (true);
}

TEST (SideBarSliderLookAndFeel, TheTextBoxHandsWheelTurnsToTheSliderAndHidesFromAssistiveTechnology)
{
    SideBarSliderLookAndFeel laf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    // Setting the look makes the slider build its text box through it, so this has to come before
    // the search among the children.
    slider.setLookAndFeel (&laf);
    slider.setRange (0.0, 100.0, 1.0);
    // The middle of the range leaves room for the wheel to raise the value; at 100 it could not
    // change.
    slider.setValue (50.0);
    slider.setSize (200, 24);

    SideBarSliderLookAndFeel::SliderLabelComp* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<SideBarSliderLookAndFeel::SliderLabelComp*> (child))
            box = l;
    ASSERT_NE (box, nullptr);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, { 5, 5 }, {}, 0, 0, 0, 0, 0, box, box, now, { 5, 5 }, now, 0, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // The event goes to the text box, not to the slider, so the value can only move if the box
    // passes the turn on.
    box->mouseWheelMove (e, wheel);
    EXPECT_GT (slider.getValue(), 50.0);

    auto handler = box->createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::ignored);
    slider.setLookAndFeel (nullptr);
}

TEST (SideBarSliderLookAndFeel, TextBoxesOfBarSlidersAreSeeThrough)
{
    SideBarSliderLookAndFeel laf;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF112233));
    // The caller owns the label that createSliderTextBox returns.
    std::unique_ptr<juce::Label> box (laf.createSliderTextBox (bar));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    // A bar shows its value on top of its fill, so the label is clear and only the editor gets a
    // background: the slider's colour at alpha 0xB2, 178 of 255 or about 0.7.
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xB2112233));
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);

    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    linear.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x80112233));
    box.reset (laf.createSliderTextBox (linear));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colour (0x80112233));
    // For other styles the label keeps the colour's own alpha, here 0x80, while the editor behind
    // the typed text becomes opaque.
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF112233));
}

} // namespace
} // namespace harlune
