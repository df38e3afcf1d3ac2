/*
 * Paints catalogue buttons off screen and judges them by the greys found in the resulting images.
 * One test walks the catalogue's table of specimens, tooltips and icon levels; the others build a
 * single button and look at places where its states should or should not differ. Most images are
 * painted at four times size, so a component coordinate is multiplied by 4 to find its pixel.
 * State is set before painting, because an image keeps only what the button looked like at that
 * moment.
 */
#include "ButtonCatalogueEntries.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using catalogue::State;

// The level goes through uint8, so it must lie in 0 to 255; the three-channel constructor makes
// the colour opaque.
juce::Colour grey (int level) { const auto v = static_cast<juce::uint8> (level); return juce::Colour (v, v, v); }

// The brightest fully opaque grey of an image: on these dark buttons, the icon's own colour
// wherever a stroke covers a whole pixel.
int brightestOpaqueGrey (const juce::Image& image)
{
    // Stays -1 when no pixel qualifies, which keeps "nothing found" apart from a found black, 0.
    int brightest = -1;
    // countPixels serves only as a loop over the pixels here: the predicate returns false and the
    // count is dropped.
    test::countPixels (image, [&] (juce::Colour c)
    {
        // Neighbouring channels may differ by 1, so (200, 201, 202) still passes as grey while a
        // tinted pixel does not.
        if (c.getAlpha() == 255 && std::abs (c.getRed() - c.getGreen()) <= 1 && std::abs (c.getGreen() - c.getBlue()) <= 1)
            brightest = juce::jmax (brightest, static_cast<int> (c.getRed()));
        return false;
    });
    return brightest;
}

TEST (ButtonCatalogue, EveryClassCarriesItsTooltipAndPaintsItsIconInTheColourOfItsRule)
{
    for (const auto& entry : catalogue::entries())
    {
        SCOPED_TRACE (entry.name);
        auto button = catalogue::makeSpecimen (entry);
        // An assertion rather than an expectation, since the lines below dereference the button.
        ASSERT_NE (button.button, nullptr);
        EXPECT_EQ (button->getTooltip(), juce::String (entry.tooltip));

        for (size_t i = 0; i < std::size (catalogue::allStates); ++i)
        {
            // The index ties this state to entry.icon[i], so the icon levels of an entry must be
            // in the order of allStates.
            const auto state = catalogue::allStates[i];
            SCOPED_TRACE (catalogue::stateName (state));
            catalogue::applyState (*button, state);
            const auto image = catalogue::paintScaled (*button, 4.0f);

            const auto level = entry.icon[i];
            // Level 0 means that the entry expects no icon grey in this state; the button has
            // still been painted once.
            if (level == 0)
                continue;

            // The maximum shows that no grey is brighter than the rule allows; the count below
            // shows that the colour covers an area. One unscaled pixel is 4 × 4 = 16 image pixels,
            // so 12 is less than one of them.
            EXPECT_NEAR (brightestOpaqueGrey (image), level, 2);
            EXPECT_GE (test::countPixelsNear (image, grey (level), 2), 12);
        }
    }
}

TEST (ButtonCatalogue, PlayButtonSwitchesBetweenTriangleAndBarsWithItsToggleState)
{
    PlayButton play;
    play.setBounds (0, 0, 37, 35);
    const auto stripe = [&] (bool on)
    {
        // The gap between the two bars (x 16 to 19) lies inside the triangle.
        play.setToggleState (on, juce::dontSendNotification);
        // The crop covers image x 66 to 73, which is 16.5 to 18.5 unscaled, and so keeps half a
        // pixel away from both bars.
        const auto image = catalogue::paintScaled (play, 4.0f).getClippedImage ({ 16 * 4 + 2, 16 * 4, 8, 8 });
        return test::countPixelsNear (image, grey (0xFA), 2);
    };
    EXPECT_EQ (stripe (true), 0);

    // Off: the triangle outline crosses no bars; on: each bar has both vertical edges.
    play.setToggleState (false, juce::dontSendNotification);
    const auto offImage = catalogue::paintScaled (play, 4.0f);
    play.setToggleState (true, juce::dontSendNotification);
    const auto onImage = catalogue::paintScaled (play, 4.0f);
    // Image x 46 to 49 is 11.5 to 12.5 unscaled, a narrow strip around the left edge of the first
    // bar at x = 12.
    EXPECT_GT (test::countPixelsNear (onImage.getClippedImage ({ 12 * 4 - 2, 14 * 4, 4, 16 }), grey (0xFA), 2), 0);
    EXPECT_EQ (test::countPixelsNear (offImage.getClippedImage ({ 12 * 4 - 2, 14 * 4, 4, 16 }), grey (0xFA), 2), 0);
}

TEST (ButtonCatalogue, MagSwitchShowsTheDoubleBellExactlyWhileOnOverAnUnchangedBackground)
{
    const auto entry = catalogue::entryNamed ("MagSwitchButton");
    MagSwitchButton button;
    button.setBounds (0, 0, entry.width, entry.height);
    const auto h = entry.height;
    // The single bell's foot runs along y = h - 7; the double bell's lower foot along h - 4.
    const auto lightRow = [&] (bool on, int y)
    {
        button.setToggleState (on, juce::dontSendNotification);
        // The crop reaches 2 image pixels above and below the line y. The two feet are 3 × 4 = 12
        // image pixels apart, so a crop around one cannot pick up the other.
        const auto image = catalogue::paintScaled (button, 4.0f).getClippedImage ({ 4 * 5, y * 4 - 2, 8, 4 });
        return test::countPixelsNear (image, grey (0xE6), 3);
    };
    EXPECT_GT (lightRow (false, h - 7), 0);
    EXPECT_EQ (lightRow (false, h - 4), 0);
    EXPECT_GT (lightRow (true, h - 4), 0);
    EXPECT_EQ (lightRow (true, h - 7), 0);

    // The background in a corner that no bell reaches is the same on and off.
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = test::paintToImage (button).getPixelAt (2, 2);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (test::paintToImage (button).getPixelAt (2, 2), off);
}

TEST (ButtonCatalogue, FileCloseButtonLooksTheSameInEveryState)
{
    FileCloseButton button;
    button.setBounds (0, 0, 16, 16);
    catalogue::applyState (button, State::normal);
    const auto reference = test::paintToImage (button);

    for (auto state : { State::highlighted, State::down, State::disabled })
    {
        catalogue::applyState (button, state);
        const auto image = test::paintToImage (button);
        // The predicate accepts any pixel, so this checks the image size, 16 × 16 = 256, and with
        // it that the loops below visit the whole image.
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour) { return true; }), 256);
        // ASSERT_EQ ends the test at the first differing pixel instead of reporting up to 256 of
        // them.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << catalogue::stateName (state);
    }
}

TEST (ButtonCatalogue, VerticalZoomShowsItsChevronOnlyWhileTheMouseIsOver)
{
    const auto entry = catalogue::entryNamed ("VerticalZoomButton");
    VerticalZoomButton button (catalogue::fakeOwners());
    button.setBounds (0, 0, entry.width, entry.height);
    button.setVisible (true);
    // The chevron sits in the bottom-left corner, left of the arrows, from y = h - 5 down.
    const auto chevronPixels = [&] (juce::Button::ButtonState s)
    {
        button.setState (s);
        // Unscaled, the crop is x 2 to 7 and y h - 5 to h - 2.
        const auto image = catalogue::paintScaled (button, 4.0f).getClippedImage ({ 2 * 4, (entry.height - 5) * 4, 5 * 4, 3 * 4 });
        return test::countPixelsNear (image, grey (0xC8), 2);
    };
    EXPECT_EQ (chevronPixels (juce::Button::buttonNormal), 0);
    EXPECT_GT (chevronPixels (juce::Button::buttonOver), 0);
}

} // namespace
} // namespace harlune
