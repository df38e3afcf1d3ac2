/*
 * Paints the window's background and frame, its menu bar, the corner resizer and popup menus.
 * Popup backgrounds and items, and the frame, are handed to MenuDrawing; the rest is drawn here.
 * The menu colours set in the constructor are looked up again when a menu bar item is painted, so
 * the bar and the popups share one set. The window and menu bar backgrounds are scaled by
 * brightnessFactor() at paint time, so a new brightness shows at the next repaint.
 */
#include "WindowLookAndFeel.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/MenuDrawing.h"

namespace harlune
{

WindowLookAndFeel::WindowLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF323232));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFF0F0F0));
    // Alpha 0xBF is about 75 percent, so the background still shows through the highlight.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xBFF0F0F0));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF232323));
}

juce::String WindowLookAndFeel::systemInterfaceFamily()
{
#if JUCE_MAC
    return "San Francisco";
#else
    // Linux has no face of that name (and a missing family draws no text): its interface face
    // is the default sans-serif.
    return juce::Font::getDefaultSansSerifFontName();
#endif
}

void WindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // This colour is passed explicitly and is darker than the one set for backgroundColourId;
    // changing that ID does not change this argument.
    MenuDrawing::drawBackground (*this, g, width, height, juce::Colour (0xFF2D2D2D));
}

void WindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    MenuDrawing::drawItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                           text, shortcutKeyText, icon, textColour);
}

juce::Font WindowLookAndFeel::getPopupMenuFont()
{
    // Extra kerning is a proportion of the font height: 0.04 * 13 adds about half a pixel between
    // letters.
    return juce::Font (systemInterfaceFamily(), 13.0f, juce::Font::plain).withExtraKerningFactor (0.04f);
}

void WindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (scaled (0xFF373737, brightnessFactor()));
}

void WindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // An open menu keeps its title highlighted after the mouse has moved off it.
    if (isMouseOverItem || isMenuOpen)
    {
        // Looked up through the menu bar, so a colour set on that component takes precedence over
        // this look's.
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::plain).withExtraKerningFactor (0.04f));
    // The offset of 1 puts the text a pixel lower; a title that is too long ends in an ellipsis.
    g.drawText (itemText, 0, 1, width, height, juce::Justification::centred, true);
}

void WindowLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (h);
    const auto t = juce::jmin (fw, fh) * 0.075f;

    // Each pass draws a diagonal from the bottom edge to the right edge. At 0 it crosses the whole
    // square; at 0.9 it only cuts the bottom right corner.
    for (auto i : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (juce::Colour (0xFF373737));
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, t);
        g.setColour (juce::Colour (0xFF191919));
        // Shifted by t towards the corner and painted second, the dark line covers part of the
        // grey one, which leaves a grooved edge.
        g.drawLine (fw * i + t, fh + 1.0f, fw + 1.0f, fh * i + t, t);
    }
}

void WindowLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    MenuDrawing::drawFrame (g, w, h, 0xFF222222);
}

void WindowLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int h, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
    const auto m = brightnessFactor();
    g.setGradientFill (juce::ColourGradient (scaled (0xFF373737, m), 0.0f, 0.0f,
                                             scaled (0xFF282828, m), 0.0f, static_cast<float> (h), false));
    // Without a colour argument fillAll uses the current fill, so the gradient has to be set
    // before it.
    g.fillAll();
}

} // namespace harlune
