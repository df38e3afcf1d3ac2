#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Drawing shared by the program's menu look-and-feels (the window's and the panels' own). */
namespace MenuDrawing
{
    /** The font of the shortcut text of a menu item: the default typeface, 12.75 high, 0.95 wide,
        whatever the item's font. */
    juce::Font shortcutFont();

    /** The item font in a text area of the given height: the menu font, at most height / 1.3. */
    juce::Font itemFont (juce::Font menuFont, int textAreaHeight);

    /** A popup menu item as the framework's version-4 look draws it, with the shortcut font above.
        Colours come from the look-and-feel's table; there is no brightness factor in items. */
    void drawItem (juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
                   bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                   const juce::String& text, const juce::String& shortcutKeyText,
                   const juce::Drawable* icon, const juce::Colour* textColour);

    /** Fills a menu with its background colour × m and, with a border colour, outlines it 1 px
        in that colour × m. */
    void drawBackground (juce::LookAndFeel& laf, juce::Graphics& g, int width, int height, juce::Colour border);
    void drawBackground (juce::LookAndFeel& laf, juce::Graphics& g, int width, int height);

    /** A 1-pixel outline of (0, 0, width, height) in colour × m (resizable frames, menu borders). */
    void drawFrame (juce::Graphics& g, int width, int height, juce::uint32 colour);

    /** The brightness-aware label of the side bar and menu look-and-feels. */
    void drawLabel (juce::LookAndFeel& laf, juce::Graphics& g, juce::Label& label);
}

} // namespace harlune
