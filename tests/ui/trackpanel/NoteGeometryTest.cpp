/*
 * Checks the panel's pixel arithmetic: how a note's time, pitch and level become a rectangle, how
 * a painted area becomes a range of frames and pitches, and how a pointer position finds a note or
 * a reference track. The size and mapping tests set the scales by hand, so the expected numbers
 * can be worked out on paper. The hover and hit tests use no clips and write rectangles straight
 * into the panel's note cache, so a cache rebuild in the middle of one would discard its input.
 * Hovering leaves state behind, the hovered note and its area, on which the next pointer position
 * depends.
 */
#include "TrackPanelTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** A panel whose only note, when one is made, has the rectangle it is given. */
struct Notes : test::PanelFixture
{
    // The two cache vectors run in parallel, so an omitted hidden list becomes one false per
    // rectangle. The hover state is cleared too, because an index or area kept from earlier
    // rectangles would influence the next check.
    void setNotes (const std::vector<juce::Rectangle<int>>& rects, const std::vector<bool>& hidden = {})
    {
        panel->noteBounds = rects;
        panel->noteHidden = hidden.empty() ? std::vector<bool> (rects.size(), false) : hidden;
        panel->hoveredNote = -1;
        panel->hoverArea = {};
    }
};

TEST (NoteGeometry, NoteBoundsFromTimePitchAndAmplitude)
{
    test::PanelFixture f;
    auto& s = f.addSource (0, test::makeSource (400, {}));
    // Frame 20 lies inside the tested range 10 to 50, so its peak sets the height of the whole
    // note: ceil(0.61 x 160) + 1 = 99. Without the mute gain it would be ceil(1.21 x 160) + 1 =
    // 195.
    s.amplitude[20] = 1.2f;
    s.muteGain[20] = 0.5f;   // displayed 0.6, the peak
    f.addClip (1, 0, 2.0, 0.0, 300 * s.frameDuration);
    auto& p = *f.panel;
    p.amplitudeScale = 80.0f;
    p.pixelsPerSecond = 300.0f;
    p.pixelsPerSemitone = 35.0f;
    p.setSize (10000, 2100);

    const auto r = p.getNoteBounds (1, { 10, 50 }, 62.0f);
    const float start = 2.0f + 10 * s.frameDuration, end = 2.0f + 50 * s.frameDuration;
    const float height = std::ceil ((0.6f + 0.01f) * 2.0f * 80.0f) + 1.0f;
    EXPECT_EQ (r.getX(), juce::roundToInt (start * 300.0f));
    EXPECT_EQ (r.getWidth(), juce::roundToInt ((end - start) * 300.0f));
    EXPECT_EQ (r.getHeight(), (int) height);
    // Pitch 30 is the bottom row and the added half aims at the middle of the note's row: 2100 -
    // 32.5 x 35 - 49.5 = 913.
    EXPECT_EQ (r.getY(), juce::roundToInt (2100.0f - (62.0f - 30.0f + 0.5f) * 35.0f - 0.5f * height));

    // Visible frames replace the note's frames.
    EXPECT_EQ (p.getNoteBounds (1, { 0, 300 }, 62.0f, nullptr, { 10, 50 }), r);

    // An empty note: one pixel wide, ceil(0.04 x 80) + 1 = 5 high.
    const auto empty = p.getNoteBounds (1, { 50, 50 }, 62.0f);
    EXPECT_EQ (empty.getWidth(), 1);
    EXPECT_EQ (empty.getHeight(), 5);
    // A reversed range falls back to the height of an empty note.
    EXPECT_EQ (p.getNoteBounds (1, { 60, 40 }, 62.0f).getHeight(), 5);

    EXPECT_TRUE (p.getNoteBounds (7, { 10, 50 }, 62.0f).isEmpty());   // no such clip
}

TEST (NoteGeometry, VisibleFrameRangeFollowsTheSourceFrameRate)
{
    // The step is the number of source frames per pixel, rounded down but at least 1: 172.27 / 50
    // = 3.45 gives 3, while 172.27 / 172.3 falls just below 1 and still gives 1. A step of 0 would
    // keep a loop over the frames from advancing.
    struct Case { double sampleRate; float pixelsPerSecond; int step; };
    const Case cases[] = {
        { 44100.0, 50.0f, 3 },      // 172.27 / 50
        { 44100.0, 172.0f, 1 },
        { 44100.0, 172.3f, 1 },
        { 44100.0, 1000.0f, 1 },
        { 48000.0, 50.0f, 3 },      // 187.5 / 50
        { 48000.0, 93.0f, 2 },      // 187.5 / 93 = 2.02; at 44.1 kHz it would be 1
        { 96000.0, 60.0f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz at " << c.pixelsPerSecond);
        test::PanelFixture f;
        f.addSource (0, test::makeSource (5000, {}, c.sampleRate));
        f.addClip (1, 0, 0.0, 0.0, 4000 * test::hopSeconds (c.sampleRate));
        f.panel->pixelsPerSecond = c.pixelsPerSecond;
        f.panel->setSize (5000, 2000);
        EXPECT_EQ (f.panel->getVisibleFrameRange (1, juce::Rectangle<int> (100, 0, 200, 100)).frameStep, c.step);
    }
}

TEST (NoteGeometry, VisibleFrameRangeEdgesAndAlignment)
{
    test::PanelFixture f;
    auto& s = f.addSource (0, test::makeSource (2000, {}));
    f.addClip (1, 0, 0.0, 0.0, 1900 * s.frameDuration);
    auto& p = *f.panel;
    p.pixelsPerSecond = 50.0f;
    p.pixelsPerSemitone = 35.0f;
    p.setSize (1000, 2100);

    // The area is widened by 4 px on both sides, with the left edge held at 0: 2 - 4 becomes 0, 5
    // - 4 is 1.
    EXPECT_EQ (p.getVisibleFrameRange (1, juce::Rectangle<int> (2, 0, 100, 100)).leftPx, 0);
    EXPECT_EQ (p.getVisibleFrameRange (1, juce::Rectangle<int> (5, 0, 100, 100)).leftPx, 1);

    const auto r = p.getVisibleFrameRange (1, juce::Rectangle<int> (304, 70, 200, 350));
    EXPECT_EQ (r.leftPx, 300);
    EXPECT_EQ (r.rightPx, 508);
    // Starting on a multiple of the step lets areas painted at different scroll positions sample
    // the same frames. The start is rounded down, so it may lie before the left edge but not after
    // it.
    EXPECT_EQ (r.firstFrame % r.frameStep, 0);
    EXPECT_LE (s.frameTimes[(size_t) r.firstFrame], 300.0f / 50.0f);
    EXPECT_EQ (r.lastFrame, p.arrangement.getClip (1)->frameAtTime (508.0f / 50.0f) + 1);
    // The top edge skips two rows below 90 and one more, giving 87. The 350 px of height cover ten
    // rows and one more, giving 76.
    EXPECT_EQ (r.highestVisiblePitch, 90 - 2 - 1);   // floor(70 / 35) = 2
    EXPECT_EQ (r.lowestVisiblePitch, 87 - 10 - 1);

    // Near the end the last frame stops at the curve.
    p.setSize (100000, 2100);
    // 40000 px at 50 px/s is 800 s, far past the curve, so the index is held at 1999, the last of
    // 2000 frames. The clip's own end at frame 1900 is not the limit here.
    EXPECT_EQ (p.getVisibleFrameRange (1, juce::Rectangle<int> (40000, 0, 100, 100)).lastFrame, 1999);

    const auto none = p.getVisibleFrameRange (9, juce::Rectangle<int> (304, 0, 20, 20));
    EXPECT_EQ (none.firstFrame, 0);
    EXPECT_EQ (none.lastFrame, 0);
}

TEST (NoteGeometry, HoverAreaOfSmallAndLargeNotes)
{
    Notes f;
    auto& p = *f.panel;
    struct Case { juce::Rectangle<int> note, area; };
    // A small note gets a fixed 84 x 44 box around its centre: 105 - 42 = 63 and 205 - 22 = 183. A
    // larger one gets its own box, grown by 10 px at each side and 18 px above and below, so a
    // width of 62 becomes 82. For the 61 px note the centre is taken in whole pixels, 130 - 42 =
    // 88.
    const Case cases[] = {
        { { 100, 200, 10, 10 }, { 63, 183, 84, 44 } },
        { { 100, 200, 100, 40 }, { 90, 182, 120, 76 } },
        { { 100, 200, 62, 26 }, { 90, 182, 82, 62 } },   // just wide and high enough for their own box
        { { 100, 200, 61, 25 }, { 88, 190, 84, 44 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note.toString());
        f.setNotes ({ c.note });
        p.hoveredNote = 0;
        p.updateHoverArea();
        EXPECT_EQ (p.hoverArea, c.area);
    }

    p.hoveredNote = -1;
    p.updateHoverArea();
    EXPECT_EQ (p.hoverArea, juce::Rectangle<int>());

    // The temporary-note mode measures the temporary note.
    p.editMode = TrackPanel::temporaryNoteMode;
    // No note is hovered at this point, so the area can come only from the temporary note's
    // rectangle.
    p.hasTemporaryNote = true;
    p.temporaryNoteBounds = { 100, 200, 10, 10 };
    p.updateHoverArea();
    EXPECT_EQ (p.hoverArea, juce::Rectangle<int> (63, 183, 84, 44));
}

TEST (NoteGeometry, HitZonesReachAboveAndBelowTheNote)
{
    Notes f;
    auto& p = *f.panel;
    f.setNotes ({ { 100, 200, 50, 20 } });
    struct Case { juce::Point<int> at; int hit; };
    // The zone spans y 166 to 287 for a note from 200 to 220. Sideways it has no margin and is
    // half open, so x 149 is the last column that hits.
    const Case cases[] = {
        { { 120, 166 }, 0 },    // 34 above
        { { 120, 165 }, -1 },   // 35 above
        { { 120, 287 }, 0 },    // bottom + 67
        { { 120, 288 }, -1 },   // bottom + 68
        { { 100, 210 }, 0 },
        { { 149, 210 }, 0 },
        { { 150, 210 }, -1 },
        { { 99, 210 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.hitTestNote (c.at), c.hit) << c.at.toString();

    // Hidden notes are never hit, even under the pointer; the first visible note in cache order wins.
    f.setNotes ({ { 100, 200, 50, 20 }, { 100, 200, 50, 20 }, { 100, 200, 50, 20 } }, { true, false, false });
    EXPECT_EQ (p.hitTestNote ({ 120, 210 }), 1);
    f.setNotes ({ { 100, 200, 50, 20 } }, { true });
    EXPECT_EQ (p.hitTestNote ({ 120, 210 }), -1);
}

TEST (NoteGeometry, HoveredNoteKeepsItsHoverAreaUnlessZonesAreStrict)
{
    Notes f;
    auto& p = *f.panel;
    f.setNotes ({ { 100, 200, 10, 10 } });

    p.updateHoveredNoteAt ({ 105, 205 }, false);
    EXPECT_EQ (p.hoveredNote, 0);
    EXPECT_TRUE (p.mouseInHoveredNote);
    EXPECT_EQ (p.hoverArea, juce::Rectangle<int> (63, 183, 84, 44));

    // Off the note's zone (left of it) but inside its hover area.
    p.updateHoveredNoteAt ({ 80, 205 }, false);
    EXPECT_EQ (p.hoveredNote, 0);
    EXPECT_FALSE (p.mouseInHoveredNote);

    // The same point still lies in the hover area, which spans x 63 to 146, but strict zones
    // ignore that area and drop the note.
    p.updateHoveredNoteAt ({ 80, 205 }, true);
    EXPECT_EQ (p.hoveredNote, -1);
    EXPECT_FALSE (p.mouseInHoveredNote);

    // A hovered index from before a rebuild that emptied the cache keeps nothing hovered.
    p.hoveredNote = 0;
    // The area covers the pointer, so index 0 would stay hovered if it were not checked against
    // the emptied cache.
    p.hoverArea = { 0, 0, 500, 500 };
    p.noteBounds.clear();
    p.noteHidden.clear();
    EXPECT_EQ (p.hitTestNote ({ 105, 205 }), -1);
    p.updateHoveredNoteAt ({ 105, 205 }, false);
    EXPECT_EQ (p.hoveredNote, -1);
}

TEST (NoteGeometry, ReferenceTrackClicks)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();

    test::FakeTrackPanelEditor other;
    Arrangement otherDocument { other };
    other.arrangement = &otherDocument;
    auto source = test::makeSource (1000, { { 100, 300, 64.0f } });
    source->sourceId = 0;
    // Read before the move below, which leaves source empty.
    const float hop = source->frameDuration;
    otherDocument.insertSource (0, std::move (source));
    otherDocument.addClip (1, std::make_unique<Clip> (otherDocument, 0, 0.0, 900 * hop, 0.0, 1.0, "Ref"));

    // The last argument makes the panel look up clip 1 in the other document, while its own scales
    // and height apply. Its own arrangement has no clips.
    const auto r = p.getNoteBounds (1, { 100, 300 }, 64.0f, &otherDocument);
    const juce::Point<float> centre ((float) r.getCentreX(), (float) (r.getY() + r.getHeight() / 2));

    EXPECT_FALSE (p.selectReferenceTrackAt (centre));   // no reference tracks
    f.editor.references = { &other };
    EXPECT_TRUE (p.selectReferenceTrackAt (centre));
    EXPECT_EQ (f.editor.movedTo, &other);

    // On the note but outside its level band: handled, no switch. The band is (0.5 + 0.01) x the
    // amplitude scale around the centre line; the note is higher than that band.
    f.editor.movedTo = nullptr;
    const float band = 0.51f * p.amplitudeScale;
    // The note's height is rounded up and gains one pixel, so its top edge lies just outside the
    // band: at a scale of 80, half of 83 px is 41.5 against 40.8. The next click relies on that
    // small margin.
    ASSERT_GT ((float) r.getHeight() / 2.0f, band);
    EXPECT_TRUE (p.selectReferenceTrackAt ({ centre.x, (float) r.getY() }));
    EXPECT_EQ (f.editor.movedTo, nullptr);

    EXPECT_FALSE (p.selectReferenceTrackAt ({ centre.x, (float) r.getBottom() + 5.0f }));
}

} // namespace
} // namespace harlune
