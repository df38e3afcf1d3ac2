#pragma once

#include "ui/views/ShortcutEntry.h"
#include "ui/views/ShortcutsPanelEditor.h"
#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <vector>

namespace harlune
{

/** The keyboard-shortcut help of one editor: a modal overlay listing every shortcut of the editor
    in titled sections. The user ticks the shortcuts that the track panel's quick-help overlay
    shows and switches that overlay with "Quick Help". Both choices are global settings
    ("ShortcutsQuickHelp", "ShortcutsQuickHelpEntries"); every editor's panel listens to the
    settings file, so a change in one editor reaches all of them with the file's change message.

    The editor shows the panel (modal, its commands disabled, listening to the editor's resizes)
    and calls toggleQuickHelp for its Q key; the side bar calls buildShortcutEntries when one of
    the three options whose rows change their text changes.

    Split by concern: ShortcutsPanel.cpp (construction, layout, painting, keys, closing),
    ShortcutsPanelTable.cpp (the table: buildShortcutEntries), ShortcutsPanelSettings.cpp (the
    stored choices, the quick-help lines, check-box clicks).

    Threads: message thread only. */
class ShortcutsPanel : public juce::Component,
                       public juce::ListBoxModel,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    ShortcutsPanel (ShortcutsPanelEditor& editor, juce::PropertiesFile& properties);
    ~ShortcutsPanel() override;

    void paint (juce::Graphics&) override;
    /** Escape and Return close the panel whatever the modifiers; every other key goes on. */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    /** A click outside the panel while it is modal closes it. */
    void inputAttemptWhenModal() override;

    /** Re-centres the panel in its parent when the watched editor was resized. */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    /** The settings file changed: apply what it holds. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Rebuilds the whole table for the editor's current deliverable, host and options, then
        applies the stored choices and refreshes the quick-help lines and the list. */
    void buildShortcutEntries();
    /** Applies the stored "ShortcutsQuickHelp" and "ShortcutsQuickHelpEntries"; absent keys
        change nothing. */
    void loadSettings();
    /** Hands the track panel the lines of the ticked shortcuts (none while Quick Help is off). */
    void updateQuickHelp();
    /** The ticked ids ascending, in decimal, joined by ",". */
    juce::String quickHelpEntriesToString() const;
    /** Flips "Quick Help" as a click does (the editor's Q key). */
    void toggleQuickHelp();
    /** Leaves the modal state and the editor: the editor's commands come back. */
    void close();

    /** The ids of the ticked shortcuts before the user changes them. */
    static const std::set<int32_t>& defaultQuickHelpIds();

    /** The leading decimal integer of a text, as a stored id is read: white space skipped, an
        optional sign, the digits; anything after them ignored. 0 without digits, and 0 for a
        number that does not fit in 32 bits. */
    static int32_t leadingInteger (const juce::String& text);

    const std::vector<ShortcutEntry>& getEntries() const noexcept { return entries; }
    const std::set<int32_t>& getQuickHelpIds() const noexcept { return quickHelpIds; }
    juce::ToggleButton& getQuickHelpButton() noexcept { return quickHelpButton; }
    juce::ListBox& getList() noexcept { return list; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

private:
    void quickHelpClicked();
    void appendFixedRows();
    void appendMenuSections();
    void appendApplicationSection();
    void markShadedRows();

    PreviewAutoCycleButtonLookAndFeel toggleLookAndFeel;
    ShortcutsPanelEditor& editor;
    juce::PropertiesFile& properties;
    juce::DropShadower shadower;
    std::vector<ShortcutEntry> entries;
    std::set<int32_t> quickHelpIds;
    juce::Label titleLabel;
    juce::ToggleButton quickHelpButton;
    juce::ListBox list;
    LabelButton closeButton;
    juce::Font headerFont, labelFont, keyFont;
    juce::Path tick;   // the framework's tick shape, scaled when drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutsPanel)
};

} // namespace harlune
