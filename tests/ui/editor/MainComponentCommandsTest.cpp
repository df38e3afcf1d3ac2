// The editor's command table, its menus and what its commands do.

#include "EditorTestSupport.h"

#include "session/intake/FakeHostTrack.h"
#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/editor/EditorCommands.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

/** A bound host document (ARA) that does nothing. */
class QuietBinding final : public HostDocumentBinding
{
public:
    HostTrackBinding& getTrackBinding() override { return track; }
    HostPlaybackControl* getPlaybackControl() override { return nullptr; }
    void requestHostPlaybackPosition (bool, float) override {}
    void notifyOtherEditors() override {}
    void setHostCycle (bool, double, double) override {}
    uint64_t getDocumentKey() const override { return 7; }

    SimulatedHost host;
    // The track takes the host in its constructor, so host has to be declared before it.
    FakeHostTrack track { host, nullptr };
};

/** The standalone tab panel's File-menu side. */
class FakeOwner final : public FileManagementPanel
{
public:
    // Only the address is kept, with the flag that tells a command from another way of closing; a
    // test may compare the pointer but not use it once the editor is gone.
    void closeTab (MainComponent& editor, bool fromCommand) override { closed.emplace_back (&editor, fromCommand); }
    void showOpenFileDialog() override { ++openDialogs; }
    void openRecentFile (int index) override { opened.push_back (index); }
    juce::StringArray getRecentFiles() const override { return recent; }
    int getNumTabs() const override { return 1; }
    void updateEditedMark() override {}
    void addToRecentFiles (const juce::String&) override {}

    std::vector<std::pair<MainComponent*, bool>> closed;
    int openDialogs = 0;
    std::vector<int> opened;
    juce::StringArray recent;
};

std::vector<int> commandsOf (MainComponent& editor)
{
    // The ids stay in the order in which the editor declares them, which the first test compares
    // as well.
    juce::Array<juce::CommandID> ids;
    editor.getAllCommands (ids);
    return { ids.begin(), ids.end() };
}

juce::ApplicationCommandInfo infoOf (MainComponent& editor, juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    // This asks the editor directly instead of reading what the manager registered, so name and
    // flags reflect the editor's state at the moment of the call.
    editor.getCommandInfo (id, info);
    return info;
}

struct MenuItemText
{
    juce::String text;   // "-" for a separator, ">name" for a submenu
    int id = 0;
};

std::vector<MenuItemText> itemsOf (const juce::PopupMenu& menu, juce::ApplicationCommandManager& commands)
{
    std::vector<MenuItemText> items;
    // The iterator starts before the first item, so next comes first, and it does not enter
    // submenus: Open Recent appears as one entry.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.push_back ({ "-", 0 });
        else if (item.subMenu != nullptr)
            items.push_back ({ ">" + item.text, 0 });
        else if (item.commandManager != nullptr)
            items.push_back ({ commands.getNameOfCommand (item.itemID), item.itemID });
        else
            items.push_back ({ item.text, item.itemID });
    }
    return items;
}

juce::StringArray textsOf (const std::vector<MenuItemText>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.text);
    return texts;
}

class EditorCommands : public ::testing::Test
{
protected:
    PanelCalls calls;
    RecordingPanelFactory factory { calls };
    // Installed for the life of the fixture, and so before a test body builds an editor: the
    // editors get panels that write to calls. It refers to factory, and factory to calls, so these
    // three must keep their order.
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    FakeOwner owner;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (EditorCommands, EachDeliverableDeclaresItsCommandsInTheTablesOrder)
{
    MainComponent standaloneEditor (&standalone, nullptr, &owner, &commands, settings.get(), false);
    // The order is not that of the ids: 2 comes before 1, and 4 after 7. Delete Notes, 13, is
    // missing in the standalone program.
    EXPECT_EQ (commandsOf (standaloneEditor),
               (std::vector<int> { 2, 1, 3, 5, 6, 7, 4, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 52, 53 }));

    PluginBase base (nullptr, settings.get());
    // The plug-in drops the commands 4, 5, 6, 7 and 9 for closing, saving, audio export and
    // quitting, and gains 13.
    EXPECT_EQ (commandsOf (base.editor),
               (std::vector<int> { 2, 1, 3, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 52, 53 }));

    QuietBinding binding;
    base.editor.setHostDocumentBinding (&binding);
    // With a host document bound, Open (3) and Delete Notes (13) disappear as well; the list is
    // worked out again on each call.
    EXPECT_EQ (commandsOf (base.editor),
               (std::vector<int> { 2, 1, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 52, 53 }));
    // binding is declared after base and destroyed before it, so the editor has to let go of it
    // here.
    base.editor.setHostDocumentBinding (nullptr);
}

TEST_F (EditorCommands, NamesCategoriesAndDefaultKeysFollowTheTable)
{
    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    // This is the command key on macOS and the control key elsewhere, so one table serves every
    // platform.
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Row
    {
        int id;
        const char* name;
        const char* category;
        std::vector<juce::KeyPress> keys;
    };
    // Row 13 is checked here too, although this editor does not declare the command: its
    // information is available all the same. Undo and Redo end in a space because the name of the
    // step is appended to them.
    const std::vector<Row> table {
        { 1, "About Harlune", "", {} },
        { 2, "Settings", "", { juce::KeyPress (',', cmd, 0) } },
        { 3, "Open", "File", { juce::KeyPress ('o', cmd, 0) } },
        { 4, "Close", "File", { juce::KeyPress ('w', cmd, 0) } },
        { 5, "Save", "File", { juce::KeyPress ('s', cmd, 0) } },
        { 6, "Save As", "File", { juce::KeyPress ('s', cmd | shift, 0) } },
        { 7, "Audio Export", "File", {} },
        { 8, "Midi Export", "File", {} },
        { 9, "Quit", "File", { juce::KeyPress ('q', cmd, 0) } },
        { 10, "Undo ", "Edit", { juce::KeyPress ('z', cmd, 0) } },
        { 11, "Redo ", "Edit", { juce::KeyPress ('z', cmd | shift, 0), juce::KeyPress ('y', cmd, 0) } },
        { 12, "Select All Notes", "Edit", { juce::KeyPress ('a', cmd, 0) } },
        { 13, "Delete Notes", "Edit", { juce::KeyPress (juce::KeyPress::deleteKey) } },
        { 14, "Pitch/Amplitude", "Mode", { juce::KeyPress ('1') } },
        { 15, "Timing", "Mode", { juce::KeyPress ('2') } },
        { 16, "Pitch Drawing", "Mode", { juce::KeyPress ('3') } },
        { 17, "Temporary Note", "Mode", { juce::KeyPress ('4') } },
        { 18, "Harmony", "Mode", { juce::KeyPress ('5') } },
        { 19, "Notes +/-", "Mode", { juce::KeyPress ('9') } },
        { 20, "Note View", "Mode", {} },
        { 21, "Pitch Track View", "Mode", {} },
        { 52, "Keyboard Shortcuts", "Help", {} },
        { 53, "Download Harlune Manual", "Help", {} },
    };
    for (const auto& row : table)
    {
        const auto info = infoOf (e, row.id);
        EXPECT_EQ (info.shortName, juce::String (row.name)) << row.id;
        EXPECT_EQ (info.categoryName, juce::String (row.category)) << row.id;
        EXPECT_TRUE (info.description.isEmpty()) << row.id;
        // The sizes must agree before the loop indexes row.keys, hence the ASSERT.
        ASSERT_EQ (info.defaultKeypresses.size(), (int) row.keys.size()) << row.id;
        for (int i = 0; i < info.defaultKeypresses.size(); ++i)
            EXPECT_EQ (info.defaultKeypresses[i], row.keys[(size_t) i]) << row.id;
    }
}

TEST_F (EditorCommands, UndoAndRedoNameTheirStepsAndTheLocalStrokes)
{
    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    auto& arrangement = e.getArrangement();

    // Nothing to undo: "Undo " and "Redo ", both disabled.
    EXPECT_EQ (infoOf (e, 10).shortName, "Undo ");
    // The flag counts as set when the masked value is not zero; the double negative here says that
    // the command is disabled.
    EXPECT_FALSE ((infoOf (e, 10).flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    EXPECT_EQ (infoOf (e, 11).shortName, "Redo ");
    EXPECT_FALSE ((infoOf (e, 11).flags & juce::ApplicationCommandInfo::isDisabled) == 0);

    // One stroke of the pitch-drawing mode's own list.
    auto& panel = e.getTrackPanel();
    panel.editMode = TrackPanel::pitchDrawingMode;
    panel.drawingHistory.emplace_back();
    // The index points at the last stroke that is applied. With one stroke and index 0 there is
    // one to undo and none to redo, as the next checks expect.
    panel.drawingHistoryIndex = 0;
    EXPECT_EQ (infoOf (e, 10).shortName, "Undo Pitch Drawing");
    EXPECT_EQ (infoOf (e, 10).flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_EQ (infoOf (e, 11).shortName, "Redo ");
    EXPECT_NE (infoOf (e, 11).flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // A document step whose first record is temporary.
    panel.editMode = TrackPanel::pitchAmplitudeMode;
    EditRecord record;
    record.kind = editNotePitch;
    // The mark puts "Tmp " between "Undo " and the name of the edit; the test takes that name from
    // the arrangement, not from a copy of its own.
    record.temporary = true;
    arrangement.pushUndoStep ({ record }, -1);
    EXPECT_EQ (infoOf (e, 10).shortName, "Undo Tmp " + arrangement.getEditName (editNotePitch, false));
    EXPECT_EQ (infoOf (e, 10).flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST_F (EditorCommands, ModesAreTickedAndEveryIdIsDisabledWhileAPanelShows)
{
    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    e.getTrackPanel().editMode = TrackPanel::harmonyMode;
    EXPECT_NE (infoOf (e, 18).flags & juce::ApplicationCommandInfo::isTicked, 0);
    EXPECT_EQ (infoOf (e, 14).flags & juce::ApplicationCommandInfo::isTicked, 0);
    // The panel was not told which view to use, so this shows that Note View is the one ticked at
    // the start.
    EXPECT_NE (infoOf (e, 20).flags & juce::ApplicationCommandInfo::isTicked, 0);
    EXPECT_EQ (infoOf (e, 21).flags & juce::ApplicationCommandInfo::isTicked, 0);

    e.setCommandsDisabled (true);
    // 0 and 60 are not in the command table. They are included to show that the disabled flag does
    // not depend on knowing the id.
    for (int id : { 0, 1, 2, 3, 9, 10, 12, 14, 20, 52, 53, 60 })
        EXPECT_NE (infoOf (e, id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;
    // The key mappings ask the same flag: a disabled Open does not run.
    EXPECT_FALSE (commands.invokeDirectly (3, false));
    EXPECT_EQ (owner.openDialogs, 0);
    e.setCommandsDisabled (false);
    EXPECT_TRUE (commands.invokeDirectly (3, false));
    EXPECT_EQ (owner.openDialogs, 1);
}

TEST_F (EditorCommands, SavingAndExportingWaitForADocumentWithATrack)
{
    struct Chooser : SaveFileChooser
    {
        std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
        {
            ++asked;
            // No file means that the user cancelled, so the test can run Save As without writing
            // anything.
            return std::nullopt;
        }
        int asked = 0;
    } chooser;

    ProducerEditor e (&standalone, *settings);
    e.setSaveChooser (&chooser);
    juce::ApplicationCommandManager manager;
    // invokeDirectly finds the editor only if the manager knows its commands and has it as first
    // target; this editor is connected to the local manager by these two calls.
    manager.registerAllCommandsForTarget (&e);
    manager.setFirstCommandTarget (&e);

    // Nothing open: Save, Save As, Audio Export and Midi Export are off, their keys do nothing;
    // the rest of the File menu stays.
    for (int id : { 5, 6, 7, 8 })
    {
        EXPECT_NE (infoOf (e, id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;
        EXPECT_FALSE (manager.invokeDirectly (id, false)) << id;
    }
    // Save and Save As were both tried above; a count of 0 shows that neither reached the chooser.
    EXPECT_EQ (chooser.asked, 0);
    for (int id : { 3, 4, 9 })
        EXPECT_EQ (infoOf (e, id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;

    // With a track they are on again.
    e.addPlayer (0, 44100.0);
    e.addClipFor (0, 44100.0, 10.0);
    for (int id : { 5, 6, 7, 8 })
        EXPECT_EQ (infoOf (e, id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;
    // True means only that the command was run. The chooser was asked and cancelled, so nothing
    // was saved.
    EXPECT_TRUE (manager.invokeDirectly (6, false));
    EXPECT_EQ (chooser.asked, 1);
    e.setSaveChooser (nullptr);
}

TEST_F (EditorCommands, MenusOfTheStandaloneProgramAndThePlugIn)
{
    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    EXPECT_EQ (e.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Mode", "View", "Help" }));
    EXPECT_EQ (textsOf (itemsOf (e.getMenuForIndex (0, {}), commands)),
               juce::StringArray ({ "Open", ">Open Recent", "Close", "-", "Save", "Save As", "-", "Audio Export",
                                    "Midi Export" }));
    EXPECT_EQ (textsOf (itemsOf (e.getMenuForIndex (1, {}), commands)),
               juce::StringArray ({ "Undo ", "Redo ", "-", "Select All Notes" }));
    EXPECT_EQ (textsOf (itemsOf (e.getMenuForIndex (2, {}), commands)),
               juce::StringArray ({ "Pitch/Amplitude", "Timing", "Pitch Drawing", "Temporary Note", "Harmony", "-",
                                    "Notes +/-" }));
    EXPECT_EQ (textsOf (itemsOf (e.getMenuForIndex (4, {}), commands)),
               juce::StringArray ({ "Download Harlune Manual", "Keyboard Shortcuts" }));
    // There are five menus, with indexes 0 to 4; an index past the last gives an empty menu
    // instead of failing.
    EXPECT_EQ (itemsOf (e.getMenuForIndex (5, {}), commands).size(), 0u);

    // The side bar's view commands, registered as the side bar does (their names are its own).
    const auto registerViewCommands = [] (juce::ApplicationCommandManager& manager)
    {
        // A command item can enter a JUCE menu only when its command is registered. Without these
        // ten, ids 22 to 31, the View menu could not list the side bar's entries.
        for (int id = 22; id <= 31; ++id)
        {
            juce::ApplicationCommandInfo info (id);
            info.setInfo ("View " + juce::String (id), {}, "View", 0);
            manager.registerCommand (info);
        }
    };
    registerViewCommands (commands);
    std::vector<int> viewIds;
    for (const auto& item : itemsOf (e.getMenuForIndex (3, {}), commands))
        viewIds.push_back (item.id);
    // A 0 is a separator. Command 31 was registered too but is absent here, while the plug-in's
    // menu below ends with it.
    EXPECT_EQ (viewIds, (std::vector<int> { 20, 21, 0, 22, 23, 0, 24, 25, 0, 26, 27, 28, 29, 30 }));

    PluginBase base (nullptr, settings.get());
    auto& p = base.editor;
    auto& pc = base.commandManager;
    // The plug-in has a manager of its own, so the view commands have to be registered there a
    // second time.
    registerViewCommands (pc);
    // Settings is in the plug-in's File menu and About in its Help menu; the standalone menus
    // checked above have neither.
    EXPECT_EQ (textsOf (itemsOf (p.getMenuForIndex (0, {}), pc)), juce::StringArray ({ "Midi Export", "-", "Settings" }));
    EXPECT_EQ (textsOf (itemsOf (p.getMenuForIndex (1, {}), pc)),
               juce::StringArray ({ "Undo ", "Redo ", "-", "Select All Notes", "Delete Notes" }));
    EXPECT_EQ (textsOf (itemsOf (p.getMenuForIndex (4, {}), pc)),
               juce::StringArray ({ "Download Harlune Manual", "Keyboard Shortcuts", "About Harlune" }));
    viewIds.clear();
    for (const auto& item : itemsOf (p.getMenuForIndex (3, {}), pc))
        viewIds.push_back (item.id);
    EXPECT_EQ (viewIds, (std::vector<int> { 20, 21, 0, 22, 23, 0, 24, 25, 0, 26, 27, 28, 29, 30, 31 }));

    // Bound to a host document: no Open, no Delete Notes (their commands have no target there).
    QuietBinding binding;
    p.setHostDocumentBinding (&binding);
    EXPECT_EQ (textsOf (itemsOf (p.getMenuForIndex (0, {}), pc)), juce::StringArray ({ "Midi Export", "-", "Settings" }));
    EXPECT_EQ (textsOf (itemsOf (p.getMenuForIndex (1, {}), pc)),
               juce::StringArray ({ "Undo ", "Redo ", "-", "Select All Notes" }));
    // The manager fills this in during the lookup; only the returned target matters here. It is
    // null because the bound editor no longer declares the two commands.
    juce::ApplicationCommandInfo found (0);
    EXPECT_EQ (pc.getTargetForCommand (EditorCommand::deleteNotes, found), nullptr);
    EXPECT_EQ (pc.getTargetForCommand (EditorCommand::open, found), nullptr);
    p.setHostDocumentBinding (nullptr);
}

TEST_F (EditorCommands, OpenRecentSkipsMissingFilesWithoutRenumbering)
{
    const auto folder = uniqueTestFolder ("open-recent");
    ASSERT_TRUE (folder.createDirectory());
    const auto a = folder.getChildFile ("a.wav"), b = folder.getChildFile ("b.wav"), c = folder.getChildFile ("c.hrp");
    for (const auto& f : { a, b, c })
        ASSERT_TRUE (f.replaceWithText ("x"));
    // The positions are 0 for a, 1 for b, 2 for an empty entry and 3 for c. b is deleted below
    // after being written, so two of the four must be skipped.
    owner.recent = { a.getFullPathName(), b.getFullPathName(), "", c.getFullPathName() };
    ASSERT_TRUE (b.deleteFile());

    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    std::vector<std::pair<juce::String, int>> items;
    for (const auto& item : itemsOf (e.buildRecentFilesMenu(), commands))
        items.emplace_back (item.text, item.id);
    // An id is 1000 plus the position in the owner's list, gaps included, so c keeps 1003 although
    // it is the second item shown.
    EXPECT_EQ (items, (std::vector<std::pair<juce::String, int>> { { "a.wav", 1000 }, { "c.hrp", 1003 } }));

    // 1003 less 1000 gives 3, the position openRecentFile is called with. If the menu were
    // renumbered, the owner would open the wrong file.
    e.menuItemSelected (1003, 0);
    e.menuItemSelected (1000, 1);   // not the File menu
    e.menuItemSelected (999, 0);    // not a recent file
    EXPECT_EQ (owner.opened, (std::vector<int> { 3 }));
    folder.deleteRecursively();
}

TEST_F (EditorCommands, ModeAndViewCommandsGoThroughTheControlBar)
{
    MainComponent e (&standalone, nullptr, &owner, &commands, settings.get(), false);
    for (int id : { 14, 15, 16, 17, 18, 19 })
        EXPECT_TRUE (commands.invokeDirectly (id, false)) << id;
    // The mode numbers do not simply follow the command ids: 14 to 17 give 0 to 3, but Harmony,
    // 18, gives 6 and Notes +/-, 19, gives 4.
    EXPECT_EQ (calls.editModes, (std::vector<int> { 0, 1, 2, 3, 6, 4 }));

    EXPECT_TRUE (commands.invokeDirectly (21, false));
    EXPECT_NE (infoOf (e, 21).flags & juce::ApplicationCommandInfo::isTicked, 0);
    EXPECT_EQ (infoOf (e, 20).flags & juce::ApplicationCommandInfo::isTicked, 0);
    EXPECT_TRUE (commands.invokeDirectly (20, false));
    // The recorded value is false for the Pitch Track View and true for the Note View, in the
    // order of the two commands.
    EXPECT_EQ (calls.viewClicks, (std::vector<bool> { false, true }));

    // Undo during a mouse gesture does nothing, and still reports success.
    e.getTrackPanel().mousePressed = true;
    // perform is called without the manager, so its own return value is checked. True says that
    // the command was handled, even though the pressed mouse kept it from changing anything.
    EXPECT_TRUE (e.perform (juce::ApplicationCommandTarget::InvocationInfo (10)));
    EXPECT_EQ (calls.historyUpdates, 0);
    e.getTrackPanel().mousePressed = false;
    EXPECT_TRUE (e.perform (juce::ApplicationCommandTarget::InvocationInfo (10)));
    EXPECT_EQ (calls.historyUpdates, 1);
}

TEST_F (EditorCommands, CloseIsPostedAndDoesNothingOnceTheEditorIsGone)
{
    auto e = std::make_unique<MainComponent> (&standalone, nullptr, &owner, &commands, settings.get(), false);
    e->perform (juce::ApplicationCommandTarget::InvocationInfo (4));
    EXPECT_TRUE (owner.closed.empty());   // only after the current event
    // The history is hidden at once, before the posted part runs; only the call to the owner
    // waits.
    EXPECT_EQ (calls.historyHides, 1);
    // Closing a tab may delete the editor, which must not happen while its own perform is still
    // running. The message loop makes the call after that.
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_EQ (owner.closed.size(), 1u);
    EXPECT_EQ (owner.closed[0], std::make_pair (e.get(), true));

    e->perform (juce::ApplicationCommandTarget::InvocationInfo (4));
    // The close is already waiting when the editor is deleted. The message must notice this and do
    // nothing, so the owner's count stays at 1.
    e.reset();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (owner.closed.size(), 1u);
}

TEST_F (EditorCommands, ARulerClickMovesEveryTrackToTheSampleOfItsTime)
{
    ProducerEditor e (&standalone, *settings);
    auto& player = e.addPlayer (0, 44100.0);
    e.addClipFor (0, 44100.0, 10.0);

    calls.requestedPlayPosition = 2.5f;
    calls.rulerCycle = true;
    // A synchronous message reaches the listeners before this call returns, so the results can be
    // read without running the message loop.
    e.getTimeRuler().getChangeBroadcaster().sendSynchronousChangeMessage();
    // 2.5 seconds at 44100 samples per second are 110250 samples.
    EXPECT_EQ (player.outputPosition, 110250);
    // The editor resets the ruler's request to -1 once it has used it, so the same click is not
    // applied again by a later message.
    EXPECT_FLOAT_EQ (calls.requestedPlayPosition, -1.0f);   // taken
    EXPECT_TRUE (e.getCycleRange().on);
    EXPECT_TRUE (calls.cycleButton);
}

} // namespace
} // namespace harlune::test
