/*
 * Stands in for what a ShortcutsPanel talks to, so tests can run it and then look at what it did.
 * FakeShortcutsEditor registers the commands of FakeCommandTarget with its manager when it is
 * constructed, and FakeMenuBar builds its menus from that manager by command id. The panel reaches
 * both through the ShortcutsPanelEditor getters, and what it sends back is kept in public fields
 * or counters. The two flags in the menu bar describe the deliverable for the menus and the
 * getters alike, so set them before the panel reads either. The free functions at the end pick
 * rows out of a list of ShortcutEntry.
 */
#pragma once

// An editor for the keyboard-shortcut help without the editor: a command manager holding the
// editor's commands with their names and default keys, a menu bar built from them as each
// deliverable builds it, and the options, host and track-panel lines the panel reads and writes.

#include "support/TestFolders.h"
#include "support/Waiting.h"
#include "ui/views/ShortcutsPanel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace harlune::test
{

/** The editor's commands: id, menu text, default keys. */
class FakeCommandTarget final : public juce::ApplicationCommandTarget
{
public:
    struct Command
    {
        juce::String name;
        std::vector<juce::KeyPress> keys;
    };

    FakeCommandTarget()
    {
        // JUCE maps commandModifier to Cmd on macOS and to Ctrl elsewhere, so the text of these
        // keys differs by platform.
        const auto cmd = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
        const auto cmdShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        const juce::ModifierKeys none;
        // The text character 0 lets a KeyPress compare equal to one with the same code and
        // modifiers, whatever character that one carries.
        auto key = [] (int code, juce::ModifierKeys mods) { return juce::KeyPress (code, mods, 0); };

        // FakeMenuBar refers to these ids as plain numbers, so change both together. Command 9 is
        // in no menu, whatever the deliverable, and command 11 is the one with two default keys.
        commands = {
            { 1, { "About Harlune", {} } },
            { 2, { "Settings", { key (',', cmd) } } },
            { 3, { "Open", { key ('o', cmd) } } },
            { 4, { "Close", { key ('w', cmd) } } },
            { 5, { "Save", { key ('s', cmd) } } },
            { 6, { "Save As", { key ('s', cmdShift) } } },
            { 7, { "Audio Export", {} } },
            { 8, { "Midi Export", {} } },
            { 9, { "Quit", { key ('q', cmd) } } },
            { 10, { "Undo ", { key ('z', cmd) } } },
            { 11, { "Redo ", { key ('z', cmdShift), key ('y', cmd) } } },
            { 12, { "Select All Notes", { key ('a', cmd) } } },
            { 13, { "Delete Notes", { key (juce::KeyPress::deleteKey, none) } } },
            { 14, { "Pitch/Amplitude", { key ('1', none) } } },
            { 15, { "Timing", { key ('2', none) } } },
            { 16, { "Pitch Drawing", { key ('3', none) } } },
            { 17, { "Temporary Note", { key ('4', none) } } },
            { 18, { "Harmony", { key ('5', none) } } },
            { 19, { "Notes +/-", { key ('9', none) } } },
            { 20, { "Note View", {} } },
            { 21, { "Pitch Track View", {} } },
            { 22, { "Show Time", {} } },
            { 23, { "Show Beats", {} } },
            { 24, { "Show Chromatic Scale", {} } },
            { 25, { "Show Scale", {} } },
            { 26, { "Show Scale Colors", {} } },
            { 27, { "Show Formants", {} } },
            { 28, { "Show Tooltips", {} } },
            { 29, { "Show Pitch Lines", {} } },
            { 30, { "Show Midi Reference", {} } },
            { 52, { "Keyboard Shortcuts", {} } },
            { 53, { "Download Harlune Manual", {} } },
        };
    }

    // Ends the target chain: a command not handled here goes to no further target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        // The map is sorted by id, so commands are registered in ascending id order, not in the
        // order of the table.
        for (const auto& [id, command] : commands)
            ids.add (id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // at() throws for an unknown id, so ask only for ids that getAllCommands lists.
        const auto& command = commands.at (id);
        // The name is passed on unchanged, trailing spaces included. Description and category stay
        // empty, and flags of 0 mean enabled and not ticked.
        info.setInfo (command.name, {}, {}, 0);
        for (const auto& k : command.keys)
            info.addDefaultKeypress (k.getKeyCode(), k.getModifiers());
    }
    bool perform (const InvocationInfo&) override { return false; }

    std::map<int, Command> commands;
};

/** The editor's menu bar as one deliverable builds it, from the command manager's items. */
class FakeMenuBar final : public juce::MenuBarModel
{
public:
    // Keeps a reference only, so the manager must outlive the menu bar.
    explicit FakeMenuBar (juce::ApplicationCommandManager& m) : manager (m) {}

    // The order matters: a name's position here is the index that getMenuForIndex switches on.
    juce::StringArray getMenuBarNames() override { return { "File", "Edit", "Mode", "View", "Help" }; }

    juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
    {
        // Built afresh from the current flags on each call, so a menu fetched earlier does not
        // follow a later change of deliverable.
        juce::PopupMenu menu;
        // JUCE takes the item's text from the manager and adds nothing for an id that is not
        // registered.
        auto add = [&] (int id) { menu.addCommandItem (&manager, id); };
        switch (index)
        {
            case 0:
                if (standalone)
                {
                    add (3);
                    juce::PopupMenu recent;
                    // A plain item with no command behind it, as 1000 is not an id in the command
                    // table.
                    recent.addItem (1000, "take1.wav");
                    menu.addSubMenu ("Open Recent", recent);
                    add (4);
                    menu.addSeparator();
                    add (5);
                    add (6);
                    menu.addSeparator();
                    add (7);
                }
                add (8);
                // A plug-in's File menu is thus 8, separator, 2, while the standalone one ends
                // with 8 and has no item 2.
                if (! standalone)
                {
                    menu.addSeparator();
                    add (2);
                }
                break;
            case 1:
                add (10);
                add (11);
                menu.addSeparator();
                add (12);
                // Only a plug-in without ARA lists command 13.
                if (! standalone && ! ara)
                    add (13);
                break;
            case 2:
                for (int id : { 14, 15, 16, 17, 18 })
                    add (id);
                menu.addSeparator();
                add (19);
                break;
            case 3:
                add (20);
                add (21);
                for (int id : { 22, 23, 24, 25, 26, 27, 28, 29, 30 })
                    add (id);
                break;
            case 4:
                add (53);
                add (52);
                if (! standalone)
                    add (1);
                break;
            default:
                break;
        }
        return menu;
    }

    void menuItemSelected (int, int) override {}

    bool standalone = true;
    bool ara = false;

private:
    juce::ApplicationCommandManager& manager;
};

/** The editor side of the panel. */
class FakeShortcutsEditor final : public ShortcutsPanelEditor
{
public:
    FakeShortcutsEditor()
    {
        // The manager copies each command's info here and takes over its default keys, so editing
        // target.commands later does not reach it by itself.
        manager.registerAllCommandsForTarget (&target);
        component.setSize (1000, 600);
    }

    juce::Component& getQuickHelpHostComponent() override { return component; }
    void setQuickHelpShown (bool shown) override { commandsDisabled = shown; }
    void triggerQuickHelpUpdates() override { ++commandRefreshes; }
    juce::MenuBarModel& getMenuBarModel() override { return menus; }
    juce::ApplicationCommandManager* getCommandManager() override { return &manager; }
    bool isStandalone() const override { return menus.standalone; }
    bool hasAraBinding() const override { return menus.ara; }
    HostKind getHostKind() const override { return host; }
    bool isSnapToSemitonesOn() const override { return snapToSemitones; }
    bool isSnapCycleOn() const override { return snapCycle; }
    bool isSibilantsEditingOn() const override { return sibilants; }
    juce::String getTrackSwitchShortcutLabel() override { return switchLabel; }
    void setQuickHelpLines (std::vector<std::pair<juce::String, juce::String>> l) override
    {
        lines = std::move (l);
        // Counts calls, not changes: sending the same lines twice adds two.
        ++lineUpdates;
    }

    /** Makes it one deliverable: the standalone program, a plug-in, a plug-in bound through ARA. */
    void setDeliverable (bool standalone, bool ara)
    {
        // Stored in the menu bar alone; isStandalone and hasAraBinding read them from there, so
        // menus and getters cannot disagree.
        menus.standalone = standalone;
        menus.ara = ara;
    }

    /** The show steps of the editor: disabled commands, centred, modal, listened to. */
    void show (juce::Component& panel, juce::ComponentListener& listener)
    {
        setQuickHelpShown (true);
        // The panel needs its final size by now, since centring works from it: a 400 by 200 panel
        // in the 1000 by 600 host lands at (300, 200).
        panel.setCentrePosition (component.getWidth() / 2, component.getHeight() / 2);
        component.addAndMakeVisible (panel);
        // Takes the keyboard focus and returns at once, without waiting for the panel to close.
        panel.enterModalState (true);
        // The listener hears about the host component, not the panel. Nothing here removes it, so
        // it must be removed before it is destroyed or else outlive the component.
        component.addComponentListener (&listener);
    }

    juce::Component component;
    juce::ApplicationCommandManager manager;
    FakeCommandTarget target;
    // Declared after the manager it refers to, so it is destroyed first.
    FakeMenuBar menus { manager };
    HostKind host = HostKind::other;
    bool snapToSemitones = false, snapCycle = false, sibilants = false;
    juce::String switchLabel;
    std::vector<std::pair<juce::String, juce::String>> lines;
    int lineUpdates = 0;
    bool commandsDisabled = false;
    int commandRefreshes = 0;
};

/** A settings file in a folder of its own, deleted afterwards. */
struct TestSettings
{
    TestSettings() : folder (uniqueTestFolder ("harlune-shortcuts"))
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        // A negative delay turns off timed saving: changes reach the disk on an explicit save or
        // when the PropertiesFile is destroyed.
        options.millisecondsBeforeSaving = -1;
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Harlune.settings"), options);
    }
    ~TestSettings()
    {
        // Destroying the PropertiesFile writes unsaved changes, so it has to go first; otherwise
        // that write would bring the deleted folder back.
        file.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> file;
};

/** The labels of the rows, headers and items alike. */
inline juce::StringArray labelsOf (const std::vector<ShortcutEntry>& entries)
{
    juce::StringArray labels;
    for (const auto& e : entries)
        labels.add (e.label);
    return labels;
}

/** The rows of one section (the items after the header of that name, up to the next header). */
inline std::vector<ShortcutEntry> sectionOf (const std::vector<ShortcutEntry>& entries, const juce::String& name)
{
    std::vector<ShortcutEntry> rows;
    bool inside = false;
    for (const auto& e : entries)
    {
        if (e.isHeader != 0)
        {
            // Decided anew at each header, so two sections of the same name are joined, and an
            // unknown name gives an empty result.
            inside = e.label == name;
            continue;
        }
        if (inside)
            rows.push_back (e);
    }
    return rows;
}

// Finds the first item with this id, passing over headers even if their id matches, and returns
// null if there is none. The pointer leads into the given vector, so it must not be used once that
// vector is changed or gone, and a temporary must not be passed.
inline const ShortcutEntry* rowWithId (const std::vector<ShortcutEntry>& entries, int32_t id)
{
    for (const auto& e : entries)
        if (e.isHeader == 0 && e.id == id)
            return &e;
    return nullptr;
}

/** Lets the message loop deliver pending change messages. */
inline void deliverMessages()
{
    // A failed ASSERT leaves only this function; the calling test is marked as failed but runs on.
    ASSERT_TRUE (dispatchPendingMessages());
}

} // namespace harlune::test
