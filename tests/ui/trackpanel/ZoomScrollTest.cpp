/*
 * Checks how the panel turns slider values into scales, how long its timeline is, and where it
 * scrolls on its own. Most tests call settle() first to apply the starting zoom, then move the
 * panel, call one method and compare position or scale with the formula. Panel positions are zero
 * or negative: x is minus the time at the left edge times pixelsPerSecond, and y is measured down
 * from pitch 90 at the top. With scroll bars the default view is 892 x 492 pixels, at about 214.4
 * pixels per second and 48.5 per semitone.
 */
#include "TrackPanelTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Probe = TrackPanelProbe;

TEST (ZoomScroll, TimelineLengthFromTheLatestClipEnd)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    p.updateTimelineLength();
    // 60 seconds is the length of an empty document, not a minimum: the clip below brings it down
    // to about 22.3.
    EXPECT_FLOAT_EQ (p.timelineLength, 60.0f);

    const float hop = test::hopSeconds (44100.0);
    f.addSource (0, test::makeSource (20000, {}));
    f.addClip (1, 0, 15.0, 0.0, 5.0);
    p.updateTimelineLength();
    const float end = (float) f.arrangement.getClip (1)->getClipEnd();
    EXPECT_NEAR (end, 20.0f, hop);
    EXPECT_FLOAT_EQ (p.timelineLength, end + 0.3f + 0.1f * end);   // 22.3 for an end at 20

    // Linked tracks share the longest timeline.
    test::FakeTrackPanelEditor otherEditor;
    Arrangement other { otherEditor };
    // 20000 frames last about 116 seconds, enough for the clip of 100 seconds.
    auto s = test::makeSource (20000, {});
    other.insertSource (0, std::move (s));
    other.addClip (1, std::make_unique<Clip> (other, 0, 0.0, 100.0, 0.0, 1.0, "B"));
    f.editor.companions = { &other };
    p.updateTimelineLength();
    const float otherEnd = (float) other.getClip (1)->getClipEnd();
    EXPECT_NEAR (otherEnd, 100.0f, hop);
    // The margin is 0.3 plus a tenth of the end, but that tenth stops at 5 seconds; at 100 it
    // would otherwise be 10.
    EXPECT_FLOAT_EQ (p.timelineLength, otherEnd + 0.3f + 5.0f);   // 105.3 for an end at 100
}

TEST (ZoomScroll, SliderExtremesAndTheZoomFormulas)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    auto& h = Probe::horizontalZoom (p);
    auto& v = Probe::verticalZoom (p);

    // Both sliders are set silently and then applied by one call, so no state with only one of
    // them changed comes between.
    h.setValue (0.0, juce::dontSendNotification);
    v.setValue (0.0, juce::dontSendNotification);
    p.zoomSlidersChanged (false);
    // The smallest zoom fits the whole 60 seconds beside the scroll bar: 892 / 60, about 14.87
    // pixels per second.
    EXPECT_FLOAT_EQ (p.pixelsPerSecond, (float) (f.viewport.getWidth() - f.viewport.getScrollBarThickness()) / 60.0f);
    EXPECT_EQ (p.getWidth(), f.viewport.getWidth() - f.viewport.getScrollBarThickness());   // the timeline fits
    EXPECT_FLOAT_EQ (p.pixelsPerSemitone, 600.0f / 60.0f);   // editor height / displayed semitones

    h.setValue (1000.0, juce::dontSendNotification);
    v.setValue (1000.0, juce::dontSendNotification);
    p.zoomSlidersChanged (false);
    EXPECT_FLOAT_EQ (p.pixelsPerSecond, 1000.0f);
    EXPECT_FLOAT_EQ (p.pixelsPerSemitone, 120.0f);
    // 60 seconds at 1000 pixels, and below 60 semitones at 120 pixels.
    EXPECT_EQ (p.getWidth(), 60000);
    EXPECT_EQ (p.getHeight(), 7200);
    // The amplitude scale grows with the vertical zoom: (2 x 0.5 + 0.35) x 120 = 162.
    EXPECT_FLOAT_EQ (p.amplitudeScale, (2.0f * 500.0f / 1000.0f + 0.35f) * 120.0f);
}

TEST (ZoomScroll, ZoomKeepsTheCentreOfTheView)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    p.setTopLeftPosition (-1000, -400);
    // The time in the middle of the view: (446 + 1000) / 214.4, about 6.7 seconds.
    const float centreTime = ((float) f.viewport.getViewWidth() / 2.0f - (float) p.getX()) / p.pixelsPerSecond;

    // Sent synchronously, so the zoom and the new position are in place on the next line.
    Probe::horizontalZoom (p).setValue (700.0, juce::sendNotificationSync);
    const float after = ((float) f.viewport.getViewWidth() / 2.0f - (float) p.getX()) / p.pixelsPerSecond;
    EXPECT_NEAR (after, centreTime, 0.05f);
}

TEST (ZoomScroll, ZoomToTimeRangeSetsTheInverseAndIgnoresWhatCannotBeShown)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();

    p.zoomToTimeRange (10.0f, 12.0f);
    // Two seconds fill the 892 pixels, so the scale is 446. The slider has to land on the value
    // whose square gives that, near 661, hence the tolerance.
    EXPECT_NEAR (p.pixelsPerSecond, (float) f.viewport.getViewWidth() / 2.0f, 0.5f);
    EXPECT_EQ (p.getX(), -juce::roundToInt (10.0f * p.pixelsPerSecond));

    const double slider = Probe::horizontalZoom (p).getValue();
    const int x = p.getX();
    // Refused ranges must leave both the slider and the position alone: one runs backwards, one is
    // empty, one starts after 60 seconds, and the last would need 8920 pixels per second.
    for (const auto& range : { std::make_pair (12.0f, 10.0f), std::make_pair (5.0f, 5.0f),
                               std::make_pair (70.0f, 80.0f),    // after the timeline's end
                               std::make_pair (10.0f, 10.1f) })  // would need more than 1000 px/s
    {
        p.zoomToTimeRange (range.first, range.second);
        EXPECT_EQ (Probe::horizontalZoom (p).getValue(), slider) << range.first << " " << range.second;
        EXPECT_EQ (p.getX(), x);
    }

    p.zoomToTimeRange (0.0f, 1000.0f);   // clipped to the timeline: the whole of it
    // Clipped to 60 seconds, the range needs exactly the smallest zoom, which is slider value 0.
    EXPECT_NEAR (Probe::horizontalZoom (p).getValue(), 0.0, 1.0);
    EXPECT_EQ (p.getX(), 0);
}

TEST (ZoomScroll, KeyZoomStepsTheSliders)
{
    struct Case { bool in, time, pitch; double h, v; };
    // A step multiplies the slider value, by 1.015 or 0.985 for time and by 1.04 or 0.96 for
    // pitch. Ten steps in take 450 to about 522; ten steps out take 350 to about 233.
    const Case cases[] = {
        { true, true, false, 450.0 * std::pow (1.015, 10), 350.0 },
        { false, true, true, 450.0 * std::pow (0.985, 10), 350.0 * std::pow (0.96, 10) },
        { true, false, true, 450.0, std::min (1000.0, 350.0 * std::pow (1.04, 10)) },
    };
    for (const auto& c : cases)
    {
        test::PanelFixture f;
        auto& p = *f.panel;
        p.keyZoomStepsLeft = 10;
        p.keyZoomIn = c.in;
        p.keyZoomTime = c.time;
        p.keyZoomPitch = c.pitch;
        p.startTimer (TrackPanel::keyZoomTimer, 6);
        // Each call stands for one tick. The tenth uses up the steps and must also stop the timer.
        for (int i = 0; i < 10; ++i)
            p.timerCallback (TrackPanel::keyZoomTimer);
        EXPECT_NEAR (Probe::horizontalZoom (p).getValue(), c.h, 0.02);
        EXPECT_NEAR (Probe::verticalZoom (p).getValue(), c.v, 0.1);
        EXPECT_EQ (p.keyZoomStepsLeft, 0);
        EXPECT_FALSE (p.isTimerRunning (TrackPanel::keyZoomTimer));
    }

    test::PanelFixture f;
    Probe::horizontalZoom (*f.panel).setValue (0.0, juce::dontSendNotification);
    f.panel->keyZoomStepsLeft = 10;
    f.panel->keyZoomIn = true;
    f.panel->keyZoomTime = true;
    for (int i = 0; i < 10; ++i)
        f.panel->keyZoomStep();
    // Multiplying leaves 0 at 0, so the keys do not move a slider away from its lower end.
    EXPECT_EQ (Probe::horizontalZoom (*f.panel).getValue(), 0.0);
}

TEST (ZoomScroll, PlayheadRepaintsOnlyItsStripOutsideAScroll)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    p.setTopLeftPosition (-600, -300);
    // The move above has just stamped this field; clearing it keeps the first measurement out of
    // the time after a scroll.
    p.lastMoveTimeMs = 0;

    const auto strip = Probe::playheadRepaintArea (p, 2.0f, 2.05f);
    // Both edges are rounded down: 2.0 and 2.05 seconds fall on pixels 428 and 439, so the strip
    // runs from 427 to 470 and covers the old and the new playhead over the height of the view.
    const int o = (int) std::floor (2.0f * p.pixelsPerSecond), n = (int) std::floor (2.05f * p.pixelsPerSecond);
    EXPECT_EQ (strip, juce::Rectangle<int>::leftTopRightBottom (o - 1, 300, n + 31, 300 + f.viewport.getViewHeight()));

    // Within 100 ms of a scroll, or with a track switcher over the editor: the whole panel.
    p.moved();
    // At 99 ms the whole panel is still repainted; at exactly 100 ms the strip is enough.
    f.editor.clock.advance (99);
    EXPECT_EQ (Probe::playheadRepaintArea (p, 2.0f, 2.05f), p.getLocalBounds());
    f.editor.clock.advance (1);
    EXPECT_EQ (Probe::playheadRepaintArea (p, 2.0f, 2.05f), strip);
    // Clears the scroll again, so that only the track switcher can be the cause of the full
    // repaint.
    p.lastMoveTimeMs = 0;
    f.editor.switcherOverEditor = true;
    EXPECT_EQ (Probe::playheadRepaintArea (p, 2.0f, 2.05f), p.getLocalBounds());
}

TEST (ZoomScroll, PlayheadFollowingScrollsUnlessAButtonIsHeld)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    p.followPlayhead = true;
    p.setTopLeftPosition (0, -300);

    p.setPlayheadPosition (1.0f);   // in view
    EXPECT_EQ (p.getX(), 0);

    f.editor.mouseDownOnEditor = true;
    // 30 seconds lies far right of the view. The held button stops the scroll, but the playhead
    // time is still stored.
    p.setPlayheadPosition (30.0f);
    EXPECT_EQ (p.getX(), 0);
    EXPECT_EQ (p.playheadTime, 30.0f);

    f.editor.mouseDownOnEditor = false;
    p.setPlayheadPosition (31.0f);
    // Following puts the playhead at the left edge, not in the middle, and leaves the vertical
    // position alone.
    EXPECT_EQ (p.getX(), -(int) (p.pixelsPerSecond * 31.0f));
    EXPECT_EQ (p.getY(), -300);

    p.followPlayhead = false;
    // This time is out of view after the last scroll, so without following the panel has to stay
    // where it is.
    p.setPlayheadPosition (1.0f);
    EXPECT_EQ (p.getX(), -(int) (p.pixelsPerSecond * 31.0f));
}

TEST (ZoomScroll, ScrollToTimeAndMeanPitch)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    f.addSource (0, test::makeSource (3000, { { 10, 50, 60.0f }, { 100, 200, 64.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 10.0);

    p.scrollToTimeAndMeanPitch (true, 3.0f);
    EXPECT_EQ (p.getX(), -(int) (p.pixelsPerSecond * 3.0f));
    // The mean is taken over the notes, each counting once: (60 + 64) / 2 = 62, although the
    // second is longer. That pitch goes to the middle of the view, (90 - 62) x 48.5 - 246, about
    // 1112 pixels down.
    EXPECT_EQ (p.getY(), -(int) ((90.0f - 62.0f) * p.pixelsPerSemitone - (float) f.viewport.getViewHeight() / 2.0f));

    p.setTopLeftPosition (0, -50);
    // False scrolls in time only and leaves the vertical position as it is.
    p.scrollToTimeAndMeanPitch (false, 1.0f);
    EXPECT_EQ (p.getY(), -50);
}

TEST (ZoomScroll, ANewTakeShowsTheNotesAtItsStartWhereverTheMeanPitchLies)
{
    // A take that begins with a bass part (around D2 to G2) and climbs to a high part later: the
    // mean of all notes lies between the two, where no note is.
    struct Case { const char* name; std::vector<NoteRange> notes; };
    // In the first case the mean is about 58.3, and a view of some 10 semitones around it would
    // show no note at all. In the second the notes lie close to pitch 30, the bottom of the panel,
    // where the view cannot be centred on them.
    const Case cases[] {
        { "bass then high", { { 20, 400, 38.0f }, { 420, 800, 43.0f }, { 900, 1300, 40.0f },
                              { 3000, 3400, 76.0f }, { 3500, 3900, 79.0f }, { 4000, 4400, 74.0f } } },
        { "a low voice alone", { { 20, 400, 33.0f }, { 420, 800, 35.0f }, { 900, 1300, 31.5f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::PanelFixture f;
        auto& p = *f.panel;
        f.settle();
        auto source = test::makeSource (5000, c.notes);
        // makeSource() voices every frame at pitch 60. The gaps are made unvoiced and the notes
        // get their own pitch, so that no frame carries a pitch outside the notes.
        for (size_t i = 0; i < source->pitch.size(); ++i)
            source->voiced[i] = false;
        for (const auto& note : c.notes)
            for (int i = note.start; i < note.end; ++i)
            {
                source->pitch[(size_t) i] = note.pitch;
                source->voiced[(size_t) i] = true;
            }
        f.addSource (0, std::move (source));
        f.addClip (1, 0, 0.0, 0.0, 5000 * test::hopSeconds (44100.0));
        p.arrangementChanged (true, true, false);

        p.showNewTake (0.0f);

        // Every note that starts in view lies inside the visible pitch band.
        const float t1 = (float) f.viewport.getViewWidth() / p.pixelsPerSecond;
        // The panel's y is zero or negative, so adding it lowers the top pitch: at 48.5 pixels per
        // semitone, -970 gives 90 - 20 = 70.
        const float top = (float) p.highestPitch + (float) p.getY() / p.pixelsPerSemitone;
        const float bottom = top - (float) f.viewport.getViewHeight() / p.pixelsPerSemitone;
        EXPECT_EQ (p.getX(), 0);
        int inView = 0;
        for (const auto& note : c.notes)
            if ((float) note.start * test::hopSeconds (44100.0) < t1)
            {
                ++inView;
                EXPECT_LT (note.pitch, top);
                EXPECT_GT (note.pitch, bottom);
            }
        // Without this the loop could pass without having checked a single note.
        EXPECT_GT (inView, 0);
    }
}

TEST (ZoomScroll, ScrollToShowRange)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    f.addSource (0, test::makeSource (5000, {}));   // pitch 60 everywhere
    f.addClip (1, 0, 0.0, 0.0, 25.0);
    p.setTopLeftPosition (0, 0);   // the top of the panel: pitch 60 is far below the view

    // 1 to 2 seconds lie at about pixels 214 to 429. The pitch is out of view, but with the flag
    // false that is ignored.
    p.scrollToShowRange ({ 1.0f, 2.0f, false });   // in view: nothing moves
    EXPECT_EQ (p.getPosition(), juce::Point<int> (0, 0));

    p.scrollToShowRange ({ 10.0f, 12.0f, false });
    // The middle of the range, 11 seconds, goes to the middle of the view.
    EXPECT_EQ (p.getX(), f.viewport.getViewWidth() / 2 - juce::roundToInt (p.pixelsPerSecond * 11.0f));
    EXPECT_EQ (p.getY(), 0);

    p.scrollToShowRange ({ 10.0f, 12.0f, true });
    // With the flag set, pitch 60 is centred as well: 30 x 48.5 - 246, about 1209 pixels down.
    EXPECT_EQ (p.getY(), -(int) ((90.0f - 60.0f) * p.pixelsPerSemitone - (float) f.viewport.getViewHeight() / 2.0f));

    const auto shown = p.getPosition();
    p.scrollToShowRange ({ 10.0f, 12.0f, true });   // pitch now in view
    EXPECT_EQ (p.getPosition(), shown);
}

TEST (ZoomScroll, VerticalAutoZoomFitsTheVisiblePitches)
{
    test::PanelFixture f (false, 900, 400 + 8);
    auto& p = *f.panel;
    f.settle();
    // The numbers below all rest on this height, so the test ends here if the scroll bar takes a
    // different amount.
    ASSERT_EQ (f.viewport.getViewHeight(), 400);

    auto& s = f.addSource (0, test::makeSource (3000, {}));
    for (size_t i = 0; i < s.pitch.size(); ++i)
        s.pitch[i] = 60.0f + 2.0f * (float) (i % 3) / 2.0f;   // 60, 61, 62
    s.voiced[7] = false;
    // Were this frame counted, the range would begin at 20 instead of 60.
    s.pitch[7] = 20.0f;   // unvoiced frames do not count
    f.addClip (1, 0, 0.0, 0.0, 15.0);
    p.setTopLeftPosition (0, 0);

    EXPECT_EQ (p.getVisibleNotesPitchRange(), std::make_pair (60.0f, 62.0f));
    p.verticalAutoZoom();
    // The fit adds 0.8 semitones below and 1.6 above, so 60 to 62 becomes 59.2 to 63.6, which is
    // 4.4 semitones. The larger margin on top puts the centre at 61.4.
    EXPECT_NEAR (p.pixelsPerSemitone, 400.0f / 4.4f, 0.05f);   // 90.9
    const float centre = 90.0f - ((float) -p.getY() + 200.0f) / p.pixelsPerSemitone;
    EXPECT_NEAR (centre, 61.4f, 0.02f);

    // Nothing visible: nothing changes.
    p.setTopLeftPosition (-(int) (20.0f * p.pixelsPerSecond), -100);
    // The clip ends at 15 seconds and the view starts at 20. A high value below the low one is how
    // an empty range is reported, and verticalAutoZoom() must then leave everything alone.
    const auto [lo, hi] = p.getVisibleNotesPitchRange();
    EXPECT_LT (hi, lo);
    const float scale = p.pixelsPerSemitone;
    p.verticalAutoZoom();
    EXPECT_EQ (p.pixelsPerSemitone, scale);
    EXPECT_EQ (p.getY(), -100);

    // A range too narrow for the largest zoom is clamped to 1000, and still centred.
    for (auto& v : s.pitch)
        v = 70.0f;
    // With the margins the range is 2.41 semitones, which would need about 166 pixels each; the
    // largest zoom gives 120.
    s.pitch[1] = 70.01f;
    // Back to the start, where the clip is in view again.
    p.setTopLeftPosition (0, 0);
    p.verticalAutoZoom();
    EXPECT_FLOAT_EQ (p.pixelsPerSemitone, 120.0f);
    EXPECT_NEAR (90.0f - ((float) -p.getY() + 200.0f) / p.pixelsPerSemitone, (69.2f + 71.61f) / 2.0f, 0.02f);
}

} // namespace
} // namespace harlune
