/*
 * Calls the drawing and font methods of the menu, combo box and toggle looks directly and inspects
 * the result. Menu and combo box tests draw into a clear image, so a pixel's alpha tells whether
 * anything was painted there and how strongly. Toggle tests attach the look to a real button and
 * paint that instead. Expected menu colours go through the current brightness factor, and the
 * disabled looks are reached by disabling a parent or passing an inactive item.
 */
#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/MenuDrawing.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

// Runs the callable on a fresh, fully transparent image and returns it; nothing is painted
// beneath, unlike in a real window.
template <typename Draw>
juce::Image draw (int w, int h, Draw&& d)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    d (g);
    return image;
}

// The strongest alpha in the image, or 0 when nothing was painted. The predicate returns false
// because only its side effect is wanted.
int maxAlpha (const juce::Image& image)
{
    int alpha = 0;
    test::countPixels (image, [&] (juce::Colour c) { alpha = juce::jmax (alpha, static_cast<int> (c.getAlpha())); return false; });
    return alpha;
}

TEST (MenuLookAndFeels, MenusHaveNoShadowAndTheirOwnBorder)
{
    PopupMenuLookAndFeel popup;
    ComboBoxLookAndFeel combo;
    PreviewAutoCycleButtonLookAndFeel preview;
    WindowLookAndFeel window;
    // Read once for the whole table, so nothing between here and the last comparison may change
    // the brightness.
    const auto m = brightnessFactor();

    // The look pointers refer to the locals above and own nothing.
    struct Case { juce::LookAndFeel_V4* laf; juce::uint32 fill; juce::uint32 border; int borderSize; };
    const Case cases[] {
        { &popup, 0xFF282828, 0xFF232323, 1 },
        { &combo, 0xFF282828, 0xFF232323, 1 },
        { &preview, 0xFF202020, 0xFF202020, juce::LookAndFeel_V4().getPopupMenuBorderSize() },   // no outline
        { &window, 0xFF323232, 0xFF2D2D2D, 1 },
    };
    for (const auto& c : cases)
    {
        // JUCE's own default asks for a drop shadow through these flags; 0 leaves it out.
        EXPECT_EQ (c.laf->getMenuWindowFlags(), 0);
        EXPECT_EQ (c.laf->getPopupMenuBorderSize(), c.borderSize);
        const auto image = draw (100, 50, [&] (juce::Graphics& g) { c.laf->drawPopupMenuBackground (g, 100, 50); });
        // The centre shows the fill, while the left edge and the bottom-right corner show the
        // border. For the preview look both colours are equal, so its samples show that no outline
        // stands out.
        EXPECT_EQ (image.getPixelAt (50, 25), scaled (c.fill, m));
        EXPECT_EQ (image.getPixelAt (0, 25), scaled (c.border, m));
        EXPECT_EQ (image.getPixelAt (99, 49), scaled (c.border, m));
    }
}

TEST (MenuLookAndFeels, MenuBorderFollowsTheBrightness)
{
    // The look is made before the brightness changes, so the test also shows that the border
    // colour is worked out while drawing and not kept from construction.
    PopupMenuLookAndFeel popup;
    BrightnessManager manager;
    manager.setBrightness (1.5f);
    const auto image = draw (40, 20, [&] (juce::Graphics& g) { popup.drawPopupMenuBackground (g, 40, 20); });
    // Brightness 1.5 gives the factor 1.75, so 0x23, which is 35, becomes about 61.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF232323).withMultipliedBrightness (1.75f));
}

TEST (MenuLookAndFeels, ItemFontsFitTheRowAndShortcutsAreAlwaysTwelvePointSevenFive)
{
    // The row height divided by 1.3 caps the font: a row of 10 allows about 7.7, less than 13,
    // while a row of 100 allows about 76.9 and leaves 13 alone.
    EXPECT_LE (MenuDrawing::itemFont (juce::Font (13.0f), 10).getHeight(), 10.0f / 1.3f);
    EXPECT_FLOAT_EQ (MenuDrawing::itemFont (juce::Font (13.0f), 100).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (MenuDrawing::shortcutFont().getHeight(), 12.75f);
    EXPECT_FLOAT_EQ (MenuDrawing::shortcutFont().getHorizontalScale(), 0.95f);

    PopupMenuLookAndFeel popup, large (true);
    EXPECT_EQ (popup.getPopupMenuFont().getTypefaceName(), juce::String ("Helvetica"));
    EXPECT_FLOAT_EQ (popup.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (large.getPopupMenuFont().getHeight(), 14.5f);
    EXPECT_FLOAT_EQ (large.getPopupMenuFont().getExtraKerningFactor(), 0.04f);
    ComboBoxLookAndFeel combo;
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (combo.getComboBoxFont (box).getHeight(), 11.0f);
    PreviewAutoCycleButtonLookAndFeel preview;
    EXPECT_FLOAT_EQ (preview.getPopupMenuFont().getHeight(), 10.0f);
}

TEST (MenuLookAndFeels, SeparatorsInNarrowItemsHaveNoWidth)
{
    PopupMenuLookAndFeel popup;
    // Draws a separator; the first flag after the area selects it, and the text and shortcut stay
    // empty.
    const auto item = [&] (int width)
    {
        return draw (width, 10, [&] (juce::Graphics& g)
        {
            popup.drawPopupMenuItem (g, { 0, 0, width, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });
    };
    // Taking 5 pixels off both sides of a width of 10 leaves nothing to fill.
    EXPECT_EQ (maxAlpha (item (10)), 0);
    const auto wide = item (60);
    // 10 × 0.5 - 0.5 is 4.5, halfway between two rows, so the row is taken from roundToInt rather
    // than written as a number.
    const auto row = juce::roundToInt (10 * 0.5f - 0.5f);   // the rows skipped, then one row
    EXPECT_EQ (wide.getPixelAt (30, row).getAlpha(), 0x4C);
    EXPECT_EQ (wide.getPixelAt (30, row - 1).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (30, row + 1).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (2, row).getAlpha(), 0);      // 5 pixels off each side
    // With a width of 60 the line covers x 5 to 54, so 57 is clear and 30 is well inside.
    EXPECT_EQ (wide.getPixelAt (57, row).getAlpha(), 0);
}

TEST (MenuLookAndFeels, DisabledItemsAreHalfAlphaAndNeverHighlighted)
{
    PopupMenuLookAndFeel popup;
    const auto item = [&] (bool active, bool highlighted)
    {
        return draw (200, 24, [&] (juce::Graphics& g)
        {
            popup.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, active, highlighted, false, false, "Color relative to Note", "Ctrl+N", nullptr, nullptr);
        });
    };
    // Inactive and highlighted at once, the case in which the highlight must give way.
    const auto disabled = item (false, true);
    EXPECT_EQ (disabled.getPixelAt (2, 2).getAlpha(), 0);     // no highlight fill
    // Half of 255 is 127.5; the slack covers rounding to either side.
    EXPECT_NEAR (maxAlpha (disabled), 128, 2);

    const auto highlighted = item (true, true);
    EXPECT_EQ (highlighted.getPixelAt (2, 2).getAlpha(), 0xBF);
    // The image stores colours multiplied by their alpha, so reading one back at alpha 0xBF loses
    // a little precision; hence the tolerance of 3.
    EXPECT_NEAR (highlighted.getPixelAt (2, 2).getRed(), 0xF0, 3);
    // The wide tolerance of 40 lets in text pixels that are partly mixed with the light highlight.
    EXPECT_GT (test::countPixelsNear (highlighted, juce::Colour (0xFF232323), 40), 10);   // dark text on it
}

TEST (MenuLookAndFeels, ComboBoxChevronFadesWhenDisabled)
{
    for (auto* laf : std::initializer_list<juce::LookAndFeel_V4*> { new ComboBoxLookAndFeel(), new PreviewAutoCycleButtonLookAndFeel() })
    {
        // Takes ownership of the look made in the list, so it is deleted at the end of its own
        // turn.
        std::unique_ptr<juce::LookAndFeel_V4> owned (laf);
        juce::Component parent;
        juce::ComboBox box;
        parent.addAndMakeVisible (box);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        // Draws anew at each call, so it sees the enabled state of that moment.
        const auto brightestRed = [&]
        {
            const auto image = draw (120, 24, [&] (juce::Graphics& g) { laf->drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box); });
            int red = 0;
            test::countPixels (image, [&] (juce::Colour c) { red = juce::jmax (red, static_cast<int> (c.getRed())); return false; });
            return red;
        };
        EXPECT_GT (brightestRed(), 200);
        // Only the parent is disabled. A JUCE component counts as disabled when its parent is, so
        // the look has to ask isEnabled() for this to show.
        parent.setEnabled (false);
        // The limit is 51 + 60 = 111, far below the 200 that the enabled arrow must exceed.
        EXPECT_LT (brightestRed(), 0x33 + 60);
    }
}

TEST (MenuLookAndFeels, PreviewTogglesPutTheirBoxRightOfTheTextOrAtTheLeftEdge)
{
    PreviewAutoCycleButtonLookAndFeel laf;
    juce::ToggleButton button;
    button.setLookAndFeel (&laf);
    button.setSize (120, 18);
    button.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);

    // The strongest alpha in one column; 0 means that the column is clear from top to bottom.
    const auto columnAlpha = [] (const juce::Image& image, int x)
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            alpha = juce::jmax (alpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return alpha;
    };

    const auto bare = test::paintToImage (button);
    EXPECT_GT (columnAlpha (bare, 0), 100);             // box outline at x = 0.5
    EXPECT_EQ (columnAlpha (bare, 110), 0);

    button.setButtonText ("Preview");
    const auto withText = test::paintToImage (button);
    // The box side s is 18 here, the button's height: 120 - 18 - 0.5 = 101.5.
    EXPECT_GT (columnAlpha (withText, 102), 100);       // box at w − s − 0.5 = 101.5
    EXPECT_EQ (columnAlpha (withText, 0), 0);
    // The text ends at 101.5 - 5.5 = 96, so columns 97 to 100 must be clear.
    for (int x = 97; x < 101; ++x)                      // the text ends 5.5 pixels left of the box
        EXPECT_EQ (columnAlpha (withText, x), 0) << x;
    // A component does not own its look, so the button lets go of it while laf still exists.
    button.setLookAndFeel (nullptr);
}

TEST (MenuLookAndFeels, SideBarTogglesStartTheirTextAfterTheBoxAndFadeWhenDisabled)
{
    SideBarButtonLookAndFeel laf;
    EXPECT_EQ (laf.textLeft(), 25);
    laf.compactLayout = true;
    EXPECT_EQ (laf.textLeft(), 24);
    // Back to the normal layout before painting, since the crops below start at the text position
    // 25.
    laf.compactLayout = false;

    juce::Component parent;
    juce::ToggleButton button ("Snap To Midi Reference");
    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&laf);
    button.setSize (200, 20);
    button.setToggleState (true, juce::dontSendNotification);
    button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    button.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);

    const auto enabled = test::paintToImage (button);
    EXPECT_GT (maxAlpha (enabled.getClippedImage ({ 25, 0, 175, 20 })), 250);
    // Columns 20 to 24 are the gap between the box and the text.
    EXPECT_EQ (maxAlpha (enabled.getClippedImage ({ 20, 0, 5, 20 })), 0);
    const auto tickArea = juce::Rectangle<int> (8, 8, 8, 4);
    EXPECT_GT (maxAlpha (enabled.getClippedImage (tickArea)), 250);

    parent.setEnabled (false);
    const auto disabled = test::paintToImage (button);
    // The crops for text and tick leave out the box outline. Its alpha of 0xB2, which is 178, does
    // not fade and would hide the 128 expected here.
    EXPECT_NEAR (maxAlpha (disabled.getClippedImage ({ 25, 0, 175, 20 })), 128, 2);
    EXPECT_NEAR (maxAlpha (disabled.getClippedImage (tickArea)), 128, 2);
    // The box outline stays 0xB2DCDCDC: its left edge at x = 4.
    EXPECT_EQ (disabled.getPixelAt (4, 10), enabled.getPixelAt (4, 10));
    button.setLookAndFeel (nullptr);

    juce::TextButton text;
    // The font height stays 11.5 even for a button height of 40.
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (text, 40).getHeight(), 11.5f);
}

} // namespace
} // namespace harlune
