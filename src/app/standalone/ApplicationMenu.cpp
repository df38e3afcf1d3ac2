/*
 * Puts one menu of its own ahead of the current editor's, so a bar index is one higher than the
 * editor's index for the same menu. Without an editor, names and menus are empty and selections
 * are dropped.
 */
#include "app/standalone/ApplicationMenu.h"

#include "ui/editor/EditorCommands.h"

namespace harlune
{

ApplicationMenu::~ApplicationMenu()
{
    // Unregisters from the editor's menu model, so an editor still set here must be alive.
    setEditor (nullptr);
}

void ApplicationMenu::setEditor (MainComponent* newEditor)
{
    if (newEditor == editor)
        return;
    if (editor != nullptr)
        editor->getMenuBarModel().removeListener (this);
    editor = newEditor;
    if (editor != nullptr)
        editor->getMenuBarModel().addListener (this);
    menuItemsChanged();
}

juce::StringArray ApplicationMenu::getMenuBarNames()
{
    if (editor == nullptr)
        return {};
    auto names = editor->getMenuBarNames();
    names.insert (0, applicationMenuName);
    return names;
}

juce::PopupMenu ApplicationMenu::getMenuForIndex (int index, const juce::String& name)
{
    if (editor == nullptr)
        return {};
    // Bar index 1 is the editor's menu 0.
    if (index > 0)
        return editor->getMenuForIndex (index - 1, name);

    juce::PopupMenu menu;
    if (auto* commands = editor->getCommandManager())
    {
        menu.addCommandItem (commands, EditorCommand::about);
        menu.addCommandItem (commands, EditorCommand::settings);
        menu.addSeparator();
        menu.addCommandItem (commands, EditorCommand::quit);
    }
    return menu;
}

void ApplicationMenu::menuItemSelected (int itemId, int index)
{
    // Items of menu 0 are command items, which the command manager invokes itself.
    if (editor != nullptr && index > 0)
        editor->menuItemSelected (itemId, index - 1);
}

} // namespace harlune
