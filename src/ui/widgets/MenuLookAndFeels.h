#pragma once

#include "platform/PopupMenuParent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Popup menus and labels of the panels: dark, with a 1-pixel border and no drop shadow.
    With useLargeMenuFont the menu font is the default face at 14.5 (the track switcher). */
class PopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PopupMenuLookAndFeel (bool useLargeMenuFont = false);

    const bool useLargeMenuFont;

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
    int getPopupMenuBorderSize() override { return 1; }
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
};

/** Combo boxes with their drop-down menus (side bar, settings, export dialog). */
class ComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ComboBoxLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override { return font; }
    int getMenuWindowFlags() override { return 0; }
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        return PopupMenuParent::forMenu (options);
    }
    int getPopupMenuBorderSize() override { return 1; }
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    juce::Font font;
};

/** The controls of the preview and auto-cycle chooser and of the shortcut help: toggles with the
    tick box on the right, darker combo boxes, borderless menus. */
class PreviewAutoCycleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PreviewAutoCycleButtonLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override { return font; }
    int getMenuWindowFlags() override { return 0; }
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        return PopupMenuParent::forMenu (options);
    }
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    juce::Font font;
};

/** Text toggles with the tick box on the left; compactLayout (set by the owner right after
    construction) makes the box and text smaller. */
class SideBarButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    bool compactLayout = false;

    /** Where the text of a toggle starts: the tick size (15, or 14 compact) plus 10. */
    int textLeft() const noexcept { return (compactLayout ? 14 : 15) + 10; }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;
};

} // namespace harlune
