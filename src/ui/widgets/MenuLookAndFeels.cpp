/*
 * Gives menus, combo boxes, labels and toggles their dark looks. The looks with menus fill their
 * colour table on construction, and the shared menu drawing reads it back at each paint, so a
 * later setColour changes what is drawn. Menu backgrounds, frames and combo box bodies follow the
 * brightness factor; text, chevrons and ticks do not. The side bar look sets no colours and
 * depends on its compact flag, which must be set before its text position is used for layout.
 */
#include "MenuLookAndFeels.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/MenuDrawing.h"

namespace harlune
{

namespace
{
    juce::Font helvetica (float height)
    {
        return juce::Font ("Helvetica", height, juce::Font::plain).withExtraKerningFactor (0.04f);
    }

    void setMenuColours (juce::LookAndFeel& laf, juce::uint32 background)
    {
        laf.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (background));
        laf.setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFF0F0F0));
        // The highlight is about three quarters opaque (0xBF of 0xFF) and goes over the menu
        // background, which shows through. It is light, hence the dark text colour below.
        laf.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xBFF0F0F0));
        laf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF232323));
    }

    // The combo box of both combo looks: F × m, outline, and a chevron `inset` from the right.
    void drawDarkComboBox (juce::Graphics& g, int width, int height, juce::ComboBox& box, juce::uint32 fill, int inset)
    {
        const auto m = brightnessFactor();
        const auto w = static_cast<float> (width);
        const auto h = static_cast<float> (height);
        g.setColour (scaled (fill, m));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
        g.setColour (scaled (0xFF232323, m));
        // The half-pixel inset puts the 1-pixel stroke fully inside the bounds; on the edge
        // itself, half of it would be clipped.
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

        // Integer division keeps the chevron on a whole pixel: a height of 21 gives 10. With a
        // width of 100 and an inset of 9, it runs from x = 81 down to a point at 86 and up to 91.
        const auto k = static_cast<float> (height / 2);
        const auto d = static_cast<float> (inset);
        juce::Path arrow;
        arrow.startNewSubPath (w - d - 10.0f, k - 2.0f);
        arrow.lineTo (w - d - 5.0f, k + 3.0f);
        arrow.lineTo (w - d, k - 2.0f);
        // withAlpha replaces the alpha of the arrow colour: about 90 % when enabled, 20 % when
        // disabled.
        g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (static_cast<juce::uint8> (box.isEnabled() ? 0xE6 : 0x33)));
        g.strokePath (arrow, juce::PathStrokeType (1.4f));
    }
}

// ---- PopupMenuLookAndFeel

PopupMenuLookAndFeel::PopupMenuLookAndFeel (bool largeMenuFont) : useLargeMenuFont (largeMenuFont)
{
    setMenuColours (*this, 0xFF282828);
}

void PopupMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The border drawn here is 1 pixel wide and matches getPopupMenuBorderSize, which keeps the
    // items off it.
    MenuDrawing::drawBackground (*this, g, width, height, juce::Colour (0xFF232323));
}

void PopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                              const juce::String& text, const juce::String& shortcutKeyText,
                                              const juce::Drawable* icon, const juce::Colour* textColour)
{
    MenuDrawing::drawItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                           text, shortcutKeyText, icon, textColour);
}

juce::Font PopupMenuLookAndFeel::getPopupMenuFont()
{
    if (useLargeMenuFont)
        return juce::Font (14.5f, juce::Font::plain).withExtraKerningFactor (0.04f);

    return helvetica (13.0f);
}

void PopupMenuLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    MenuDrawing::drawLabel (*this, g, label);
}

void PopupMenuLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    MenuDrawing::drawFrame (g, w, h, 0xFF232323);
}

// ---- ComboBoxLookAndFeel

ComboBoxLookAndFeel::ComboBoxLookAndFeel() : font (helvetica (11.0f))
{
    setMenuColours (*this, 0xFF282828);
}

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    MenuDrawing::drawBackground (*this, g, width, height, juce::Colour (0xFF232323));
}

void ComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    drawDarkComboBox (g, width, height, box, 0xFF282828, 9);
}

void ComboBoxLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    MenuDrawing::drawFrame (g, w, h, 0xFF222222);
}

// ---- PreviewAutoCycleButtonLookAndFeel

PreviewAutoCycleButtonLookAndFeel::PreviewAutoCycleButtonLookAndFeel() : font (helvetica (10.0f))
{
    setMenuColours (*this, 0xFF202020);
}

void PreviewAutoCycleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The tick box is a square on the shorter side. Without text it stays at the left edge; with
    // text it moves to the right.
    const auto s = juce::jmin (w, h);
    const auto enabled = button.isEnabled();
    auto x = 0.5f;

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain));
        auto colour = button.findColour (juce::ToggleButton::textColourId);
        g.setColour (enabled ? colour : colour.withAlpha (static_cast<juce::uint8> (0x80)));
        // At 120 by 20 the text ends at 94 and the box starts at 99.5, so the two never touch.
        g.drawText (button.getButtonText(), juce::Rectangle<int> (0, 1, w - s - 6, h), juce::Justification::centredRight, true);
        x = static_cast<float> (w - s) - 0.5f;
    }

    const auto side = static_cast<float> (s);
    g.setColour (button.findColour (enabled ? juce::ToggleButton::tickColourId : juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (x, 0.5f, side - 1.0f, side - 1.0f, 4.0f, 1.0f);

    if (button.getToggleState())
    {
        const auto tick = getTickShape (0.75f);
        // A side of 20 leaves a tick area of 12.6 by 11. The clamps keep very small toggles from
        // producing a negative size, and the tick is stretched to fill the area without keeping
        // its proportions.
        const juce::Rectangle<float> area (x + 3.2f, 4.5f, juce::jmax (0.0f, side - 7.4f), juce::jmax (0.0f, side - 9.0f));
        g.fillPath (tick, tick.getTransformToScaleToFit (area, false));
    }
}

void PreviewAutoCycleButtonLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The overload without a border colour: this look fills the menu but draws no outline.
    MenuDrawing::drawBackground (*this, g, width, height);
}

void PreviewAutoCycleButtonLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    drawDarkComboBox (g, width, height, box, 0xFF202020, 5);
}

void PreviewAutoCycleButtonLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 19 pixels free on the right. The chevron, inset by 5, begins 15 pixels from that
    // edge, so the text stops short of it.
    label.setBounds (1, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void PreviewAutoCycleButtonLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    MenuDrawing::drawFrame (g, w, h, 0xFF222222);
}

// ---- SideBarButtonLookAndFeel

juce::Font SideBarButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return helvetica (11.5f);
}

void SideBarButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // These sizes must agree with textLeft(), which repeats them as integers. The box starts at 4,
    // so it ends at 19 (18 when compact) and the text follows 6 pixels later in both layouts.
    const auto tickSize = compactLayout ? 14.0f : 15.0f;
    const auto font = helvetica (compactLayout ? 10.5f : 11.5f);
    const auto enabled = button.isEnabled();

    drawTickBox (g, button, 4.0f, (static_cast<float> (button.getHeight()) - tickSize) * 0.5f, tickSize, tickSize,
                 button.getToggleState(), enabled, highlighted, down);

    // Set again because drawTickBox leaves its own colour and opacity in the context. setOpacity
    // has to come after setColour, which would overwrite it.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font);
    if (! enabled)
        g.setOpacity (0.5f);

    auto area = button.getLocalBounds();
    area.removeFromLeft (textLeft());
    area.removeFromRight (2);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 10);
}

void SideBarButtonLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                            bool ticked, bool isEnabled, bool, bool)
{
    // The outline has a fixed colour and looks the same whether the toggle is enabled or not; only
    // the tick and the text fade.
    g.setColour (juce::Colour (0xB2DCDCDC));
    g.drawRoundedRectangle (x, y, w, h, 4.0f, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        const auto tick = getTickShape (0.75f);
        if (! isEnabled)
            g.setOpacity (0.5f);
        // A box of 15 gives a tick area of 8 by 6, the compact 14 gives 7 by 5. A box too small
        // for the margins gives an empty area instead of a negative one.
        const juce::Rectangle<float> area (x + 3.5f, y + 4.5f, juce::jmax (0.0f, w - 7.0f), juce::jmax (0.0f, h - 9.0f));
        g.fillPath (tick, tick.getTransformToScaleToFit (area, false));
    }
}

} // namespace harlune
