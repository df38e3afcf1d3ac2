#pragma once

#include "platform/PopupMenuParent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The look of the standalone main window and of whatever in it sets no look of its own: the
    window background and frame, the corner resizer, popup menus and the in-window menu bar.
    The application holds one for the window, the tab panel a second one. */
class WindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WindowLookAndFeel();

    /** The family of the popup menus: the system's interface face. */
    static juce::String systemInterfaceFamily();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getMenuWindowFlags() override { return 0; }
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        return PopupMenuParent::forMenu (options);
    }
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getPopupMenuBorderSize() override { return 1; }
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
};

} // namespace harlune
