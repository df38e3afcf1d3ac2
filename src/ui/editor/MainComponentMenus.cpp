/*
 * Builds the menu bar's menus on request and handles the choice of a recent file.
 * getMenuForIndex() fills a MenuBuilder according to whether the editor is standalone or bound to
 * a host; its cases must keep the order of getMenuBarNames(). Command entries run through the
 * command manager, whereas recent files get ids counted from firstRecentFile, which
 * menuItemSelected() turns back into a list index.
 */
#include "ui/editor/MainComponent.h"

#include "ui/editor/EditorCommands.h"

namespace harlune
{

namespace
{
    /** A menu whose separators come only after an item and never twice in a row. */
    class MenuBuilder
    {
    public:
        explicit MenuBuilder (juce::ApplicationCommandManager* m) : manager (m) {}

        void command (juce::CommandID id)
        {
            // Without a manager nothing is added and lastWasItem stays as it was, so a skipped
            // command earns no separator.
            if (manager == nullptr)
                return;
            menu.addCommandItem (manager, id);
            lastWasItem = true;
        }
        void subMenu (const juce::String& name, const juce::PopupMenu& sub, bool enabled)
        {
            menu.addSubMenu (name, sub, enabled);
            lastWasItem = true;
        }
        void separator()
        {
            // lastWasItem starts false, so a leading separator is dropped too. A trailing one
            // would stay, so an item has to follow the call.
            if (lastWasItem)
                menu.addSeparator();
            lastWasItem = false;
        }

        juce::PopupMenu menu;

    private:
        juce::ApplicationCommandManager* manager;
        bool lastWasItem = false;
    };
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return { "File", "Edit", "Mode", "View", "Help" };
}

juce::PopupMenu MainComponent::getMenuForIndex (int index, const juce::String&)
{
    namespace cmd = EditorCommand;
    const bool standalone = standaloneProcessor != nullptr;
    MenuBuilder m (commandManager);

    switch (index)
    {
        case 0:
            if (standalone)
            {
                m.command (cmd::open);
                m.subMenu ("Open Recent", buildRecentFilesMenu(), ! commandsDisabled);
                m.command (cmd::close);
            }
            // In a plug-in nothing precedes this call, so it adds nothing and the menu starts with
            // the MIDI export.
            m.separator();
            if (standalone)
            {
                m.command (cmd::save);
                m.command (cmd::saveAs);
                m.separator();
                m.command (cmd::audioExport);
            }
            m.command (cmd::midiExport);
            if (! standalone)
            {
                m.separator();
                m.command (cmd::settings);
            }
            break;
        case 1:
            m.command (cmd::undo);
            m.command (cmd::redo);
            m.separator();
            m.command (cmd::selectAllNotes);
            if (! standalone && hostBinding == nullptr)
                m.command (cmd::deleteNotes);
            break;
        case 2:
            for (auto id : { cmd::pitchAmplitudeMode, cmd::timingMode, cmd::pitchDrawingMode, cmd::temporaryNoteMode, cmd::harmonyMode })
                m.command (id);
            m.separator();
            m.command (cmd::notesPlusMinusMode);
            break;
        case 3:
        {
            // The side bar's view commands; in a plug-in the track-name command follows the rest.
            const juce::CommandID groups[][5] = { { cmd::noteView, cmd::pitchTrackView }, { 22, 23 }, { 24, 25 },
                                                  { 26, 27, 28, 29, 30 } };
            // Rows with fewer than five ids are filled up with zeros, which the id test skips. The
            // first separator is dropped because the menu is still empty.
            for (const auto& group : groups)
            {
                m.separator();
                for (auto id : group)
                    if (id != 0)
                        m.command (id);
            }
            // No separator call comes before it, so the command joins the last group.
            if (! standalone)
                m.command (cmd::lastViewCommand);
            break;
        }
        case 4:
            m.command (cmd::downloadManual);
            m.command (cmd::keyboardShortcuts);
            if (! standalone)
                m.command (cmd::about);
            break;
        default: break;
    }
    return m.menu;
}

juce::PopupMenu MainComponent::buildRecentFilesMenu() const
{
    juce::PopupMenu recent;
    if (ownerPanel == nullptr)
        return recent;
    const auto paths = ownerPanel->getRecentFiles();
    for (int i = 0; i < paths.size(); ++i)
    {
        // A file that went away keeps its place: the others keep their ids.
        const auto& path = paths[i];
        // The absolute-path test comes before a juce::File is built, since that constructor
        // expects an absolute path.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
            continue;
        // With the second of three files gone, the two entries get firstRecentFile + 0 and
        // firstRecentFile + 2.
        recent.addItem (EditorCommand::firstRecentFile + i, juce::File (path).getFileName(), true, false);
    }
    return recent;
}

void MainComponent::menuItemSelected (int itemId, int topLevelMenuIndex)
{
    // The id firstRecentFile + 2 hands index 2 to the owner panel, so the list must keep its order
    // between building the menu and the choice. Lower ids are commands and need nothing here.
    if (itemId >= EditorCommand::firstRecentFile && topLevelMenuIndex == 0 && ownerPanel != nullptr)
        ownerPanel->openRecentFile (itemId - EditorCommand::firstRecentFile);
}

} // namespace harlune
