// The main window's menu bar model: the "Harlune" menu, then the selected editor's five menus,
// following the editor's own change messages.

#include "app/standalone/ApplicationMenu.h"
#include "support/Waiting.h"
#include "ui/editor/EditorCommands.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

// Counts the updates that reach a menu bar. The framework delivers them asynchronously, so pending
// messages must be dispatched before the count is read.
struct ChangeCounter final : juce::MenuBarModel::Listener
{
    void menuBarItemsChanged (juce::MenuBarModel*) override { ++changes; }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    int changes = 0;
};

struct RecentOwner final : FileManagementPanel
{
    void closeTab (MainComponent&, bool) override {}
    int getNumTabs() const override { return 1; }
    void updateEditedMark() override {}
    void addToRecentFiles (const juce::String&) override {}
    void openRecentFile (int index) override { opened.push_back (index); }
    std::vector<int> opened;
};

TEST (ApplicationMenu, TheHarluneMenuComesFirstWithTheEditorsAboutSettingsAndQuit)
{
    FakeStandalone standalone;
    RecentOwner owner;
    juce::ApplicationCommandManager commands;
    auto settings = makeSettings();
    MainComponent editor (&standalone, nullptr, &owner, &commands, settings.get(), false);

    ApplicationMenu menu;
    // Without an editor there are no menus at all, not even the Harlune one that does not come
    // from the editor's own list.
    EXPECT_TRUE (menu.getMenuBarNames().isEmpty());
    menu.setEditor (&editor);
    EXPECT_EQ (menu.getMenuBarNames(), juce::StringArray ({ "Harlune", "File", "Edit", "Mode", "View", "Help" }));

    std::vector<std::pair<int, juce::String>> items;
    // The menu is kept in a local because the iterator refers to its items and does not copy them;
    // iterating over a temporary would leave it dangling. Separators are recorded as "-" with id
    // 0.
    const auto harluneMenu = menu.getMenuForIndex (0, "Harlune");
    for (juce::PopupMenu::MenuItemIterator it (harluneMenu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
    const std::vector<std::pair<int, juce::String>> expected { { EditorCommand::about, "About Harlune" },
                                                               { EditorCommand::settings, "Settings" },
                                                               { 0, "-" },
                                                               { EditorCommand::quit, "Quit" } };
    EXPECT_EQ (items, expected);

    // The editor's menus sit one place to the right.
    int fileItems = 0, editorFileItems = 0;
    const auto fileMenu = menu.getMenuForIndex (1, "File");
    const auto editorFileMenu = editor.getMenuForIndex (0, "File");
    for (juce::PopupMenu::MenuItemIterator it (fileMenu); it.next();)
        ++fileItems;
    for (juce::PopupMenu::MenuItemIterator it (editorFileMenu); it.next();)
        ++editorFileItems;
    EXPECT_EQ (fileItems, editorFileItems);
    // An id of firstRecentFile + 2 under top-level index 1 opens recent file 2. The same range
    // under index 2 must open nothing, otherwise a 0 would follow the 2 in the list.
    menu.menuItemSelected (EditorCommand::firstRecentFile + 2, 1);
    menu.menuItemSelected (EditorCommand::firstRecentFile, 2);   // not the File menu
    EXPECT_EQ (owner.opened, std::vector<int> { 2 });

    // The editor's change messages reach the bar; after a switch only the new editor's do.
    ChangeCounter bar;
    menu.addListener (&bar);
    editor.menuItemsChanged();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_GE (bar.changes, 1);
    MainComponent other (&standalone, nullptr, &owner, &commands, settings.get(), false);
    menu.setEditor (&other);
    // The switch may itself announce changes, so these are delivered before the baseline is taken;
    // any later increase would then come from the old editor.
    ASSERT_TRUE (test::dispatchPendingMessages());
    const int afterSwitch = bar.changes;
    editor.menuItemsChanged();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_EQ (bar.changes, afterSwitch);
    // Locals are destroyed in reverse order, so the second editor and the counter go before the
    // menu. Both are detached here so that the menu does not keep pointers to them.
    menu.setEditor (nullptr);
    menu.removeListener (&bar);
}

} // namespace
} // namespace harlune::test
