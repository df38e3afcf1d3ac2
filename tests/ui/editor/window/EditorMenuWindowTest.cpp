// An editor in a real window under its in-window menu bar: the menus' items and the default keys
// run their commands through the framework's routing, and what the window looks like with the
// menu bar and with the keyboard-focus notice (snapshots go to $HARLUNE_SCREENSHOT_DIR when set).

#include "support/SteppedClock.h"
#include "support/Waiting.h"
#include "ui/editor/EditorCommands.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/SaveFileChooser.h"
#include "ui/panels/PanelFactory.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

void saveSnapshot (juce::Component& c, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {});
    if (dir.isEmpty())
        return;
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    juce::FileOutputStream out (juce::File (dir).getChildFile (name));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** An editor that notes the commands it performs. Quit and the manual are noted only: the one
    would end the test program, the other open a browser. */
class RecordingEditor final : public MainComponent
{
public:
    using MainComponent::MainComponent;

    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        if (info.commandID == EditorCommand::quit || info.commandID == EditorCommand::downloadManual)
            return true;
        return MainComponent::perform (info);
    }

    std::vector<int> performed;
};

/** The standalone program's "Harlune" menu (About, Settings, Quit) before the editor's five, as
    the main window puts it; the editor stays the model of those. */
class ApplicationMenuStandIn final : public juce::MenuBarModel
{
public:
    ApplicationMenuStandIn (MainComponent& e, juce::ApplicationCommandManager& m) : editor (e), commands (m) {}

    juce::StringArray getMenuBarNames() override
    {
        auto names = editor.getMenuBarNames();
        names.insert (0, "Harlune");
        return names;
    }
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override
    {
        if (index > 0)
            return editor.getMenuForIndex (index - 1, name);
        juce::PopupMenu menu;
        menu.addCommandItem (&commands, EditorCommand::about);
        menu.addCommandItem (&commands, EditorCommand::settings);
        menu.addSeparator();
        menu.addCommandItem (&commands, EditorCommand::quit);
        return menu;
    }
    void menuItemSelected (int id, int index) override { editor.menuItemSelected (id, index - 1); }

private:
    MainComponent& editor;
    juce::ApplicationCommandManager& commands;
};

struct NoSave final : SaveFileChooser
{
    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
    {
        return std::nullopt;
    }
};

struct Owner final : FileManagementPanel
{
    void closeTab (MainComponent&, bool) override { ++closes; }
    void showOpenFileDialog() override { ++opens; }
    int getNumTabs() const override { return 1; }
    void updateEditedMark() override {}
    void addToRecentFiles (const juce::String&) override {}
    int closes = 0, opens = 0;
};

/** The window: the menu bar over the editor. */
struct EditorWindow : juce::DocumentWindow
{
    EditorWindow (juce::MenuBarModel& model, juce::Component& editor)
        : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true), menuBar (&model)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        content.addAndMakeVisible (menuBar);
        content.addAndMakeVisible (editor);
        content.setSize (1000, 624);
        menuBar.setBounds (0, 0, 1000, 24);
        editor.setBounds (0, 24, 1000, 600);
        setContentNonOwned (&content, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }
    void closeButtonPressed() override {}

    juce::Component content;
    juce::MenuBarComponent menuBar;
};

class EditorMenuWindow : public ::testing::Test
{
protected:
    void closeOverlays()
    {
        for (auto* panel : { &editor.getAboutPanel().getComponent(), &editor.getSettingsPanel().getComponent(),
                             &editor.getShortcutsPanel().getComponent() })
            if (panel->getParentComponent() != nullptr)
                editor.closeOverlayPanel (*panel);
        if (editor.getExportDialog().isCurrentlyModal())
            editor.getExportDialog().close();
    }

    /** A document with a track: saving and exporting are offered only with one. */
    void addTrack()
    {
        auto& document = editor.getArrangement();
        const juce::ScopedLock sl (editor.getDocumentLock());
        document.insertSource (0, makeSteadyAnalysis (document, 0, 1800, 44100.0));
        document.addClip (0, std::make_unique<Clip> (document, 0, 0.0, 10.0, 0.0, 1.0, "clip"));
    }

    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    Owner owner;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    RecordingEditor editor { &standalone, nullptr, &owner, &commands, settings.get(), false };
    NoSave noSave;
    ApplicationMenuStandIn model { editor, commands };
};

TEST_F (EditorMenuWindow, EveryMenuItemRunsItsCommand)
{
    editor.setSaveChooser (&noSave);
    EditorWindow window (model, editor);
    ASSERT_TRUE (dispatchPendingMessages());
    saveSnapshot (window, "editor-menu-bar.png");

    // A track, and one undo step so that Undo is enabled.
    addTrack();
    EditRecord record;
    record.kind = editNotePitch;
    editor.getArrangement().pushUndoStep ({ record }, -1);

    std::vector<int> offered;
    const auto names = model.getMenuBarNames();
    for (int index = 0; index < names.size(); ++index)
    {
        const auto menu = model.getMenuForIndex (index, names[index]);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.commandManager == nullptr || item.isSeparator)
                continue;
            // What the menu bar does with a chosen command item.
            const int id = item.itemID;
            if (! item.isEnabled)
                continue;
            offered.push_back (id);
            editor.performed.clear();
            commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (id), false);
            if (id >= 22 && id <= 31)
            {
                // The side bar's view commands: the editor passes them on to its side bar.
                EXPECT_TRUE (editor.performed.empty()) << id;
                juce::ApplicationCommandInfo info (id);
                EXPECT_EQ (commands.getTargetForCommand (id, info), editor.getSideBar().getCommandTarget()) << id;
            }
            else
            {
                EXPECT_EQ (editor.performed, (std::vector<int> { id })) << names[index] << " " << id;
            }
            closeOverlays();
            ASSERT_TRUE (dispatchPendingMessages());
        }
    }
    // Undo ran: Redo is offered now.
    {
        const auto edit = model.getMenuForIndex (2, "Edit");
        for (juce::PopupMenu::MenuItemIterator it (edit); it.next();)
            if (it.getItem().itemID == EditorCommand::redo && it.getItem().isEnabled)
                offered.push_back (EditorCommand::redo);
        editor.performed.clear();
        commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (EditorCommand::redo), false);
        EXPECT_EQ (editor.performed, (std::vector<int> { EditorCommand::redo }));
    }
    // The side bar's view commands sit in the View menu; 26 and 30 follow their toggles, which
    // are disabled in a fresh standalone editor.
    EXPECT_EQ (offered, (std::vector<int> { 1, 2, 9, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                            23, 24, 25, 27, 28, 29, 53, 52, 11 }));

    // The Edit menu open under the bar (inside the window), for the record.
    window.menuBar.showMenu (2);
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (dispatchUntil ([&] { return (menuWindow = findMenuWindow (&window)) != nullptr; }));
    saveSnapshot (*menuWindow, "editor-edit-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (dispatchUntil ([&] { return owner.closes > 0; }));   // posted
    EXPECT_EQ (owner.opens, 1);
    EXPECT_EQ (owner.closes, 1);
}

TEST_F (EditorMenuWindow, EveryDefaultKeyReachesItsCommandThroughTheWindow)
{
    editor.setSaveChooser (&noSave);
    EditorWindow window (model, editor);
    ASSERT_TRUE (focus (editor));
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    addTrack();
    EditRecord record;
    record.kind = editNotePitch;
    editor.getArrangement().pushUndoStep ({ record }, -1);

    const juce::ModifierKeys cmd (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys cmdShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    const std::vector<std::pair<juce::KeyPress, int>> keys {
        { juce::KeyPress ('o', cmd, 0), 3 },      { juce::KeyPress ('w', cmd, 0), 4 },
        { juce::KeyPress ('s', cmd, 0), 5 },      { juce::KeyPress ('s', cmdShift, 0), 6 },
        { juce::KeyPress ('q', cmd, 0), 9 },      { juce::KeyPress ('z', cmd, 0), 10 },
        { juce::KeyPress ('z', cmdShift, 0), 11 }, { juce::KeyPress ('z', cmd, 0), 10 },
        { juce::KeyPress ('y', cmd, 0), 11 },     { juce::KeyPress ('a', cmd, 0), 12 },
        { juce::KeyPress (',', cmd, 0), 2 },      { juce::KeyPress ('1'), 14 },
        { juce::KeyPress ('2'), 15 },             { juce::KeyPress ('3'), 16 },
        { juce::KeyPress ('4'), 17 },             { juce::KeyPress ('5'), 18 },
        { juce::KeyPress ('9'), 19 },
    };
    for (const auto& [key, id] : keys)
    {
        editor.performed.clear();
        EXPECT_TRUE (peer->handleKeyPress (key)) << key.getTextDescription();
        EXPECT_EQ (editor.performed, (std::vector<int> { id })) << key.getTextDescription();
        closeOverlays();
        ASSERT_TRUE (focus (editor));
    }
    EXPECT_EQ (editor.getTrackPanel().editMode, TrackPanel::notesPlusMinusMode);

    // Keys of the editor's own table, through the same route.
    auto& panel = editor.getTrackPanel();
    editor.performed.clear();
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('+', cmd, 0)));
    EXPECT_TRUE (panel.isTimerRunning (TrackPanel::keyZoomTimer));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('x', cmdShift, 0)));
    EXPECT_TRUE (editor.performed.empty());
    panel.stopTimer (TrackPanel::keyZoomTimer);
}

TEST (EditorFocusWindow, APlugInEditorGrabsTheFocusOnMouseEnterAndShowsTheNotice)
{
    PanelCalls calls;
    calls.mouseEnterFocus = true;
    RecordingPanelFactory factory (calls);
    ScopedPanelFactory installed (factory);
    auto settings = makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& editor = base.editor;
    SteppedClock clock;
    MainComponentProbe::useClock (editor, clock);

    juce::Component host;
    host.setSize (1000, 600);
    host.addAndMakeVisible (editor);
    editor.setBounds (host.getLocalBounds());
    struct Window : juce::DocumentWindow
    {
        Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setTitleBarHeight (0); }
        void closeButtonPressed() override {}
    } window;
    window.setContentNonOwned (&host, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    ASSERT_TRUE (focusWindow (window));

    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    editor.mouseEnter (juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, {}, now,
                                         0, false));
    EXPECT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_FLOAT_EQ (editor.getFocusNoticeFade(), 1.0f);
    saveSnapshot (window, "editor-focus-notice.png");
    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
    // The notice's fill at the right of the control bar's area.
    EXPECT_EQ (snapshot.getPixelAt (1000 - 170, 14), juce::Colour (0x2A, 0x2A, 0x2A).withMultipliedBrightness (1.25f));

    // It fades out (the editor registry's timer steps it) and ends after 1500 ms.
    clock.advance (750);
    editor.stepFocusNotice();
    EXPECT_FLOAT_EQ (editor.getFocusNoticeFade(), 0.5f);
    clock.advance (749);
    editor.stepFocusNotice();
    EXPECT_GT (editor.getFocusNoticeFade(), 0.0f);
    clock.advance (1);
    editor.stepFocusNotice();
    EXPECT_LT (editor.getFocusNoticeFade(), 0.0f);
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (EditorRegistryWindow, DeferredLoadMessagesComeOnceAndOnlyOnceThePlugInEditorShows)
{
    MainComponentManager manager;
    auto settings = test::makeSettings();
    PluginBase base (nullptr, settings.get());
    auto& editor = base.editor;
    editor.damagedDataFlag = true;
    const auto shown = [&editor] { return editor.getInformationWindows().size(); };

    manager.tick();
    EXPECT_EQ (shown(), 0u);   // not on screen yet

    juce::DocumentWindow window ("Harlune", juce::Colours::black, 0, true);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());
    ASSERT_TRUE (editor.isShowing());
    manager.tick();
    editor.damagedDataFlag = true;   // a second load problem before the next tick shows nothing more
    manager.tick();
    EXPECT_EQ (shown(), 1u);
    EXPECT_TRUE (editor.deferredMessagesShown);
    window.clearContentComponent();
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

using namespace harlune::test;

TEST (EditorFocusWindow, AnIntakeRunLeavesTheKeyboardFocusWithAPanelShownOverTheEditor)
{
    // The intake runs again once the last analysis is gone, after the notes are shown: the user
    // may have opened the settings panel meanwhile, whose keys (Escape, Return) must keep working.
    PanelFactory factory;
    const ScopedPanelFactory installed (factory);
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    struct Window : juce::DocumentWindow
    {
        Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setTitleBarHeight (0); }
        void closeButtonPressed() override {}
    } window;
    window.setContentNonOwned (&editor, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    ASSERT_TRUE (focusWindow (window));

    // Without a panel the run takes the focus to the editor.
    editor.getTrackPanel().grabKeyboardFocus();
    editor.processTrackSource();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (editor.hasKeyboardFocus (false));

    editor.showSettingsPanel();
    auto& panel = editor.getSettingsPanel().getComponent();
    ASSERT_TRUE (panel.hasKeyboardFocus (true));
    editor.processTrackSource();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_TRUE (panel.hasKeyboardFocus (true));

    // Escape reaches the panel and closes it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    for (auto* c = focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)))
            break;
    EXPECT_FALSE (panel.isShowing());
}

} // namespace
} // namespace harlune
