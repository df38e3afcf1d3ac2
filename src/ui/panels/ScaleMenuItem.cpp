/*
 * Previews scales while a menu is open and applies the choice when it closes. ScaleComboBox fills
 * its root menu with ScaleMenuItems; opening the menu resets them, and a change of highlight then
 * calls the owner's setScale. The file-wide previewingItem is shared by the items of both kinds
 * and names the one whose preview counts. popupMenuFinished ends the path: it selects the id in
 * the box and lets the owner update its controls.
 */
#include "ui/panels/ScaleMenuItem.h"

namespace harlune
{

namespace
{
    /** The item whose preview the track panel shows, if any (message thread). */
    ScaleMenuItem* previewingItem = nullptr;
}

// The true passed to the base class makes a click choose the item and close the menu without
// further code here.
ScaleMenuItem::ScaleMenuItem (ScaleChooserOwner* side, int id, const juce::String& itemText, bool rootNote)
    : juce::PopupMenu::CustomComponent (true), owner (side), itemId (id), text (itemText), isRootNoteItem (rootNote)
{
}

ScaleMenuItem::~ScaleMenuItem()
{
    // Keeps the shared pointer from outliving the item it points to.
    if (previewingItem == this)
        previewingItem = nullptr;
}

void ScaleMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, 18, idealWidth, idealHeight);
}

void ScaleMenuItem::paint (juce::Graphics& g)
{
    highlightChanged (isItemHighlighted());
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, isItemHighlighted(), isSelected, false, text,
                                        {}, nullptr, nullptr);
}

void ScaleMenuItem::setHighlighted (bool highlighted)
{
    juce::PopupMenu::CustomComponent::setHighlighted (highlighted);
    highlightChanged (highlighted);
}

void ScaleMenuItem::highlightChanged (bool highlighted)
{
    // Paint calls this each time, so without this test every repaint would send the same preview
    // again.
    if (highlighted == shownHighlight)
        return;
    shownHighlight = highlighted;
    if (owner == nullptr)
        return;
    if (highlighted)
    {
        // "-" gives -1 and so shows the committed scale.
        previewingItem = this;
        // Ids start at 2 for the first real entry, so id 5 gives index 3; the -2 stands for the
        // part that this menu does not preview.
        if (isRootNoteItem)
            owner->setScale (itemId - 2, -2);
        else
            owner->setScale (-2, itemId - 2);
    }
    else if (previewingItem == this)
    {
        previewingItem = nullptr;
        owner->setScale (-1, -1);
    }
}

//==================================================================================================

void ScaleComboBox::addScaleItem (ScaleChooserOwner& owner, int itemId, const juce::String& text, bool isRootNoteItem)
{
    juce::PopupMenu::Item item (text);
    item.itemID = itemId;
    // The menu item holds the component by reference count, so nothing here deletes it.
    item.customComponent = new ScaleMenuItem (&owner, itemId, text, isRootNoteItem);
    getRootMenu()->addItem (std::move (item));
}

void ScaleComboBox::showPopup()
{
    auto& menu = *getRootMenu();

    // 1. Mark the current item and clear every highlight.
    bool hasItems = false;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        hasItems = hasItems || ! it.getItem().isSeparator;
    if (hasItems)
    {
        const int selected = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            if (auto* item = dynamic_cast<ScaleMenuItem*> (it.getItem().customComponent.get()))
            {
                item->isSelected = it.getItem().itemID == selected;
                item->repaint();
                // An item still marked from the last opening goes through highlightChanged here
                // and, if its preview is the one shown, restores the committed scale before the
                // menu appears.
                item->setHighlighted (false);
            }
        }
    }

    // 2.
    auto& lookAndFeel = getLookAndFeel();
    menu.setLookAndFeel (&lookAndFeel);
    juce::Label label;
    // Returns at once; the choice arrives later in popupMenuFinished.
    menu.showMenuAsync (lookAndFeel.getOptionsForComboBoxPopupMenu (*this, label),
                        juce::ModalCallbackFunction::forComponent (popupMenuFinished, this));
}

void ScaleComboBox::popupMenuFinished (int result, ScaleComboBox* box)
{
    if (box == nullptr)
        return;
    // Clears the box's mark of an open menu and dismisses the menus.
    if (box->isPopupActive())
        box->hidePopup();
    if (result != 0)
        box->setSelectedId (result, juce::sendNotificationAsync);
    // The owner is looked up as the direct parent, so a box placed inside another component would
    // not reach it.
    if (auto* owner = dynamic_cast<ScaleChooserOwner*> (box->getParentComponent()))
    {
        // Ids from 2 are real notes or scales and switch to scale mode; "-" (1) and a dismissed
        // menu (0) leave the mode alone.
        if (result >= 2)
            owner->getScaleButton().setToggleState (true, juce::sendNotification);
        owner->updateScaleControls (true, true);
    }
}

} // namespace harlune
