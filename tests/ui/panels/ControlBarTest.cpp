/*
 * Checks the control bar by building it in a fixture, driving its buttons and methods, and reading
 * back what reached the fixture's editor, track panel and arrangement. The fixture's flags choose
 * the setting: two false for standalone, two true for a plug-in, and a third true for an ARA
 * binding. The tests go from layout and edit modes through transport, menus and the undo history
 * popup to the choice of a display. Private parts are reached through the probe classes, and
 * handlers are mostly called directly, so no window or message loop is run here. Each test builds
 * its own fixture, so recorded calls and counters do not carry over from one test to the next.
 */
#include "ControlBarTestSupport.h"

#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Probe = ControlBarProbe;
using PanelProbe = TrackPanelProbe;

// Calls the bar's own paint() and not a snapshot, so child components are left out and the pixel
// checks see only what the bar draws behind them. The image starts out transparent and has the
// bar's size, so pixel coordinates are the bar's local ones.
juce::Image paintBackground (ControlBar& bar)
{
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    juce::Graphics g (image);
    bar.paint (g);
    return image;
}

TEST (ControlBar, StandaloneLayout)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;
    const int W = bar.getWidth();

    // Buttons that do not apply here are not merely hidden: they have no parent at all.
    EXPECT_EQ (Probe::menuButton (bar).getParentComponent(), nullptr);
    EXPECT_EQ (bar.getRecordButton().getParentComponent(), nullptr);
    EXPECT_EQ (bar.getStopButton().getX(), 42);
    EXPECT_EQ (Probe::modeLabel (bar).getX(), 222);
    // Placed from the right edge: the slider ends at W - 60, which leaves 22 px before the side
    // bar button at W - 38.
    EXPECT_EQ (bar.getVolumeSlider().getBounds(), juce::Rectangle<int> (W - 180, 19, 120, 14));
    EXPECT_TRUE (bar.getVolumeSlider().isVisible());
    EXPECT_EQ (bar.getVolumeSlider().getMinimum(), 0.0);
    EXPECT_EQ (bar.getVolumeSlider().getMaximum(), 1.2);
    EXPECT_EQ (bar.getVolume(), 1.0f);
    EXPECT_EQ (bar.getSideBarButton().getBounds(), juce::Rectangle<int> (W - 38, 13, 26, 26));
    EXPECT_TRUE (bar.getPlayButton().getClickingTogglesState());

    // The gain reaches the editor when the slider moves.
    bar.getVolumeSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (f.editor.outputVolume, 0.5f);

    EXPECT_EQ (bar.getStopButton().getTooltip(), "Stop");
    EXPECT_EQ (bar.getCycleButton().getTooltip(), "Cycle On/Off (Shortcut: C)");
    EXPECT_EQ (bar.getStopButton().getComponentID(), "");
    EXPECT_EQ (Probe::notes (bar).getTooltip(), "Notes +/- Mode (Shortcut: 9 or temporary N)");
    EXPECT_EQ (bar.getVolumeSlider().getTooltip(), "Volume Meter/Control");

    // The transport box is 156 wide: it ends before x 194.
    const auto background = paintBackground (bar);
    const float m = brightnessFactor();
    // A pair of pixels on either side of the box's right edge pins its width. The mode label
    // follows 28 px after that edge: 194 + 28 = 222.
    EXPECT_EQ (background.getPixelAt (190, 26), scaled (0xFF2E2E2E, m));
    EXPECT_NE (background.getPixelAt (200, 26), scaled (0xFF2E2E2E, m));
}

TEST (ControlBar, PluginWithoutAraLayout)
{
    test::BarFixture f (true, true);
    auto& bar = *f.bar;

    EXPECT_TRUE (Probe::menuButton (bar).isVisible());
    EXPECT_EQ (Probe::menuButton (bar).getBounds(), juce::Rectangle<int> (12, 14, 24, 24));
    EXPECT_TRUE (bar.getRecordButton().isVisible());
    EXPECT_EQ (bar.getRecordButton().getTooltip(), "Host Transfer");
    // The same 28 px gap as in the standalone layout, after a box that is wider and further right:
    // 56 + 186 + 28 = 270.
    EXPECT_EQ (Probe::modeLabel (bar).getX(), 270);
    EXPECT_EQ (bar.getVolumeSlider().getParentComponent(), nullptr);
    EXPECT_FALSE (bar.getPlayButton().getClickingTogglesState());

    for (auto* b : { &bar.getStopButton(), &bar.getRewindButton(), &bar.getPlayButton(), &bar.getForwardButton(),
                     &bar.getCycleButton() })
    {
        EXPECT_EQ (b->getTooltip(), "Transport controls not available without ARA") << b->getName();
        EXPECT_EQ (b->getComponentID(), "alwaysToolTip") << b->getName();
    }

    // The transport box is 186 wide from x 56.
    const auto background = paintBackground (bar);
    const float m = brightnessFactor();
    // The box ends at 56 + 186 = 242, so x 239 is still inside it and x 246 is outside.
    EXPECT_EQ (background.getPixelAt (239, 26), scaled (0xFF2E2E2E, m));
    EXPECT_NE (background.getPixelAt (246, 26), scaled (0xFF2E2E2E, m));

    // An ARA binding makes them usable again.
    bar.updateTransportControls (true);
    EXPECT_EQ (bar.getPlayButton().getTooltip(), "Play/Pause");
    EXPECT_EQ (bar.getPlayButton().getComponentID(), "");

    // With an ARA binding there is no record button and the modes start at 12 + 18 + 40 + 170.
    test::BarFixture bound (true, true, true);
    EXPECT_EQ (bound.bar->getRecordButton().getParentComponent(), nullptr);
    EXPECT_EQ (Probe::modeLabel (*bound.bar).getX(), 240);
}

TEST (ControlBar, ModeFiveTurnsEveryModeButtonOff)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;
    auto& panel = *f.panel.panel;
    // Something has to be selected beforehand, or the check for an empty selection after the mode
    // change would prove nothing.
    panel.selection.addToSelection (0);

    // This mode has no button of its own on the bar, so the whole group goes off, while the track
    // panel swaps its pitch correction button for the magnitude controls. It is still remembered
    // as the mode to come back to.
    bar.setEditMode (TrackPanel::overtoneMagnitudeMode);
    for (auto* b : Probe::modeButtons (bar))
        EXPECT_FALSE (b->getToggleState()) << b->getName();
    EXPECT_TRUE (PanelProbe::magSwitchButton (panel).isVisible());
    EXPECT_TRUE (PanelProbe::magnitudeRange (panel).isVisible());
    EXPECT_FALSE (PanelProbe::autoPitchCorrectButton (panel).isVisible());
    EXPECT_EQ (panel.selection.getNumSelected(), 0);
    EXPECT_EQ (bar.rememberedEditMode, 5);
    EXPECT_EQ (panel.editMode, 5);
    EXPECT_FALSE (f.editor.overtoneShown);
    EXPECT_FALSE (f.editor.harmonyShown);
    EXPECT_GT (f.editor.menuRefreshes, 0);

    bar.setEditMode (TrackPanel::harmonyMode);
    EXPECT_TRUE (f.editor.harmonyShown);
    EXPECT_TRUE (PanelProbe::harmonizerControlBar (panel).isVisible());

    // Timing and notes +/- keep the selection; the others clear it.
    for (const auto& [mode, keeps] : { std::pair { 0, true }, std::pair { 1, true }, std::pair { 4, true }, std::pair { 2, false },
                                      std::pair { 3, false }, std::pair { 6, false } })
    {
        // Selected anew on each turn because a mode that clears the selection would otherwise
        // leave the next one nothing to keep.
        panel.selection.selectOnly (0);
        bar.setEditMode (mode);
        EXPECT_EQ (panel.selection.getNumSelected(), keeps ? 1 : 0) << mode;
    }
}

TEST (ControlBar, NotesModeByKeyAndButton)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;
    auto& panel = *f.panel.panel;

    bar.setEditMode (TrackPanel::pitchDrawingMode);
    // Notes mode is laid over the remembered mode, not stored in its place: pitch drawing (2) goes
    // to 4 while it is on and comes back to 2 when it is switched off.
    bar.setTemporaryNoteSeparationMode (true);
    EXPECT_EQ (panel.editMode, 4);
    EXPECT_TRUE (bar.temporaryNotesMode);
    EXPECT_TRUE (Probe::notes (bar).getToggleState());
    EXPECT_FALSE (panel.editModeIsTemporary);    // temporary only over mode 0
    bar.setTemporaryNoteSeparationMode (false);
    EXPECT_EQ (panel.editMode, 2);
    EXPECT_FALSE (bar.temporaryNotesMode);

    // The button: on returns to the remembered mode, off selects notes +/-.
    Probe::notes (bar).onClick();
    // Calling onClick runs the handler alone, without the button flipping itself first. The
    // handler therefore acts on the state the button shows: off gives mode 4, and the second call,
    // with it on, gives mode 2 again.
    EXPECT_EQ (panel.editMode, 4);
    Probe::notes (bar).onClick();
    EXPECT_EQ (panel.editMode, 2);

    // setEditMode (4) is temporary only with the temporary notes mode over remembered mode 0.
    struct Case { int remembered; bool temporaryNotes; bool temporary; };
    for (const auto& c : { Case { 0, true, true }, Case { 1, true, false }, Case { 0, false, false } })
    {
        // This comes first because it sets the remembered mode that the later switch to mode 4 is
        // judged by.
        bar.setEditMode (c.remembered);
        bar.temporaryNotesMode = c.temporaryNotes;
        bar.setEditMode (TrackPanel::notesPlusMinusMode);
        EXPECT_EQ (panel.editModeIsTemporary, c.temporary) << c.remembered << " " << c.temporaryNotes;
        // Mode 4 does not overwrite the remembered mode; if it did, there would be nothing to
        // return to.
        EXPECT_EQ (bar.rememberedEditMode, c.remembered);
        // Cleared so that the next case sets its remembered mode without the flag of this one.
        bar.temporaryNotesMode = false;
    }
}

TEST (ControlBar, NothingChangesWhileTheMouseIsHeldInTheTrackPanel)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;
    auto& panel = *f.panel.panel;
    // Stands for a drag in progress. Both ways of changing the mode must then be refused as a
    // whole: mode, flag and button stay as they were, and no layout is requested.
    f.editor.mouseHeld = true;

    bar.setEditMode (TrackPanel::timingMode);
    bar.setTemporaryNoteSeparationMode (true);
    EXPECT_EQ (panel.editMode, 0);
    EXPECT_FALSE (bar.temporaryNotesMode);
    EXPECT_TRUE (Probe::modeButtons (bar)[0]->getToggleState());
    EXPECT_EQ (f.editor.layouts, 0);
}

TEST (ControlBar, AModeChangeDiscardsAnOpenCorrection)
{
    test::BarFixture f (false, false);
    auto& panel = *f.panel.panel;
    panel.showAutoPitchCorrectPanel();
    ASSERT_TRUE (panel.getAutoPitchCorrectPanel().isVisible());

    // Choosing a mode must also take the correction panel out of its parent, not just hide it.
    f.bar->setEditMode (TrackPanel::timingMode);
    EXPECT_FALSE (panel.getAutoPitchCorrectPanel().isVisible());
    EXPECT_EQ (panel.getAutoPitchCorrectPanel().getParentComponent(), nullptr);
}

TEST (ControlBar, RewindAndForwardGoByBars)
{
    struct Case { bool forward; double from; float timeline; float expected; };
    const std::vector<Case> cases {
        { false, 4.0, 60.0f, 2.0f },
        { false, 0.005, 60.0f, 0.0f },
        { false, 3.0, 60.0f, 2.0f },
        { true, 4.0, 60.0f, 6.0f },
        { true, 3.0, 60.0f, 4.0f },
        { true, 4.0, 5.0f, 5.0f },     // never past the timeline
    };
    for (const auto& c : cases)
    {
        // A fresh fixture for each case, so that exactly one recorded position is expected.
        test::BarFixture f (false, false);
        f.panel.panel->timelineLength = c.timeline;
        f.editor.playTime = c.from;
        f.editor.transportState = 1;
        (c.forward ? f.bar->getForwardButton() : f.bar->getRewindButton()).onClick();
        ASSERT_EQ (f.editor.positions.size(), 1u) << c.from;
        // The cases use bars of 2 seconds. From 3.0, in the middle of a bar, rewind goes to its
        // start at 2.0 and forward to the next at 4.0; from 4.0, already on a bar line, they go a
        // whole bar to 2.0 and 6.0. Positions are recorded in samples at 44100 per second, so 6.0
        // becomes 264600.
        EXPECT_EQ (f.editor.positions[0].first, (int32_t) std::lround (c.expected * 44100.0)) << c.forward << " " << c.from;
        EXPECT_TRUE (f.editor.positions[0].second);   // fades while playing
    }

    // Bound to the host: the host's position moves, by request.
    test::BarFixture bound (true, true, true);
    // With a binding the bar works from the host's position, 4.0 here, and asks the host to move.
    // The editor's own position list must stay empty, or both transports would be moved.
    bound.editor.hostPosition = 4.0;
    bound.bar->getForwardButton().onClick();
    EXPECT_EQ (bound.editor.hostPosition, 6.0);
    ASSERT_EQ (bound.editor.hostRequests.size(), 1u);
    EXPECT_EQ (bound.editor.hostRequests[0], (std::pair<bool, double> { false, 6.0 }));
    EXPECT_TRUE (bound.editor.positions.empty());

    // A plug-in without ARA does nothing.
    test::BarFixture unbound (true, true, false);
    unbound.bar->getRewindButton().onClick();
    unbound.bar->getStopButton().onClick();
    EXPECT_TRUE (unbound.editor.positions.empty());
    EXPECT_TRUE (unbound.editor.hostRequests.empty());
    EXPECT_EQ (unbound.editor.hostStops, 0);
}

TEST (ControlBar, StopOwnAndHostTransport)
{
    test::BarFixture own (false, false);
    own.editor.transportState = 1;
    own.bar->getStopButton().onClick();
    // Stopping the own transport does more than change its state: rendering goes back to realtime,
    // processing is switched off and the position returns to 0. Unlike the jumps by bars during
    // playback, this move is recorded without a fade.
    EXPECT_TRUE (own.editor.realtimeRendering);
    EXPECT_EQ (own.editor.transportState, 0);
    EXPECT_FALSE (own.editor.processingEnabled);
    ASSERT_EQ (own.editor.positions.size(), 1u);
    EXPECT_EQ (own.editor.positions[0], (std::pair<int32_t, bool> { 0, false }));

    test::BarFixture bound (true, true, true);
    bound.editor.transportState = 1;
    bound.editor.hostPosition = 7.0;
    bound.bar->getStopButton().onClick();
    // The host gets both a stop and a request to go to 0. The first value of the request is true
    // here, whereas a jump by bars sends false.
    EXPECT_EQ (bound.editor.hostStops, 1);
    EXPECT_EQ (bound.editor.hostPosition, 0.0);
    ASSERT_EQ (bound.editor.hostRequests.size(), 1u);
    EXPECT_EQ (bound.editor.hostRequests[0], (std::pair<bool, double> { true, 0.0 }));
}

TEST (ControlBar, SideBarCycleAndRecord)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;

    bar.toggleSideBar();
    EXPECT_TRUE (f.editor.sideBarShown);
    EXPECT_TRUE (f.panel.settings.getBoolValue ("ShowSidebar"));
    EXPECT_EQ (f.editor.layouts, 1);
    bar.toggleSideBar();
    // The default passed is true, so a false result can come only from a stored value; a missing
    // entry would fail the check.
    EXPECT_FALSE (f.panel.settings.getBoolValue ("ShowSidebar", true));

    bar.toggleCycle();
    EXPECT_TRUE (f.editor.cycle);
    // toggleCycle() is called directly and so is not held back by the button itself: the method
    // has to look at whether the button is enabled. Of the three calls only the first counts,
    // which is why one change is expected at the end.
    bar.getCycleButton().setEnabled (false);
    bar.toggleCycle();
    EXPECT_TRUE (f.editor.cycle);
    bar.getCycleButton().setEnabled (true);
    bar.setEnabled (false);     // a disabled parent counts too
    bar.toggleCycle();
    EXPECT_EQ (f.editor.cycleChanges, 1);
    bar.setEnabled (true);

    test::BarFixture plugin (true, true);
    // The notification is sent synchronously, so the armed state can be checked on the next line
    // without running messages.
    plugin.bar->getRecordButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (plugin.editor.recordingArmed);
    plugin.bar->getRecordButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (plugin.editor.recordingArmed);
}

TEST (ControlBar, ViewButtonsAndTheColourModeMenu)
{
    test::BarFixture f (false, false);
    auto& bar = *f.bar;
    auto& document = f.panel.arrangement;

    Probe::pitchTrackView (bar).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (f.editor.pitchTrackView);
    EXPECT_FALSE (Probe::noteView (bar).getToggleState());
    EXPECT_GT (f.editor.gainShapeUpdates, 0);

    // A dismissed menu changes no flag; a choice switches the pitch-track view on.
    Probe::noteView (bar).setToggleState (true, juce::sendNotificationSync);
    // Taken as a baseline because the view switches above refresh the menus too; the dismissed
    // menu must add exactly one.
    const int refreshes = f.editor.menuRefreshes;
    Probe::colourModeChosen (bar, 0);
    EXPECT_TRUE (f.editor.colourRelativeToNote);
    EXPECT_FALSE (Probe::pitchTrackView (bar).getToggleState());
    EXPECT_EQ (f.editor.menuRefreshes, refreshes + 1);

    // Choice 2 clears the flag and choice 1 sets it. Editor and arrangement each hold a copy, and
    // both have to follow. The note view was on before, so this also shows the switch to the
    // pitch-track view.
    Probe::colourModeChosen (bar, 2);
    EXPECT_FALSE (f.editor.colourRelativeToNote);
    EXPECT_FALSE (document.colourRelativeToNote);
    EXPECT_TRUE (Probe::pitchTrackView (bar).getToggleState());
    EXPECT_TRUE (f.editor.pitchTrackView);
    Probe::colourModeChosen (bar, 1);
    EXPECT_TRUE (document.colourRelativeToNote);
}

TEST (ControlBar, ThePluginMenuHoldsTheEditorsMenus)
{
    test::BarFixture f (true, true);
    auto& menu = Probe::buildMenu (*f.bar);

    std::vector<juce::String> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Flattens the menu to one string per entry, with separators as a dash and submenus in
        // brackets, so that order, grouping and kind are compared at once.
        entries.push_back (item.isSeparator ? "-" : item.subMenu != nullptr ? "[" + item.text + "]" : item.text);
    }
    const std::vector<juce::String> expected { "File 1", "File 2", "-", "Edit 1", "Edit 2", "-", "[Mode]", "[View]",
                                               "-", "Help 1", "Help 2", "-" };
    EXPECT_EQ (entries, expected);

    // Set without a notification so that the button's handlers do not run; only the state that
    // closing has to reset is prepared.
    Probe::menuButton (*f.bar).setToggleState (true, juce::dontSendNotification);
    // Both results close the menu, but only 1003 may reach the editor as a chosen item; 101 must
    // not be passed on.
    Probe::menuClosed (*f.bar, 101);
    Probe::menuClosed (*f.bar, 1003);
    EXPECT_EQ (f.editor.selectedItems, std::vector<int> { 1003 });
    EXPECT_FALSE (Probe::menuButton (*f.bar).getToggleState());
}

// Adds 30 undo steps, enough rows to overflow the popup, so that the scrolling can be tested.
struct HistoryFixture : test::BarFixture
{
    HistoryFixture() : test::BarFixture (false, false)
    {
        for (int i = 0; i < 30; ++i)
            panel.arrangement.pushUndoStep ({}, -1);
    }
};

TEST (ControlBar, TheHistoryScrollsToTheCurrentRow)
{
    HistoryFixture f;
    auto& bar = *f.bar;
    // The list has the newest step on top and its position counts the steps undone, so 25 undos
    // out of 30 make row 25 the current one.
    for (int i = 0; i < 25; ++i)
        f.panel.arrangement.undo (false);

    bar.showUndoRedoHistory();
    auto& history = bar.getHistory();
    auto& list = history.getList();
    ASSERT_EQ (history.getParentComponent(), &f.editor.component);
    // 30 rows of 20 px (+ 6) are more than the 324 px popup shows: 246 px of them.
    ASSERT_EQ (history.getViewport().getViewHeight(), 324 - 78);
    // Scrolled just far enough to show the current row at the bottom: row 25 ends at 20 * 25 + 20
    // = 520, and 520 - 246 = 274.
    EXPECT_EQ (history.getViewport().getViewPositionY(), 20 * 25 - 246 + 20);
    // Moved to the top by hand, so the check after the update proves that the update scrolls back
    // by itself.
    history.getViewport().setViewPosition (0, 0);

    bar.updateUndoRedoHistory();
    EXPECT_EQ (history.getNumRows(), 30);
    EXPECT_EQ (list.currentPosition, 25);
    EXPECT_EQ (history.getViewport().getViewPositionY(), 20 * 25 - 246 + 20);

    // A line above the current one redoes.
    list.hoverPosition = 3;
    bar.updateUndoRedoHistory();
    EXPECT_TRUE (list.redoHover);
    EXPECT_TRUE (history.redoHighlighted);
    EXPECT_FALSE (list.undoHover);

    // Unconfirmed drawn curves count above the index in pitch drawing mode.
    f.panel.panel->editMode = TrackPanel::pitchDrawingMode;
    f.panel.panel->drawingHistory.resize (2);
    f.panel.panel->drawingHistoryIndex = 1;
    bar.updateUndoRedoHistory();
    // With two drawn curves and the index at 1, the current row moves up from 25 to 23 although
    // the arrangement's own history has not changed.
    EXPECT_EQ (list.currentPosition, 23);
    f.panel.panel->drawingHistory.clear();
    f.panel.panel->drawingHistoryIndex = -1;
}

TEST (ControlBar, TheHistoryOpensBelowItsButtonInsideTheEditor)
{
    HistoryFixture f;
    auto& bar = *f.bar;
    auto& history = bar.getHistory();
    // The popup is a child of the editor component, not of the bar, so the button's bounds are
    // converted to the editor's coordinates before they are compared.
    const auto button = f.editor.component.getLocalArea (&Probe::history (bar), Probe::history (bar).getLocalBounds());

    bar.showUndoRedoHistory();
    EXPECT_EQ (history.getPosition(), juce::Point<int> (button.getX(), button.getBottom()));
    EXPECT_TRUE (Probe::history (bar).getToggleState());
    history.hide();
    EXPECT_FALSE (Probe::history (bar).getToggleState());
    EXPECT_EQ (history.getParentComponent(), nullptr);

    // Near the right edge it is shifted left to end 10 px inside, never right.
    f.editor.component.setSize (button.getX() + 100, 700);
    bar.showUndoRedoHistory();
    EXPECT_EQ (history.getRight(), f.editor.component.getWidth() - 10);
    EXPECT_EQ (history.getY(), button.getBottom());
    bar.toggleUndoRedoHistory();
    EXPECT_EQ (history.getParentComponent(), nullptr);
}

TEST (ControlBar, AClickOnTheHistoryButtonWhileItShowsClosesIt)
{
    HistoryFixture f;
    auto& bar = *f.bar;
    auto& history = bar.getHistory();
    auto& button = Probe::history (bar);
    bar.showUndoRedoHistory();
    ASSERT_TRUE (history.isVisible());

    // The popup, as a global listener, hears the press first and closes; then the click reaches
    // the button, whose handler must not open it again.
    const auto now = juce::Time::getCurrentTime();
    // The button is given as the event's component, which is how the popup can tell a press on its
    // own button from one elsewhere.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &button, &button, now, {}, now, 1, false);
    history.mouseDown (press);
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_TRUE (bar.historyJustClosed);
    button.onClick();
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_FALSE (button.getToggleState());
    // The flag swallows one click only. Left set, it would make the next click on the button do
    // nothing.
    EXPECT_FALSE (bar.historyJustClosed);

    // A later click opens it again; a press elsewhere closes it without that flag.
    button.onClick();
    EXPECT_EQ (history.getParentComponent(), &f.editor.component);
    const juce::MouseEvent elsewhere (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &f.editor.component, &f.editor.component, now, {}, now, 1, false);
    history.mouseDown (elsewhere);
    EXPECT_EQ (history.getParentComponent(), nullptr);
    EXPECT_FALSE (bar.historyJustClosed);
    EXPECT_FALSE (button.getToggleState());
}

TEST (ControlBar, TheDoubleClickFillsTheDisplayUnderTheClick)
{
    // Fills in only the two areas that the lookup is tested with: the whole display, and the part
    // of it that remains beside system bars.
    auto display = [] (juce::Rectangle<int> total, juce::Rectangle<int> user) {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = user;
        return d;
    };
    juce::Array<juce::Displays::Display> displays;
    displays.add (display ({ 0, 0, 1000, 800 }, { 0, 25, 1000, 775 }));
    displays.add (display ({ 1000, 0, 1000, 800 }, { 1000, 0, 1000, 760 }));

    // The result is the usable area, not the whole display: a point on the first one gives a
    // rectangle that starts at y 25.
    EXPECT_EQ (ControlBar::userAreaForPoint (displays, { 500, 400 }), juce::Rectangle<int> (0, 25, 1000, 775));
    EXPECT_EQ (ControlBar::userAreaForPoint (displays, { 1500, 10 }), juce::Rectangle<int> (1000, 0, 1000, 760));
    EXPECT_EQ (ControlBar::userAreaForPoint (displays, { 2600, 400 }), juce::Rectangle<int> (1000, 0, 1000, 760));  // nearest
    // The point lies 100 px below the edge where the two displays meet, equally far from both, so
    // the order in the array decides.
    EXPECT_EQ (ControlBar::userAreaForPoint (displays, { 1000, 900 }), juce::Rectangle<int> (1000, 0, 1000, 760));  // a tie: the later
    // With no displays there is nothing to choose from, and the result is empty instead of a zero
    // rectangle.
    EXPECT_FALSE (ControlBar::userAreaForPoint ({}, { 0, 0 }).has_value());
}

} // namespace
} // namespace harlune
