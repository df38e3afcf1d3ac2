/*
 * Checks the buttons, sliders and small panels that float over a track panel: where they sit, when
 * they show and what a click on them does. A test builds a PanelFixture, sets answers on its fake
 * editor or fields on the panel, calls a layout, mode, timer or click handler directly, and reads
 * the result back through Probe. Overlay positions are in the panel's own coordinates, so they
 * move with the scroll position. A value assigned straight to a field shows up only after the next
 * layout or mode call, so the order of the two matters.
 */
#include "TrackPanelTestSupport.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Probe = TrackPanelProbe;

TEST (TrackPanelControls, StartingZoomAndTheTrackSwitcherButtonByProgramKind)
{
    {
        // The starting zoom depends on the program kind: 450 and 350 here, 350 and 250 in the
        // plugin below, with the amplitude slider at 500 in both. Standalone, the chooser button
        // is not even a child of the panel, which is stronger than being hidden.
        test::PanelFixture standalone;
        auto& p = *standalone.panel;
        EXPECT_EQ (Probe::horizontalZoom (p).getValue(), 450.0);
        EXPECT_EQ (Probe::verticalZoom (p).getValue(), 350.0);
        EXPECT_EQ (Probe::amplitudeZoom (p).getValue(), 500.0);
        EXPECT_EQ (Probe::trackChooserButton (p).getParentComponent(), nullptr);
        EXPECT_FALSE (Probe::magnitudeRange (p).isVisible());
        EXPECT_FALSE (Probe::magSwitchButton (p).isVisible());
        EXPECT_FALSE (Probe::harmonizerControlBar (p).isVisible());
        EXPECT_FALSE (p.isMacOS26);
    }
    {
        test::PanelFixture plugin (true);
        auto& p = *plugin.panel;
        EXPECT_EQ (Probe::horizontalZoom (p).getValue(), 350.0);
        EXPECT_EQ (Probe::verticalZoom (p).getValue(), 250.0);
        EXPECT_EQ (Probe::amplitudeZoom (p).getValue(), 500.0);
        EXPECT_EQ (Probe::trackChooserButton (p).getParentComponent(), &p);
        EXPECT_FALSE (Probe::trackChooserButton (p).isVisible());   // no tracks to switch to

        // Changing the fake's answer does nothing by itself; the button appears once
        // refTracksChanged() makes the panel ask again.
        plugin.editor.switcherTracks = true;
        p.refTracksChanged();
        EXPECT_TRUE (Probe::trackChooserButton (p).isVisible());
    }
}

TEST (TrackPanelControls, MacOS26FlagIsOffHereUnlessATestSetsIt)
{
    // The switch is static, so it outlives this fixture. It is set before the panel is built and
    // put back afterwards, or tests that run later in the same process would see it on.
    TrackPanel::setMacOS26ForTesting (true);
    {
        test::PanelFixture f;
        EXPECT_TRUE (f.panel->isMacOS26);
    }
    TrackPanel::setMacOS26ForTesting (false);
    test::PanelFixture f;
    EXPECT_FALSE (f.panel->isMacOS26);
}

TEST (TrackPanelControls, TheStartingValuesReachTheScalesAfterConstruction)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    // The constructor posts the starting slider values instead of applying them, so the scales are
    // right only after the message queue has run.
    ASSERT_TRUE (test::dispatchPendingMessages());
    // The vertical zoom is linear in the slider: 350 of 1000 gives 10 + 110 x 0.35 = 48.5 pixels
    // per semitone.
    EXPECT_FLOAT_EQ (p.pixelsPerSemitone, 10.0f + 110.0f * 0.35f);
    const float fraction = 0.45f;
    // The horizontal zoom goes with the square of the slider, which gives finer steps at the wide
    // end. With a 900 pixel viewport and 8 pixel scroll bars the minimum is 892 / 60 = 14.87, so
    // 450 gives about 214.4 pixels per second.
    EXPECT_FLOAT_EQ (p.pixelsPerSecond, p.minPixelsPerSecond + (1000.0f - p.minPixelsPerSecond) * fraction * fraction);
}

/** A 900 x 500 viewport without scroll bars, the panel scrolled to (-300, -200). */
struct Scrolled : test::PanelFixture
{
    explicit Scrolled (bool plugin = true, int height = 500) : test::PanelFixture (plugin, 900, height)
    {
        // The first two flags hide the bars, the last two still allow scrolling without them. The
        // view then keeps its full 900 x 500, which the round numbers in the layout tables rely
        // on.
        viewport.setScrollBarsShown (false, false, true, true);
        // Applying the zoom resizes the panel, so the scroll position is set only afterwards.
        settle();
        panel->setTopLeftPosition (-300, -200);
    }
};

TEST (TrackPanelControls, OverlayLayoutTable)
{
    Scrolled f;
    auto& p = *f.panel;
    // The flag has to be set before the correction panel opens: layoutOverlayControls() is not
    // called before the checks, so opening the panel must lay out the overlay with the balance
    // slider in it.
    f.editor.backgroundTrack = true;
    Probe::openAutoPitchCorrectPanel (p);

    // L = 300, T = 200, R = 1200, B = 700.
    struct Row { juce::Component* c; juce::Rectangle<int> bounds; };
    // Each control keeps a fixed distance to an edge of the view. The horizontal slider starts at
    // R - 189 = 1011 and B - 28 = 672, and the order button is centred on L + 450 = 750. The first
    // two buttons share one place because they belong to different edit modes and are not shown
    // together.
    const Row rows[] = {
        { &Probe::autoPitchCorrectButton (p), { 1170, 206, 22, 22 } },
        { &Probe::magSwitchButton (p),        { 1170, 206, 22, 22 } },
        { &Probe::horizontalZoom (p),         { 1011, 672, 145, 20 } },
        { &Probe::verticalZoom (p),           { 1168, 530, 20, 100 } },
        { &Probe::amplitudeZoom (p),          { 1168, 450, 20, 70 } },
        { &Probe::magnitudeRange (p),         { 350, 207, 120, 18 } },
        { &Probe::verticalZoomButton (p),     { 1166, 639, 24, 22 } },
        { &Probe::backgroundBalance (p),      { 1010, 207, 150, 20 } },
        { &Probe::viewOrderButton (p),        { 700, 672, 100, 18 } },
        { &Probe::overviewButton (p),         { 1166, 670, 24, 22 } },
        { &Probe::trackChooserButton (p),     { 306, 206, 22, 22 } },
        { &Probe::autoPitchCorrectPanel (p),  { 904, 206, 290, 235 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.c->getBounds(), row.bounds) << row.c->getName();

    EXPECT_TRUE (Probe::verticalZoom (p).isVisible());
    EXPECT_TRUE (Probe::amplitudeZoom (p).isVisible());
    EXPECT_TRUE (Probe::backgroundBalance (p).isVisible());

    // Visibility is decided during layout, so the slider stays until layoutOverlayControls() runs
    // again.
    f.editor.backgroundTrack = false;
    p.layoutOverlayControls();
    EXPECT_FALSE (Probe::backgroundBalance (p).isVisible());
}

TEST (TrackPanelControls, AShortViewHidesTheAmplitudeSliderFirst)
{
    struct Case { int height; bool correctionButton; bool vertical, amplitude; };
    // The vertical slider starts at B - 170 and needs the same clearance as the amplitude slider.
    // With the button, a height of 198 puts it at T + 28, just touching, and 197 hides it. Without
    // the button, 169 puts it at T - 1, above the view, while 249 hides only the amplitude slider,
    // at T - 1 itself.
    const Case cases[] = {
        { 300, true,  true,  true },
        { 278, true,  true,  true },    // amplitude top at B - 250 = T + 28, the button's bottom
        { 277, true,  true,  false },
        { 198, true,  true,  false },
        { 197, true,  false, false },
        { 260, false, true,  true },    // without the correction button the limit is the view's top
        { 249, false, true,  false },
        { 169, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.height << (c.correctionButton ? " with" : " without") << " button");
        Scrolled f (true, c.height);
        auto& p = *f.panel;
        // Layout reads the button's visibility to find the upper limit, so this comes before the
        // call.
        Probe::autoPitchCorrectButton (p).setVisible (c.correctionButton);
        p.layoutOverlayControls();
        EXPECT_EQ (Probe::verticalZoom (p).isVisible(), c.vertical);
        EXPECT_EQ (Probe::amplitudeZoom (p).isVisible(), c.amplitude);
    }
}

TEST (TrackPanelControls, ModesMoveTheChooserButtonAndTheBalanceSlider)
{
    Scrolled f;
    auto& p = *f.panel;
    struct Case { int mode; juce::Point<int> chooser, balance; };
    const Case cases[] = {
        { TrackPanel::pitchAmplitudeMode, { 306, 206 }, { 1010, 207 } },
        { TrackPanel::timingMode,         { 306, 206 }, { 1040, 207 } },
        { TrackPanel::harmonyMode,        { 306, 226 }, { 1040, 227 } },
    };
    // Only pitch and amplitude mode has the correction button in the top right corner, so the
    // balance slider ends at R - 40 there and moves 30 pixels right in the other modes. Harmony
    // mode pushes both controls down by 20. It comes last because the checks after the loop need
    // the panel still in that mode.
    for (const auto& c : cases)
    {
        p.editMode = c.mode;
        p.layoutOverlayControls();
        EXPECT_EQ (Probe::trackChooserButton (p).getPosition(), c.chooser) << c.mode;
        EXPECT_EQ (Probe::backgroundBalance (p).getPosition(), c.balance) << c.mode;
    }

    // The harmony bar follows the view in harmony mode only.
    p.placeHarmonizerControlBar();
    EXPECT_TRUE (Probe::harmonizerControlBar (p).isVisible());
    // The x position is the middle of the 900 pixel view (450) plus its left edge (300) minus 59,
    // which gives 691; y is T + 28.
    EXPECT_EQ (Probe::harmonizerControlBar (p).getBounds(), juce::Rectangle<int> (450 + 300 - 59, 228, 86, 24));
    p.editMode = TrackPanel::timingMode;
    // No placement call follows, so the move alone has to make the panel look at the mode again
    // and hide the bar.
    p.setTopLeftPosition (-310, -200);
    EXPECT_FALSE (Probe::harmonizerControlBar (p).isVisible());
}

TEST (TrackPanelControls, EachModeShowsItsOwnControls)
{
    Scrolled f;
    auto& p = *f.panel;
    struct Case { int mode; bool correction, overtone, harmony; };
    const Case cases[] = {
        { TrackPanel::pitchAmplitudeMode,    true,  false, false },
        { TrackPanel::timingMode,            false, false, false },
        { TrackPanel::overtoneMagnitudeMode, false, true,  false },
        { TrackPanel::harmonyMode,           false, false, true  },
    };
    // One panel goes through all modes in turn, so each pass also checks that the controls of the
    // mode before it are hidden again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        p.editMode = c.mode;
        p.updateModeControls();
        EXPECT_EQ (Probe::autoPitchCorrectButton (p).isVisible(), c.correction);
        EXPECT_EQ (Probe::magnitudeRange (p).isVisible(), c.overtone);
        EXPECT_EQ (Probe::magSwitchButton (p).isVisible(), c.overtone);
        EXPECT_EQ (Probe::harmonizerControlBar (p).isVisible(), c.harmony);
    }

    // Overtone mode with pending ranges shows the edit bar centred on them.
    p.editMode = TrackPanel::overtoneMagnitudeMode;
    // The ranges start at 2 and 3 seconds, so the bar's centre is at 2.5 seconds; the 23
    // subtracted below is half its width of 46.
    p.magnitudeRanges = { { 2.0f }, { 3.0f } };
    p.updateModeControls();
    // Probe has no accessor for the edit bar, so it is found by type among the children. The
    // assertion ends the test before a null pointer could be used.
    juce::Component* editBar = nullptr;
    for (auto* child : p.getChildren())
        if (dynamic_cast<EditControlBar*> (child) != nullptr)
            editBar = child;
    ASSERT_NE (editBar, nullptr);
    EXPECT_TRUE (editBar->isVisible());
    EXPECT_EQ (editBar->getBounds(), juce::Rectangle<int> (juce::roundToInt (2.5f * p.pixelsPerSecond) - 23, 210, 46, 24));
}

TEST (TrackPanelControls, DeferredSelectionNeedsThePressStillInTheHoveredNote)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    // A note's number is its index in these lists, so both need the same length. Note 0 covers x
    // from 100 up to but not including 150, note 1 from 200 up to 250.
    p.noteBounds = { { 100, 100, 50, 20 }, { 200, 100, 50, 20 } };
    p.noteHidden = { false, false };

    struct Case { juce::Point<float> press; int modifiers; std::vector<int> selectedBefore; std::vector<int> selectedAfter; };
    const Case cases[] = {
        { { 120.0f, 110.0f }, 0, { 1 }, { 0 } },                                    // select only
        { { 120.0f, 110.0f }, juce::ModifierKeys::shiftModifier, { 1 }, { 1, 0 } }, // add
        { { 120.0f, 110.0f }, juce::ModifierKeys::commandModifier, { 0, 1 }, { 1 } }, // toggle off
        { { 120.0f, 110.0f }, juce::ModifierKeys::commandModifier, { 1 }, { 1, 0 } },
        { { 220.0f, 110.0f }, 0, { 1 }, { 1 } },                                    // the press lies in another note
        { { 149.5f, 110.0f }, 0, { 1 }, { 1 } },                                    // rounds (to even) to 150: outside
        { { 148.5f, 110.0f }, 0, { 1 }, { 0 } },                                    // rounds to 148: inside
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.press.toString());
        p.selection.deselectAll();
        for (const int k : c.selectedBefore)
            p.selection.addToSelection (k);
        // Note 0 is hovered in each case, so only the press position and the modifiers decide the
        // outcome.
        p.hoveredNote = 0;
        p.mouseDownPosition = c.press;
        p.pendingClickModifiers = c.modifiers;
        // The callback is called by hand instead of waiting 500 ms. The timer is started first so
        // that the check below can show that the callback stops it.
        p.startTimer (TrackPanel::deferredSelectionTimer, 500);
        p.timerCallback (TrackPanel::deferredSelectionTimer);
        EXPECT_FALSE (p.isTimerRunning (TrackPanel::deferredSelectionTimer));
        // The selection keeps the order in which items were added, so { 1, 0 } also shows that the
        // new note went to the end.
        std::vector<int> after (p.selection.begin(), p.selection.end());
        EXPECT_EQ (after, c.selectedAfter);
    }

    p.selection.deselectAll();
    // The press position from the last case still lies inside note 0 and has no modifiers, so the
    // missing hovered note is the one thing that prevents a selection.
    p.hoveredNote = -1;
    p.timerCallback (TrackPanel::deferredSelectionTimer);
    EXPECT_EQ (p.selection.getNumSelected(), 0);
}

TEST (TrackPanelControls, ClipOrderButtonAndMenuFollowTheOverlaps)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    EXPECT_FALSE (Probe::viewOrderButton (p).isVisible());

    f.addSource (0, test::makeSource (3000, {}));
    for (const int id : { 1, 2, 3, 4 })
        f.addClip (id, 0, (double) id, 0.0, 2.0, "Take " + juce::String (id));
    // The regions are written by hand, and the panel goes by them, not by the clip times. Clip 4
    // runs from 4 to 6 s and meets clip 3, but it is in no listed region and so gets no menu item.
    f.arrangement.overlapRegions = { { 2.0f, 3.0f }, { 3.0f, 4.0f } };
    f.arrangement.overlapRegionClips = { { 1, 2 }, { 2, 3 } };
    p.arrangementChanged (false, false, false);
    EXPECT_TRUE (Probe::viewOrderButton (p).isVisible());

    std::vector<std::pair<int, juce::String>> items;
    // The iterator keeps a reference to the menu. That works because the probe returns the panel's
    // own menu, not a temporary.
    for (juce::PopupMenu::MenuItemIterator it (Probe::buildClipOrderMenu (p)); it.next();)
    {
        items.emplace_back (it.getItem().itemID, it.getItem().text);
        EXPECT_NE (it.getItem().customComponent, nullptr);
    }
    // An item's id is the clip id plus one, since a popup menu returns 0 when nothing is chosen.
    // Clip 2 lies in both regions but is listed once.
    const std::vector<std::pair<int, juce::String>> expected { { 2, "Take 1" }, { 3, "Take 2" }, { 4, "Take 3" } };
    EXPECT_EQ (items, expected);

    f.arrangement.overlapRegions.clear();
    f.arrangement.overlapRegionClips.clear();
    p.arrangementChanged (false, false, false);
    EXPECT_FALSE (Probe::viewOrderButton (p).isVisible());
}

TEST (TrackPanelControls, OverviewButtonStoresTheFlagAndTheSetting)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    // The state is set silently and the handler then called once by hand, as a click would leave
    // it. While the overview shows, the horizontal scroll bar goes and the vertical one stays.
    Probe::overviewButton (p).setToggleState (true, juce::dontSendNotification);
    Probe::overviewButton (p).onClick();
    EXPECT_TRUE (f.editor.overviewShown);
    EXPECT_TRUE (f.settings.getBoolValue ("ShowOverview"));
    EXPECT_FALSE (f.viewport.isHorizontalScrollBarShown());
    EXPECT_TRUE (f.viewport.isVerticalScrollBarShown());

    Probe::overviewButton (p).setToggleState (false, juce::dontSendNotification);
    Probe::overviewButton (p).onClick();
    // The default of true makes a missing key fail, so false must really have been stored.
    EXPECT_FALSE (f.settings.getBoolValue ("ShowOverview", true));
    EXPECT_TRUE (f.viewport.isHorizontalScrollBarShown());
}

TEST (TrackPanelControls, TrackSwitcherOpensOnlyInAPluginWithNothingElseGoingOn)
{
    struct Case { bool plugin, mouseDown; int windows; int shown; };
    // Each of the first three cases breaks one condition: not a plugin, a mouse button held, an
    // information window open. Only the last meets them all.
    const Case cases[] = { { false, false, 0, 0 }, { true, true, 0, 0 }, { true, false, 1, 0 }, { true, false, 0, 1 } };
    for (const auto& c : cases)
    {
        test::PanelFixture f (c.plugin);
        f.editor.mouseDownOnEditor = c.mouseDown;
        f.editor.informationWindows = c.windows;
        // The probe returns a plain component, so a cast is needed to reach onClick. Were it no
        // button, nothing would be clicked and the last case would fail.
        if (auto* button = dynamic_cast<juce::Button*> (&Probe::trackChooserButton (*f.panel)))
            button->onClick();
        EXPECT_EQ (f.editor.switcherShown, c.shown);
    }
}

TEST (TrackPanelControls, CorrectionPanelOpensWithTheSelectedNoteCount)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    p.selection.addToSelection (0);
    Probe::openAutoPitchCorrectPanel (p);
    auto& panel = Probe::autoPitchCorrectPanel (p);
    EXPECT_EQ (panel.getParentComponent(), &p);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getTitleText(), "Automatic Pitch Correction - (1 Selected Note)");

    // The panel is still open here, so a second call must refresh the title, including the plural.
    p.selection.addToSelection (3);
    Probe::openAutoPitchCorrectPanel (p);
    EXPECT_EQ (panel.getTitleText(), "Automatic Pitch Correction - (2 Selected Notes)");
}

TEST (TrackPanelControls, ScrollingClearsAHighlightUnlessItsHandleIsHovered)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();

    for (const int handle : { -1, 7, 8 })
    {
        p.hoveredHandle = handle;
        p.highlightRange = { 1.0f, 2.0f };
        p.lastMoveTimeMs = 0;
        // Each pass moves 10 pixels further, because a component is told of a move only when its
        // position really changes. A cleared highlight has -1 as its start; handles 7 and 8 keep
        // it.
        p.setTopLeftPosition (p.getX() - 10, p.getY());
        EXPECT_EQ (p.highlightRange.first, handle == -1 ? -1.0f : 1.0f) << handle;
        EXPECT_GT (p.lastMoveTimeMs, 0);
    }
}

} // namespace
} // namespace harlune
