/*
 * Draws menu items, menu backgrounds, frames and labels for look-and-feels that pass themselves
 * in, so each keeps its own colours and fonts while sharing the geometry. Items are laid out by
 * cutting strips off one rectangle, which makes the order of the cuts part of the layout.
 * Backgrounds, frames and label outlines are scaled by the brightness factor at paint time; text
 * is not.
 */
#include "MenuDrawing.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune::MenuDrawing
{

juce::Font shortcutFont()
{
    return juce::Font (17.0f * 0.75f).withHorizontalScale (0.95f);
}

juce::Font itemFont (juce::Font menuFont, int textAreaHeight)
{
    // The limit only shrinks: an area 13 high caps the font at 10, while a 13-high font in an area
    // 20 high (limit about 15.4) stays as it is.
    const auto maxFontHeight = static_cast<float> (textAreaHeight) / 1.3f;
    if (menuFont.getHeight() > maxFontHeight)
        menuFont.setHeight (maxFontHeight);
    return menuFont;
}

void drawItem (juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
               const juce::String& text, const juce::String& shortcutKeyText,
               const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Skips to the middle row: with a height of 9 it removes 4, leaving one line with 4 rows
        // on either side.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));
        g.setColour (laf.findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4C)));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : laf.findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // An inactive item gets no highlight, only half-strength text. On a highlighted item the
    // look-and-feel's highlight text colour replaces even a colour given by the caller.
    if (isHighlighted && isActive)
    {
        g.setColour (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (laf.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin shrinks on narrow menus: 5 from a width of 100 upwards, 3 at 60.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    const auto menuFont = laf.getPopupMenuFont();
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;
    const auto font = itemFont (menuFont, r.getHeight());
    g.setFont (font);

    // This column is cut off even with neither icon nor tick, so the texts of such items line up.
    // It is sized from the height limit, not from the font in use. An area 22 high leaves 20 after
    // the reduction, a limit of about 15.4 and a column 15 wide; an icon then takes 8 more. An
    // icon also displaces the tick.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = laf.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the unshrunk menu font. Its strip is removed before the text is
        // drawn, which keeps text and shortcut to its left.
        const auto arrowH = 0.6f * menuFont.getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto centreY = static_cast<float> (r.getCentreY());
        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (shortcutFont());
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void drawFrame (juce::Graphics& g, int width, int height, juce::uint32 colour)
{
    g.setColour (scaled (colour, brightnessFactor()));
    g.drawRect (0, 0, width, height, 1);
}

void drawBackground (juce::LookAndFeel& laf, juce::Graphics& g, int width, int height)
{
    g.fillAll (scaled (laf.findColour (juce::PopupMenu::backgroundColourId), brightnessFactor()));
    // fillAll covers the whole clip region, so the size is not needed here.
    juce::ignoreUnused (width, height);
}

void drawBackground (juce::LookAndFeel& laf, juce::Graphics& g, int width, int height, juce::Colour border)
{
    drawBackground (laf, g, width, height);
    // The frame goes on after the fill, which would otherwise cover it.
    drawFrame (g, width, height, border.getARGB());
}

void drawLabel (juce::LookAndFeel& laf, juce::Graphics& g, juce::Label& label)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (label.findColour (juce::Label::backgroundColourId), m));

    const auto enabled = label.isEnabled();
    // While the label is being edited, its text editor shows the text, so only background and
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const auto alpha = enabled ? 1.0f : 0.5f;
        const auto font = laf.getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = laf.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (scaled (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha), m));
    }
    else if (enabled)
    {
        g.setColour (scaled (label.findColour (juce::Label::outlineColourId), m));
    }

    g.drawRect (label.getLocalBounds());
}

} // namespace harlune::MenuDrawing
