/*
 * Draws a menu row for one clip and turns pointer movement into a live preview of the clip order.
 * Entering the row brings its clip to the front, leaving it restores the saved order, and a click
 * triggers the item, whose result the panel's menu callback applies.
 */
#include "ui/trackpanel/ClipOrderMenuItem.h"

#include "ui/trackpanel/TrackPanel.h"

namespace harlune
{

namespace
{
    constexpr int standardItemHeight = 18;
}

ClipOrderMenuItem::ClipOrderMenuItem (TrackPanel& p, int32_t id, const juce::String& name)
    : juce::PopupMenu::CustomComponent (true), panel (p), clipId (id), clipName (name)
{
}

void ClipOrderMenuItem::mouseUp (const juce::MouseEvent&)
{
    // Dismisses the outermost menu window with this row's item.
    triggerMenuItem();
}

void ClipOrderMenuItem::mouseEnter (const juce::MouseEvent&)
{
    setRowHighlighted (true);
}

void ClipOrderMenuItem::mouseExit (const juce::MouseEvent&)
{
    setRowHighlighted (false);
}

void ClipOrderMenuItem::setRowHighlighted (bool highlighted)
{
    setHighlighted (highlighted);   // stores the flag and repaints
    // The two-argument overload takes the clip id itself; the one-argument one takes a menu
    // result, which is the id plus 1.
    if (highlighted)
        panel.changeClipOrder (clipId, false);
    else
        panel.restoreSavedClipOrder();
}

void ClipOrderMenuItem::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, isItemHighlighted(), false, false, clipName, {},
                                        nullptr, nullptr);
}

void ClipOrderMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (clipName, false, standardItemHeight, idealWidth, idealHeight);
}

} // namespace harlune
