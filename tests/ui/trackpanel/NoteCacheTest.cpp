#include "TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace harlune
{
namespace
{

/** One source shown by two clips. Clip 1 shows frames 0 to 150 from time 0: two notes whole,
    the third clamped at its end, the last two outside. Clip 2 shows frames 290 to 500 from 5 s;
    clip 1 is imagined above it and covers its frames 400 to 420, which the note 300 to 400
    touches at one frame. */
struct TwoClips : test::PanelFixture
{
    TwoClips()
    {
        auto& s = addSource (0, test::makeSource (600, { { 10, 50, 60.0f }, { 60, 100, 62.0f }, { 120, 200, 64.0f },
                                                          { 300, 400, 65.0f }, { 550, 590, 67.0f } }));
        hop = s.frameDuration;
        addClip (1, 0, 0.0, 0.0, 150 * hop);
        auto& b = addClip (2, 0, 5.0, 290 * hop, 210 * hop);
        b.hiddenRanges = { { 400, 420 } };
        settle();
    }

    float hop = 0.0f;
};

TEST (NoteCache, TwoClipsOfOneSourceWithHiddenRanges)
{
    TwoClips f;
    auto& p = *f.panel;

    ASSERT_EQ (f.arrangement.getClip (1)->lastFrame, 150);
    ASSERT_EQ (f.arrangement.getClip (2)->firstFrame, 290);
    ASSERT_EQ (f.arrangement.getClip (2)->lastFrame, 500);

    // The note list: three notes of clip 1, one of clip 2, in that order.
    ASSERT_EQ (p.noteBounds.size(), 4u);
    EXPECT_EQ (p.noteClipIds, (std::vector<int> { 1, 1, 1, 2 }));
    EXPECT_EQ (p.noteIndices, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (p.noteSourceIds, (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_EQ (p.noteFrameRanges[2], std::make_pair (120, 150));   // clamped to the clip
    EXPECT_EQ (p.noteHidden, (std::vector<bool> { false, false, false, true }));   // one frame touches
    for (const auto* v : { &p.noteSourceIds, &p.noteIndices, &p.noteClipIds })
        EXPECT_EQ (v->size(), p.noteBounds.size());
    EXPECT_EQ (p.noteFrameRanges.size(), p.noteBounds.size());
    EXPECT_EQ (p.noteHidden.size(), p.noteBounds.size());

    // Notes outside a clip have -1 in both slot vectors.
    EXPECT_EQ (p.clipNoteSlots.at (1), (std::vector<int> { 0, 1, 2, -1, -1 }));
    EXPECT_EQ (p.clipNoteSlots.at (2), (std::vector<int> { -1, -1, -1, 3, -1 }));
    EXPECT_EQ (p.clipDrawSlots.at (1), (std::vector<int> { 0, 1, 2, 3, -1, -1 }));
    EXPECT_EQ (p.clipDrawSlots.at (2), (std::vector<int> { 4, -1, -1, -1, 5, -1 }));

    // The draw list: a header per clip, then its notes.
    ASSERT_EQ (p.drawEndTimes.size(), 6u);
    for (const auto* v : { &p.drawSourceIds, &p.drawNoteIndices, &p.drawClipIds, &p.drawCacheIndices })
        EXPECT_EQ (v->size(), p.drawEndTimes.size());
    EXPECT_EQ (p.drawHidden.size(), p.drawEndTimes.size());
    EXPECT_EQ (p.drawNoteIndices, (std::vector<int> { -1, 0, 1, 2, -1, 3 }));
    EXPECT_EQ (p.drawCacheIndices, (std::vector<int> { 0, 0, 1, 2, 3, 3 }));
    EXPECT_EQ (p.drawHidden, (std::vector<bool> { false, false, false, false, true, true }));
    EXPECT_FLOAT_EQ (p.drawEndTimes[0], 0.0f);
    EXPECT_FLOAT_EQ (p.drawEndTimes[1], 50 * f.hop);
    EXPECT_EQ (p.drawEndTimes[3], -1.0f);   // runs past the clip's last frame
    EXPECT_FLOAT_EQ (p.drawEndTimes[4], 5.0f);
    EXPECT_NEAR (p.drawEndTimes[5], 5.0f + 110 * f.hop, 1e-5);

    // The clamped note is measured over its visible part only.
    const auto clamped = p.noteBounds[2];
    EXPECT_EQ (clamped.getX(), juce::roundToInt (120 * f.hop * p.pixelsPerSecond));
    EXPECT_EQ (clamped.getWidth(), juce::roundToInt (30 * f.hop * p.pixelsPerSecond));
}

TEST (NoteCache, EmptyDocumentAndClipsWithoutVisibleNotes)
{
    test::PanelFixture f;
    f.panel->overviewDirty = false;
    f.panel->hoverArea = { 1, 2, 3, 4 };
    f.panel->rebuildNoteCache();
    EXPECT_TRUE (f.panel->noteBounds.empty());
    EXPECT_TRUE (f.panel->drawEndTimes.empty());
    EXPECT_TRUE (f.panel->clipNoteSlots.empty());
    EXPECT_TRUE (f.panel->clipDrawSlots.empty());
    EXPECT_EQ (f.panel->hoverArea, juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_TRUE (f.panel->overviewDirty);

    f.addSource (0, test::makeSource (300, { { 200, 250, 60.0f }, { 260, 280, 61.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 100 * test::hopSeconds (44100.0));
    f.panel->rebuildNoteCache();
    EXPECT_TRUE (f.panel->noteBounds.empty());
    EXPECT_EQ (f.panel->drawEndTimes.size(), 1u);
    EXPECT_EQ (f.panel->drawHidden.size(), 1u);
    EXPECT_EQ (f.panel->clipDrawSlots.at (1), (std::vector<int> { 0, -1, -1 }));
    EXPECT_EQ (f.panel->clipNoteSlots.at (1), (std::vector<int> { -1, -1 }));
}

TEST (NoteCache, RefreshUpdatesTheNoteInEveryClipOfItsSource)
{
    TwoClips f;
    auto& p = *f.panel;
    auto& b = *f.arrangement.getClip (2);
    b.hiddenRanges.clear();
    f.addClip (3, 0, 20.0, 290 * f.hop, 210 * f.hop);   // a third clip showing the same note
    p.rebuildNoteCache();
    ASSERT_EQ (p.noteBounds.size(), 5u);

    auto& note = f.arrangement.getSource (0)->notes[3];
    note.pitch = 70.0f;
    note.end = 450;
    p.refreshClipNotes (3);

    for (const int k : { 3, 4 })
    {
        EXPECT_EQ (p.noteBounds[(size_t) k], p.getNoteBounds (p.noteClipIds[(size_t) k], { 300, 450 }, 70.0f, nullptr, { 300, 450 }));
        EXPECT_EQ (p.noteFrameRanges[(size_t) k], std::make_pair (300, 450));
    }
    EXPECT_NEAR (p.drawEndTimes[(size_t) p.clipDrawSlots.at (3)[4]], 20.0f + 160 * f.hop, 1e-4);
    EXPECT_NE (p.noteBounds[0], p.noteBounds[3]);

    const auto before = p.noteBounds;
    p.refreshClipNotes (99);   // beyond the list: nothing
    EXPECT_EQ (p.noteBounds, before);
}

TEST (NoteCache, PitchRangeCountsOnlyNotesVoicedInTheirBody)
{
    TwoClips f;
    auto& p = *f.panel;
    auto& source = *f.arrangement.getSource (0);
    EXPECT_EQ (p.getNotesPitchRange(), std::make_pair (60.0f, 65.0f));

    source.voiced.assign (source.voiced.size(), false);
    const auto [lo, hi] = p.getNotesPitchRange();
    EXPECT_EQ (lo, FLT_MAX);
    EXPECT_EQ (hi, 1.17549435e-38f);

    source.voiced[130] = true;   // inside the third note's body
    EXPECT_EQ (p.getNotesPitchRange(), std::make_pair (64.0f, 64.0f));
}

TEST (NoteCache, GroupingBySourceAndTheTemporaryNote)
{
    TwoClips f;
    auto& p = *f.panel;
    p.currentClipId = 2;
    const auto groups = p.groupNotesBySource ({ -1, 0, 3, 17 });
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_EQ (groups.at (0), (std::set<int> { -1, 0, 3 }));
}

TEST (NoteCache, ScaleHighlight)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    p.setScaleHighlight (0, 0);
    EXPECT_EQ (p.scalePitchSet.count (60), 1u);
    EXPECT_EQ (p.scalePitchSet.count (61), 0u);
    EXPECT_EQ (*p.scalePitchSet.begin(), 31);   // B1: the first C major pitch at or above 30
    EXPECT_LE (*p.scalePitchSet.rbegin(), 90);

    p.setScaleHighlight (-1, 3);
    EXPECT_TRUE (p.scalePitchSet.empty());
}

TEST (NoteCache, ArrangementChangedResetsTheViewStateAndFitsAmplitudeOnce)
{
    TwoClips f;
    auto& p = *f.panel;
    p.selection.addToSelection (1);
    p.hoveredNote = 2;
    p.splitCandidateNote = 1;
    p.notePreviewNote = 0;
    p.currentClipId = 42;
    f.arrangement.tempo = 97.0;
    const auto told = f.editor.otherEditorsTold;

    p.arrangementChanged (true, true, false);

    EXPECT_EQ (p.tempoBpm, 97.0);
    EXPECT_EQ (f.editor.otherEditorsTold, told + 1);
    EXPECT_EQ (p.hoveredNote, -1);
    EXPECT_EQ (p.splitCandidateNote, -1);
    EXPECT_EQ (p.notePreviewNote, -1);
    EXPECT_EQ (p.selection.getNumSelected(), 0);
    EXPECT_EQ (p.currentClipId, 1);
    EXPECT_TRUE (p.amplitudeFitDone);

    // The fit scales the amplitude slider by 0.75 semitones over the mean note height.
    EXPECT_NE (TrackPanelProbe::amplitudeZoom (p).getValue(), 500.0);

    const double fitted = TrackPanelProbe::amplitudeZoom (p).getValue();
    p.selection.addToSelection (0);
    p.arrangementChanged (false, true, true);
    EXPECT_EQ (TrackPanelProbe::amplitudeZoom (p).getValue(), fitted);   // a second fit changes nothing
    EXPECT_EQ (p.selection.getNumSelected(), 1);   // kept when asked
}

TEST (NoteCache, ArrangementChangedKeepsTheZoomWhenTheTimelineGrows)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    f.settle();
    const float before = p.pixelsPerSecond;
    p.setTopLeftPosition (-200, p.getY());

    f.addSource (0, test::makeSource (20000, { { 10, 500, 60.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 100.0);
    p.arrangementChanged (true, false, false);

    EXPECT_NEAR (p.timelineLength, 105.3f, 0.02f);
    EXPECT_NEAR (p.pixelsPerSecond, before, 0.01f * before);   // the slider followed the new minimum
    EXPECT_EQ (p.getX(), -200);
}

} // namespace
} // namespace harlune
