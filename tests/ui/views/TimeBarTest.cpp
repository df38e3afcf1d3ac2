#include "ui/views/TimeBar.h"
#include "ui/views/TimeBarLabels.h"

#include "ViewTestSupport.h"
#include "support/TestImages.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace harlune
{

struct TimeBarProbe
{
    static bool inCycleArea (const TimeBar& b) { return b.pointerInCycleArea; }
};

namespace
{

using test::FakeTimeBarEditor;

constexpr float upperY = 5.0f, lowerY = 25.0f;

/** A 30-second bar at 100 pixels per second over a track panel, with a cycle button. */
struct BarFixture
{
    explicit BarFixture (bool cycleMode = true)
    {
        editor.cycleMode = cycleMode;
        bar.emplace (editor, panel(), panelFixture.viewport);
        panel().pixelsPerSecond = 100.0f;
        panel().setSize (3000, 400);   // the bar follows: (x, 0, 3000, 34)
        buttonParent.addAndMakeVisible (cycleButton);
        bar->setCycleButton (&cycleButton);
        changes.emplace (*bar);
    }

    TrackPanel& panel() { return *panelFixture.panel; }
    void setRange (float s, float e, bool on)
    {
        bar->cycleRange = bar->dragRange = { s, e };
        bar->cycleEnabled = on;
    }

    test::PanelFixture panelFixture;
    FakeTimeBarEditor editor;
    juce::Component buttonParent, cycleButton;
    std::optional<TimeBar> bar;
    std::optional<test::ChangeCounter> changes;
    test::ViewMouse mouse { *bar };
};

TEST (TimeBar, FollowsTheTrackPanelAndTakesItsRequests)
{
    BarFixture f;
    f.panel().setBounds (-250, -40, 3000, 400);
    EXPECT_EQ (f.bar->getBounds(), juce::Rectangle<int> (-250, 0, 3000, 34));

    // The panel's cycle request (the auto-cycle key) becomes the cycle range, with cycling on.
    f.panel().highlightRange = { 3.0f, 4.0f };
    f.bar->changeListenerCallback (nullptr);
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (3.0f, 4.0f));
    EXPECT_EQ (f.bar->dragRange, std::make_pair (3.0f, 4.0f));
    EXPECT_TRUE (f.bar->cycleEnabled);
    EXPECT_EQ (f.panel().highlightRange.first, -1.0f);
    EXPECT_EQ (f.bar->markerRequest, 3.0f);   // the marker rule: playback is stopped
    EXPECT_EQ (f.changes->count, 1);

    // The same range again with cycling on changes nothing.
    f.bar->markerRequest = -1.0f;
    f.panel().highlightRange = { 3.0f, 4.0f };
    f.panel().positionBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (f.changes->count, 1);

    // A click in the panel asks for a marker.
    f.panel().requestedPlayTime = 7.0f;
    f.panel().positionBroadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (f.bar->markerRequest, 7.0f);
    EXPECT_EQ (f.panel().requestedPlayTime, -1.0f);
    EXPECT_EQ (f.changes->count, 2);
}

TEST (TimeBar, UpperHalfSetsTheMarkerAndARightClickClearsTheCycle)
{
    BarFixture f;
    float seen = -2.0f;
    f.changes->onChange = [&] { seen = f.bar->markerRequest; };

    f.mouse.move (250.0f, upperY);
    EXPECT_FALSE (TimeBarProbe::inCycleArea (*f.bar));
    EXPECT_EQ (f.bar->getTooltip(), "Time Bar (Left-Click sets Marker)");
    f.mouse.press (250.0f, upperY);
    EXPECT_FLOAT_EQ (seen, 2.5f);
    EXPECT_EQ (f.changes->count, 1);

    // A right press sets nothing; its release in the cycle area clears range and cycling.
    f.bar->markerRequest = -1.0f;
    f.setRange (1.0f, 2.0f, true);
    f.mouse.move (500.0f, lowerY);
    EXPECT_EQ (f.bar->getTooltip(), "Cycle Area");
    f.mouse.press (500.0f, lowerY, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (f.bar->markerRequest, -1.0f);
    f.mouse.release (500.0f, lowerY);
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (TimeBar::noRange, TimeBar::noRange));
    EXPECT_EQ (f.bar->dragRange, std::make_pair (TimeBar::noRange, TimeBar::noRange));
    EXPECT_FALSE (f.bar->cycleEnabled);
    EXPECT_EQ (f.changes->count, 2);
}

TEST (TimeBar, NewRangesAreWidenedOrDroppedByTheSnapping)
{
    struct Case
    {
        bool snapCycle, shift;
        float fromX, toX;
        bool kept;
        float start, end;
    };
    const Case cases[] = {
        { false, false, 400.0f, 700.0f, true, 4.0f, 7.0f },
        { false, false, 700.0f, 400.0f, true, 4.0f, 7.0f },     // drawn leftwards
        { false, false, 400.0f, 404.0f, true, 3.97f, 4.07f },   // 0.04 s: 0.1 s around its middle
        { true, true, 400.0f, 404.0f, true, 3.97f, 4.07f },     // Shift turns the snapping off
        { true, false, 420.0f, 480.0f, true, 4.0f, 5.0f },      // whole seconds without a beat grid
        { true, false, 420.0f, 440.0f, false, 0.0f, 0.0f },     // both ends snap to 4 s
        { false, true, 420.0f, 440.0f, false, 0.0f, 0.0f },     // Shift turns the snapping on
    };
    for (const auto& c : cases)
    {
        BarFixture f;
        f.panel().snapCycle = c.snapCycle;
        const auto mods = c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        f.mouse.move (c.fromX, lowerY);
        EXPECT_EQ (f.bar->hitKind, TimeBar::outsideRange);
        EXPECT_FLOAT_EQ (f.panel().harmonyHoverTime, c.fromX / 100.0f);
        f.mouse.press (c.fromX, lowerY);
        f.mouse.drag (c.toX, lowerY, mods);
        EXPECT_EQ (f.panel().highlightRange, f.bar->dragRange);   // the panel shows the proposal
        f.mouse.release (c.toX, lowerY, mods);

        const auto trace = juce::String (c.fromX) + " -> " + juce::String (c.toX);
        if (c.kept)
        {
            EXPECT_NEAR (f.bar->cycleRange.first, c.start, 1e-4) << trace;
            EXPECT_NEAR (f.bar->cycleRange.second, c.end, 1e-4) << trace;
            EXPECT_TRUE (f.bar->cycleEnabled) << trace;
            EXPECT_EQ (f.bar->markerRequest, f.bar->cycleRange.first) << trace;
        }
        else
        {
            EXPECT_EQ (f.bar->cycleRange.first, TimeBar::noRange) << trace;
            EXPECT_FALSE (f.bar->cycleEnabled) << trace;
            EXPECT_EQ (f.bar->markerRequest, -1.0f) << trace;
        }
        EXPECT_EQ (f.changes->count, 1) << trace;
        EXPECT_EQ (f.bar->hitKind, TimeBar::noHit);
        EXPECT_EQ (f.panel().highlightRange, std::make_pair (-1.0f, -1.0f));
    }
}

TEST (TimeBar, EdgesKeepTheirDistanceAndMovesThatLeaveTheBarAreRefused)
{
    struct Case
    {
        float pressX, dragX;
        int hitKind;
        float start, end;
    };
    // The range 5 .. 10 s lies at 500 .. 1000 px of a 3000-pixel bar.
    const Case cases[] = {
        { 502.0f, 980.0f, TimeBar::startEdge, 9.8f, 10.0f },
        { 502.0f, 995.0f, TimeBar::startEdge, 5.0f, 10.0f },    // 9.95 would be closer than 0.1 s
        { 502.0f, -50.0f, TimeBar::startEdge, 0.0f, 10.0f },
        { 998.0f, 520.0f, TimeBar::endEdge, 5.0f, 5.2f },
        { 998.0f, 505.0f, TimeBar::endEdge, 5.0f, 10.0f },
        { 998.0f, 3400.0f, TimeBar::endEdge, 5.0f, 30.0f },     // not past the bar's end
        { 700.0f, 300.0f, TimeBar::insideRange, 1.0f, 6.0f },
        { 700.0f, 100.0f, TimeBar::insideRange, 5.0f, 10.0f },  // would start before 0: refused
        { 700.0f, 2700.0f, TimeBar::insideRange, 5.0f, 10.0f }, // would end past the bar: refused
        { 700.0f, 2600.0f, TimeBar::insideRange, 24.0f, 29.0f },
    };
    for (const auto& c : cases)
    {
        BarFixture f;
        f.setRange (5.0f, 10.0f, true);
        f.mouse.move (c.pressX, lowerY);
        EXPECT_EQ (f.bar->hitKind, c.hitKind) << c.pressX;
        f.mouse.press (c.pressX, lowerY);
        f.mouse.drag (c.dragX, lowerY);
        const auto trace = juce::String (c.pressX) + " -> " + juce::String (c.dragX);
        EXPECT_NEAR (f.bar->dragRange.first, c.start, 1e-4) << trace;
        EXPECT_NEAR (f.bar->dragRange.second, c.end, 1e-4) << trace;
        f.mouse.release (c.dragX, lowerY);
        EXPECT_NEAR (f.bar->cycleRange.first, c.start, 1e-4) << trace;
        EXPECT_NEAR (f.bar->cycleRange.second, c.end, 1e-4) << trace;
    }
}

TEST (TimeBar, TheMarkerRuleLetsPlaybackRunIntoARangeUpTo8SecondsAhead)
{
    struct Case
    {
        bool playing;
        HostKind host;
        float start, end;
        float marker;
    };
    // Playback stands at 10 s.
    const Case cases[] = {
        { true, HostKind::other, 13.0f, 15.0f, -1.0f },   // 3 s ahead: playback continues into it
        { true, HostKind::other, 18.0f, 20.0f, -1.0f },
        { true, HostKind::other, 19.0f, 21.0f, 19.0f },   // 9 s ahead
        { true, HostKind::other, 5.0f, 8.0f, 5.0f },      // behind
        { true, HostKind::other, 9.0f, 12.0f, -1.0f },    // around the position
        { false, HostKind::other, 13.0f, 15.0f, 13.0f },  // stopped
        { true, HostKind::digitalPerformer, 13.0f, 15.0f, 13.0f },
    };
    for (const bool hostBound : { false, true })
        for (const auto& c : cases)
        {
            BarFixture f;
            f.editor.playing = c.playing;
            f.editor.host = c.host;
            f.editor.hostBound = hostBound;
            // A host-bound editor goes by the host's position, a standalone one by its first track.
            f.editor.mainTrackTime = hostBound ? 100.0f : 10.0f;
            f.bar->playPosition = hostBound ? 10.0f : 100.0f;
            f.bar->setMarkerAt (c.start, c.end);
            EXPECT_EQ (f.bar->markerRequest, c.marker) << c.start << " bound " << hostBound;
        }

    // Moving the range with the mouse applies the rule; a newly drawn range always sets the marker.
    BarFixture f;
    f.editor.playing = true;
    f.editor.mainTrackTime = 10.0f;
    f.setRange (1.0f, 3.0f, true);
    f.mouse.stroke ({ 200.0f, lowerY }, { 1400.0f, lowerY });   // to 13 .. 15 s
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (13.0f, 15.0f));
    EXPECT_EQ (f.bar->markerRequest, -1.0f);
    f.mouse.stroke ({ 1400.0f, lowerY }, { 2000.0f, lowerY });  // to 19 .. 21 s
    EXPECT_EQ (f.bar->markerRequest, 19.0f);
    f.bar->markerRequest = -1.0f;
    f.mouse.stroke ({ 1100.0f, lowerY }, { 1200.0f, lowerY });  // a new range 11 .. 12 s
    EXPECT_EQ (f.bar->markerRequest, 11.0f);

    // Time-range mode has no marker rule.
    BarFixture ranges (false);
    ranges.bar->setMarkerAt (13.0f, 15.0f);
    EXPECT_EQ (ranges.bar->markerRequest, -1.0f);
}

TEST (TimeBar, ADisabledCycleButtonMakesTheLowerHalfInert)
{
    BarFixture f;
    f.buttonParent.setEnabled (false);   // the button itself stays enabled: its parent counts
    f.setRange (5.0f, 10.0f, true);

    f.mouse.move (200.0f, lowerY);
    EXPECT_EQ (f.bar->hitKind, TimeBar::noHit);
    EXPECT_EQ (f.panel().harmonyHoverTime, -1.0f);
    f.mouse.press (200.0f, lowerY);
    f.mouse.drag (400.0f, lowerY);
    f.mouse.release (400.0f, lowerY);
    f.mouse.doubleClick (700.0f, lowerY);
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (5.0f, 10.0f));
    EXPECT_EQ (f.bar->dragRange, std::make_pair (5.0f, 10.0f));
    EXPECT_TRUE (f.bar->cycleEnabled);
    EXPECT_EQ (f.bar->markerRequest, -1.0f);
    EXPECT_EQ (f.changes->count, 0);

    // Enabled again, a double-click inside the range switches cycling.
    f.buttonParent.setEnabled (true);
    f.mouse.doubleClick (700.0f, lowerY);
    EXPECT_FALSE (f.bar->cycleEnabled);
    f.mouse.doubleClick (300.0f, lowerY);   // outside the range
    f.mouse.doubleClick (700.0f, upperY);   // upper half
    EXPECT_FALSE (f.bar->cycleEnabled);
    EXPECT_EQ (f.changes->count, 1);
}

TEST (TimeBar, AClickInTheCycleAreaWithoutARangeChangesNothing)
{
    BarFixture f;
    const auto click = [&] (float x) {
        f.mouse.move (x, lowerY);
        f.mouse.press (x, lowerY);
        f.mouse.release (x, lowerY);
    };
    click (500.0f);
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (TimeBar::noRange, TimeBar::noRange));
    EXPECT_FALSE (f.bar->cycleEnabled);
    EXPECT_EQ (f.bar->markerRequest, -1.0f);

    // With a range, the same click outside it switches cycling on and moves the marker to it.
    f.setRange (1.0f, 2.0f, false);
    click (500.0f);
    EXPECT_EQ (f.bar->cycleRange, std::make_pair (1.0f, 2.0f));
    EXPECT_TRUE (f.bar->cycleEnabled);
    EXPECT_EQ (f.bar->markerRequest, 1.0f);
}

TEST (TimeBar, TimeRangeModeMovesEdgesAndCutsAtARightClick)
{
    BarFixture f (false);
    f.editor.ranges = { { 2.0f, 4.0f }, { 6.0f, 8.0f } };

    // Every press sets the marker (the cycle area does not exist here).
    f.mouse.move (300.0f, lowerY);
    f.mouse.press (300.0f, lowerY);
    EXPECT_FLOAT_EQ (f.bar->markerRequest, 3.0f);

    f.mouse.move (602.0f, lowerY);   // the second range's start
    f.mouse.press (602.0f, lowerY);
    f.mouse.drag (650.0f, lowerY);
    f.mouse.release (660.0f, lowerY);
    ASSERT_EQ (f.editor.moves.size(), 2u);
    EXPECT_EQ (f.editor.moves[0].index, 1);
    EXPECT_FLOAT_EQ (f.editor.moves[0].time, 6.5f);
    EXPECT_TRUE (f.editor.moves[0].isStart);
    EXPECT_FALSE (f.editor.moves[0].commit);
    EXPECT_FLOAT_EQ (f.editor.moves[1].time, 6.6f);
    EXPECT_TRUE (f.editor.moves[1].commit);

    struct Case
    {
        float x, start;
    };
    for (const auto& c : { Case { 300.0f, 2.95f }, Case { 2.0f, 0.0f } })
    {
        f.editor.cuts.clear();
        f.mouse.move (c.x, lowerY);
        f.mouse.press (c.x, lowerY, juce::ModifierKeys::rightButtonModifier);
        f.mouse.release (c.x, lowerY);
        ASSERT_EQ (f.editor.cuts.size(), 1u);
        EXPECT_TRUE (f.editor.cuts[0].commit);
        EXPECT_NEAR (f.editor.cuts[0].start, c.start, 1e-5);
        EXPECT_NEAR (f.editor.cuts[0].end, c.start + 0.1f, 1e-5);
    }
}

TEST (TimeBar, LabelsThinOutWithTheScale)
{
    // Minutes and seconds.
    EXPECT_EQ (secondsLabelTimes (0.0f, 1200.0f, 2.0f), (std::vector<int> { 0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600 }));
    EXPECT_EQ (secondsLabelTimes (0.0f, 600.0f, 60.0f), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (secondsLabelTimes (700.0f, 800.0f, 10.0f), (std::vector<int> { 70, 80 }));
    for (const auto& [p, step] : { std::pair { 2.9f, 60 }, { 3.0f, 20 }, { 7.5f, 10 }, { 12.5f, 5 }, { 49.9f, 5 }, { 50.0f, 1 } })
        EXPECT_EQ (secondsLabelStep (p), step) << p;

    // Bars 2 s apart.
    const std::vector<float> bars { 0.0f, 2.0f, 4.0f };
    for (const auto& [p, step] : { std::pair { 20.0f, 1 }, { 19.9f, 2 }, { 9.9f, 4 }, { 4.9f, 8 }, { 2.4f, 16 } })
        EXPECT_EQ (barLabelStep (bars, p), step) << p;
    EXPECT_EQ (barLabelStep ({ 0.0f }, 1.0f), 1);

    // Beats half a second apart in 4/4: labelled only above 34 pixels apart, bar starts never.
    BeatGrid grid;
    for (int i = 0; i < 8; ++i)
    {
        grid.beats.push_back (0.5f * (float) i);
        grid.downbeats.push_back (i % 4 == 0);
    }
    EXPECT_TRUE (beatLabels (grid, 68.0f, 0.0f, 1000.0f).empty());
    std::vector<juce::String> texts;
    for (const auto& label : beatLabels (grid, 70.0f, 0.0f, 1000.0f))
        texts.push_back (label.text);
    EXPECT_EQ (texts, (std::vector<juce::String> { "1.2", "1.3", "1.4", "2.2", "2.3", "2.4" }));
    EXPECT_EQ (beatLabels (grid, 70.0f, 0.0f, 60.0f).size(), 2u);   // 35 and 70 px, not 105
}

TEST (TimeBar, PaintsTheCycleRangeOverTheBackground)
{
    BarFixture f;
    const float m = 1.25f;   // no brightness manager
    const auto background = juce::Colour (0xff303030).withMultipliedBrightness (m);
    const auto shaded = background.overlaidWith (juce::Colour (0x59e6e6e6));
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    f.setRange (1.0f, 3.0f, true);
    auto image = test::paintToImage (*f.bar);
    EXPECT_TRUE (near (image.getPixelAt (250, 26), shaded)) << image.getPixelAt (250, 26).toString();
    EXPECT_TRUE (near (image.getPixelAt (350, 26), background)) << image.getPixelAt (350, 26).toString();
    EXPECT_TRUE (near (image.getPixelAt (250, 31), shaded));

    // With cycling off the range is a 3-pixel strip at the top of the cycle area.
    f.bar->cycleEnabled = false;
    image = test::paintToImage (*f.bar);
    EXPECT_TRUE (near (image.getPixelAt (250, 21), shaded));
    EXPECT_TRUE (near (image.getPixelAt (250, 26), background));

    // No range: nothing of it is drawn.
    f.setRange (TimeBar::noRange, TimeBar::noRange, false);
    image = test::paintToImage (*f.bar);
    EXPECT_TRUE (near (image.getPixelAt (250, 21), background));
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (TimeBar, TimeRangeModeShadesTheTimeOutsideTheRanges)
{
    BarFixture f (false);
    f.panel().timelineLength = 30.0f;
    f.editor.ranges = { { 2.0f, 4.0f }, { 6.0f, 8.0f } };
    const auto image = test::paintToImage (*f.bar);

    const float m = 1.25f;
    const auto lower = juce::Colour (0xff303030).withMultipliedBrightness (m);
    const auto shade = lower.overlaidWith (juce::Colour (0x4c191919).withMultipliedBrightness (m));
    const auto near = [] (juce::Colour a, juce::Colour b) { return std::abs (a.getRed() - b.getRed()) <= 2; };
    for (const float t : { 1.0f, 5.0f, 20.0f })
        EXPECT_TRUE (near (image.getPixelAt ((int) (t * 100.0f) + 10, 26), shade)) << t;
    for (const float t : { 3.0f, 7.0f })
        EXPECT_TRUE (near (image.getPixelAt ((int) (t * 100.0f) + 10, 26), lower)) << t;
    // Each range edge is a light line.
    for (const int x : { 199, 399, 599, 799 })
        EXPECT_GT (image.getPixelAt (x, 26).getRed(), 0xb0) << x;
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (TimeBar, EveryWheelTurnScrollsTheViewSideways)
{
    BarFixture f;
    auto& viewport = f.panelFixture.viewport;
    f.panel().setSize (6000, 3000);
    viewport.setViewPosition (1000, 500);
    f.mouse.wheel (100.0f, 20.0f, 0.0f, -0.5f);
    EXPECT_GT (viewport.getViewPositionX(), 1000);
    EXPECT_EQ (viewport.getViewPositionY(), 500);
}

} // namespace
} // namespace harlune
