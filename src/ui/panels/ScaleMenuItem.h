#pragma once

#include "ui/panels/DetectedScalesChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** One item of the side bar's root-note or scale menu. While the menu is open the highlighted
    item previews its root note (on the side bar's scale) or its scale (on the side bar's root);
    "-" (id 1) and losing the highlight show the committed scale again. A click chooses the item.

    The framework tells a custom item of its highlight without a virtual call, but repaints the
    item whenever the highlight changes: the item notices the change when it paints. Only the
    item whose preview is shown restores on losing the highlight, so the order in which two items
    repaint does not matter.

    Threads: message thread only. */
class ScaleMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ScaleMenuItem (ScaleChooserOwner* owner, int itemId, const juce::String& text, bool isRootNoteItem);
    ~ScaleMenuItem() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    /** Stores the highlight, repaints, and previews or restores when it changed. */
    void setHighlighted (bool highlighted);

    int getItemId() const noexcept { return itemId; }
    const juce::String& getText() const noexcept { return text; }
    bool isRootNote() const noexcept { return isRootNoteItem; }
    /** Drawn as the tick: the combo box's current item. */
    bool isSelected = false;

private:
    void highlightChanged (bool highlighted);

    ScaleChooserOwner* const owner;
    const int itemId;
    const juce::String text;
    const bool isRootNoteItem;
    bool shownHighlight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleMenuItem)
};

/** The side bar's root-note and scale boxes: their menus are made of ScaleMenuItems; opening
    marks the current item and clears every highlight, and closing applies the choice through the
    side bar's scale controls (also when the menu was dismissed).

    Threads: message thread only. */
class ScaleComboBox : public juce::ComboBox
{
public:
    ScaleComboBox() = default;

    /** Adds an item with its ScaleMenuItem to the box's menu. */
    void addScaleItem (ScaleChooserOwner& owner, int itemId, const juce::String& text, bool isRootNoteItem);

    void showPopup() override;

    /** The menu's finishing callback: result 0 when the menu was dismissed, box null when the box
        no longer exists. */
    static void popupMenuFinished (int result, ScaleComboBox* box);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleComboBox)
};

} // namespace harlune
