// The table of the keyboard-shortcut help: the fixed rows of shortcuts that have no menu command,
// one section per menu of the editor's menu bar with each command that has a key, and in the
// standalone program the application's own commands.

#include "ui/views/ShortcutsPanel.h"

#include "platform/ShortcutKeyText.h"

#include <map>

namespace harlune
{

namespace
{
    /** The stored ids of the menu commands (command id -> row id). */
    int32_t rowIdForCommand (int commandId)
    {
        // Commands missing here get -1: 14 gives 2100, 7 gives -1. The ids 2160 and 2050 are also
        // used by appendApplicationSection, so a tick on Settings or Quit applies wherever its row
        // appears.
        static const std::map<int, int32_t> ids {
            { 2, 2160 },  { 3, 2010 },  { 4, 2020 },  { 5, 2030 },  { 6, 2040 },  { 9, 2050 },
            { 10, 2060 }, { 11, 2070 }, { 12, 2080 }, { 13, 2090 }, { 14, 2100 }, { 15, 2110 },
            { 16, 2120 }, { 17, 2130 }, { 18, 2140 }, { 19, 2150 }
        };
        const auto it = ids.find (commandId);
        return it != ids.end() ? it->second : -1;
    }

    constexpr int settingsCommand = 2, quitCommand = 9;

    ShortcutEntry header (const juce::String& name)
    {
        return { name, {}, {}, 1, 0, -1 };
    }

    // The parameters are in another order than the struct: the key text comes before the category
    // here and after it in ShortcutEntry. Shading starts at 0 and is set by markShadedRows.
    ShortcutEntry item (int32_t id, const juce::String& label, const juce::String& keyText,
                        const juce::String& category = {})
    {
        return { label, category, keyText, 0, 0, id };
    }

    /** "No " in front of an option's row while the option is on. */
    juce::String optionLabel (const char* label, bool on)
    {
        // Shift reverses the option, as TimeBar::snapsFor does for Snap Cycle, so the label names
        // what holding it brings about: with Snap Cycle on, the row reads "No Snap Cycle".
        return on ? "No " + juce::String (label) : juce::String (label);
    }
}

// Starts from an empty table, so it can be called again whenever an option changes the rows. The
// order matters: shading needs the final rows, and the quick-help lines are made from them.
void ShortcutsPanel::buildShortcutEntries()
{
    entries.clear();
    appendFixedRows();
    appendMenuSections();
    if (editor.isStandalone())
        appendApplicationSection();
    markShadedRows();

    loadSettings();
    // Needed even after loadSettings, which builds the lines only when a stored choice differs
    // from the current one, while here the rows themselves may have changed.
    updateQuickHelp();
    list.updateContent();
    list.repaint();
}

void ShortcutsPanel::appendFixedRows()
{
    const bool standalone = editor.isStandalone();
    const bool ara = editor.hasAraBinding();
    const bool pluginWithoutAra = ! standalone && ! ara;
    const auto host = editor.getHostKind();
    const bool ownCycle = standalone || ara;

    const auto shift = ShortcutKeyText::modifierName (juce::ModifierKeys::shiftModifier);
    const auto command = ShortcutKeyText::modifierName (juce::ModifierKeys::commandModifier);
    const auto option = ShortcutKeyText::modifierName (juce::ModifierKeys::altModifier);

    // The key texts of the fixed rows are literals and modifier names, not read from the key
    // mappings, so a change in the key handling has to be repeated here.
    entries.push_back (header ("Transport"));
    entries.push_back (item (1000, "Play/Pause", "space"));
    entries.push_back (item (1010, "Stop", "backspace"));

    entries.push_back (header ("General"));
    // GarageBand never gets this row; in Logic Pro it is missing only for a plug-in without ARA.
    if (host != HostKind::garageBand && ! (host == HostKind::logicPro && pluginWithoutAra))
        entries.push_back (item (1020, "Preview Sound", "S"));
    if (ownCycle)
        entries.push_back (item (1030, "Auto Cycle", "A"));
    entries.push_back (item (1040, "Vertical Auto Zoom", "Z"));
    entries.push_back (item (1050, "Cycle on/off", "C"));
    entries.push_back (item (1051, "Auto Pitch Correction", "X"));
    entries.push_back (item (1060, "Undo/Redo Menu", "E"));
    entries.push_back (item (1070, "Notes +/- Temporary", "N"));
    entries.push_back (item (1080, "Editing Sound on/off", "P"));
    entries.push_back (item (1090, "Follow Cursor on/off", "F"));
    entries.push_back (item (1100, "Midi Notes To Front", "M"));
    if (! standalone)
        entries.push_back (item (1110, "Reference To Front", "R"));
    entries.push_back (item (1120, "Scroll Horizontal", "left/right"));
    entries.push_back (item (1130, "Scroll Vertical", "up/down"));

    if (! standalone)
    {
        entries.push_back (header ("Multi-Track Editing"));
        entries.push_back (item (1140, "Track Switcher", "T"));
        const auto scheme = editor.getTrackSwitchShortcutLabel();
        if (scheme.isNotEmpty())
            entries.push_back (item (1150, "Switch Tracks", scheme));
    }

    entries.push_back (header ("Modifiers"));
    entries.push_back (item (1160, optionLabel ("Snap To Semitones", editor.isSnapToSemitonesOn()), shift));
    if (ownCycle)
        entries.push_back (item (1170, optionLabel ("Snap Cycle", editor.isSnapCycleOn()), shift));
    entries.push_back (item (1180, optionLabel ("Sibilants Editing", editor.isSibilantsEditingOn()), shift));
    entries.push_back (item (1190, "Horizontal Scroll", "scroll + " + shift));
    entries.push_back (item (1191, "Horizontal Zoom", "scroll + " + command));
    entries.push_back (item (1192, "Vertical Zoom", "scroll + " + option));

    entries.push_back (header ("User Interface"));
    entries.push_back (item (1200, "Key QuickHelp on/off", "Q"));
    entries.push_back (item (1210, "Overview on/off", "O"));
    entries.push_back (item (1220, "SideBar on/off", "0"));
    entries.push_back (item (1230, "Horizontal Zoom In", command + " +"));
    entries.push_back (item (1240, "Horizontal Zoom Out", command + " -"));
    entries.push_back (item (1250, "Vertical Zoom In", option + " +"));
    entries.push_back (item (1260, "Vertical Zoom Out", option + " -"));
}

void ShortcutsPanel::appendMenuSections()
{
    auto* commands = editor.getCommandManager();
    // Without a command manager no menu command has a key. The caller still adds the Application
    // section in the standalone program.
    if (commands == nullptr)
        return;
    auto& keys = *commands->getKeyMappings();
    auto& model = editor.getMenuBarModel();
    const bool standalone = editor.isStandalone();

    const auto names = model.getMenuBarNames();
    for (int index = 0; index < names.size(); ++index)
    {
        const auto& name = names[index];
        if (name == "File" && ! standalone)
            continue;

        // Kept in a variable because the iterator refers to the menu's items and must not outlive
        // them.
        const auto menu = model.getMenuForIndex (index, name);
        bool headed = false;
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& menuItem = it.getItem();
            // The iterator does not enter submenus, and a submenu's own entry is skipped along
            // with separators, section headers and items without an id.
            if (menuItem.isSeparator || menuItem.isSectionHeader || menuItem.subMenu != nullptr || menuItem.itemID == 0)
                continue;
            const auto presses = keys.getKeyPressesAssignedToCommand (menuItem.itemID);
            if (presses.isEmpty())
                continue;

            if (! headed)
            {
                // Added with the first item that has a key, so a menu without keys leaves no empty
                // section.
                entries.push_back (header (name));
                headed = true;
            }

            // updateQuickHelp writes the category after the label, so a "File" row reads there as
            // its label followed by "File". Settings and Quit are left without one.
            juce::String category;
            if (name == "Mode")
                category = "Mode";
            else if (name == "File" && menuItem.itemID != settingsCommand && menuItem.itemID != quitCommand)
                category = "File";

            entries.push_back (item (rowIdForCommand (menuItem.itemID), menuItem.text,
                                     ShortcutKeyText::describeAll (presses), category));
        }
    }
}

void ShortcutsPanel::appendApplicationSection()
{
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    entries.push_back (header ("Application"));
    // These keys are fixed rather than looked up, so the section is complete even when the menus
    // yielded no rows.
    entries.push_back (item (2160, "Settings", ShortcutKeyText::describe (juce::KeyPress (',', command, 0))));
    entries.push_back (item (2050, "Quit", ShortcutKeyText::describe (juce::KeyPress ('q', command, 0))));
}

void ShortcutsPanel::markShadedRows()
{
    // Restarts at each header, so the first, third and fifth rows of a section are shaded wherever
    // it stands in the table. In Transport, Play/Pause is shaded and Stop is not.
    int counter = 1;
    for (auto& entry : entries)
    {
        if (entry.isHeader != 0)
        {
            counter = 1;
            continue;
        }
        entry.isShaded = (counter % 2 == 1) ? 1 : 0;
        ++counter;
    }
}

} // namespace harlune
