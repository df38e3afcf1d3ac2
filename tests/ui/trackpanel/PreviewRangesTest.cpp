// The preview and auto-cycle ranges: extensions by notes and seconds, silence, the cycle button.

#include "GestureTestSupport.h"

#include <cfloat>

namespace harlune
{
namespace
{

// Works on the ranges without playing anything: previewOf writes the editor's range settings and
// asks the panel for the resulting span, while the cycle tests set the hover and selection and
// read getCycleTimeRange. Expected values go through time and frameAt, the clip's own conversions,
// so they round the same way as the panel's results.
struct Ranges : test::GestureFixture
{
    // Starts from the single note k and its own frames. The settings stay in the editor
    // afterwards, so each call sets all three and does not depend on the call before it. Mode 1
    // extends by notes and mode 2 by seconds, while a negative first extension gives seconds in
    // mode 1 too.
    NoteSpan previewOf (int k, int mode, int first, int second)
    {
        editor.rangeSettings.previewMode = mode;
        editor.rangeSettings.firstExtension = first;
        editor.rangeSettings.secondExtension = second;
        const auto& r = p().noteFrameRanges[(size_t) k];
        return p().getPreviewTimeRange (k, k, r.first, r.second, 1, true);
    }

    float time (int frame) { return arrangement.getClip (1)->timeAtFrame (frame); }
    int frameAt (float t) { return arrangement.getClip (1)->frameAtTime (t); }

    // Silences the frames from first up to but not including end, by both measures at once: a very
    // low amplitude and no voicing.
    void silence (int first, int end)
    {
        for (int i = first; i < end; ++i)
        {
            source().analysedAmplitude[(size_t) i] = 0.001f;
            source().voiced[(size_t) i] = false;
        }
    }
};

TEST (PreviewRanges, ExtensionsByNotesAndSeconds)
{
    Ranges f;
    // Two neighbouring notes on each side.
    auto r = f.previewOf (2, 1, 2, -1);
    EXPECT_EQ (r.firstNote, 0);
    EXPECT_EQ (r.lastNote, 4);
    EXPECT_EQ (r.startFrame, f.p().noteFrameRanges[0].first);
    EXPECT_EQ (r.endFrame, f.p().noteFrameRanges[4].second);

    // A quarter of a second, never before 0 s.
    r = f.previewOf (2, 2, 2, -1);
    EXPECT_EQ (r.startFrame, f.frameAt (f.time (120) - 0.25f));
    EXPECT_EQ (r.endFrame, f.frameAt (f.time (160) + 0.25f));
    r = f.previewOf (0, 2, 2, -1);
    // Note 0 starts less than a quarter of a second in, so the start is held at 0 s.
    EXPECT_EQ (r.startFrame, f.frameAt (0.0f));

    // -3 adds one second.
    r = f.previewOf (3, 1, -3, 1);
    EXPECT_EQ (r.endFrame, f.frameAt (f.time (210) + 1.0f));
    // Frame 170 lies just under one second in, so going back a full second also ends at 0 s.
    EXPECT_EQ (r.startFrame, f.frameAt (0.0f));

    // Any other mode keeps the notes' own span.
    r = f.previewOf (3, 0, 2, 2);
    // Mode 0 ignores both extensions, although they are set to 2 here.
    EXPECT_EQ (r, (NoteSpan { 3, 3, 170, 210, 1 }));
}

TEST (PreviewRanges, WideningByNotesStopsAtAnotherClip)
{
    Ranges f;
    auto& other = f.addSource (1, std::make_unique<TrackAnalysis> (test::makeRecord (400, test::gestureNotes)));
    other.owner = &f.arrangement;
    // The second clip starts half a second after the first source's 400 frames end, so its notes
    // follow note 5 in the panel's list.
    f.addClip (2, 1, 400 * other.frameDuration + 0.5, 0.0, 400 * other.frameDuration);
    f.p().updateTimelineLength();
    f.settle();
    // previewOf reads noteFrameRanges, which must be rebuilt after the clip is added or the new
    // notes would not be there to stop at.
    f.p().rebuildNoteCache();
    const auto r = f.previewOf (5, 1, 3, 1);
    // Backwards there is room for the full three notes, 5 - 3 = 2. Forwards note 6 belongs to the
    // other clip, so the range ends with note 5 itself.
    EXPECT_EQ (r.firstNote, 2);
    EXPECT_EQ (r.lastNote, 5);
}

TEST (PreviewRanges, SilenceLongerThanAThirdOfASecondStopsTheExtension)
{
    {
        Ranges f;
        f.silence (60, 120);   // 0.35 s
        const auto r = f.previewOf (2, 1, -3, 1);
        // The range keeps one silent frame before the note, which starts at 120. Sixty frames are
        // about 0.35 s, just over the limit of a third of a second.
        EXPECT_EQ (r.startFrame, 119);
    }
    {
        Ranges f;
        f.silence (80, 120);   // 0.23 s: the extension goes on
        const auto r = f.previewOf (2, 1, -3, 1);
        EXPECT_EQ (r.startFrame, f.frameAt (0.0f));
    }
    {
        Ranges f;
        f.silence (161, 230);   // forward, 0.4 s
        const auto r = f.previewOf (2, 1, -3, 1);
        // Going forward, the range ends at the first silent frame, one past the note's end at 160.
        EXPECT_EQ (r.endFrame, 161);
    }
}

TEST (CycleRanges, TheCycleButtonAndSnapping)
{
    Ranges f;
    f.hover (2);
    f.editor.cycleButtonEnabled = false;
    // A start above the end marks the range as empty, which differs from the (0, 0) that snapping
    // gives further down.
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { FLT_MAX, 0.0f }));

    f.editor.cycleButtonEnabled = true;
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { f.time (120), f.time (160) }));

    // A selection with a hovered note outside it cycles the hovered note alone.
    f.p().selection.addToSelection (4);
    f.p().selection.addToSelection (5);
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { f.time (120), f.time (160) }));
    f.p().hoveredNote = 4;
    // Once the hovered note is part of the selection, the range runs from the start of note 4 to
    // the end of note 5.
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { f.time (220), f.time (310) }));

    // Snapping with nothing selected and nothing hovered gives (0, 0).
    f.p().selection.deselectAll();
    f.p().hoveredNote = -1;
    f.editor.rangeSettings.autoCycleMode = 3;
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { 0.0f, 0.0f }));

    // Seconds margins.
    f.editor.rangeSettings.autoCycleMode = 2;
    f.editor.rangeSettings.secondExtension = -2;
    f.p().hoveredNote = 0;
    // Here -2 means half a second. It is added after the note's end at frame 60, while the start
    // is held at 0.
    EXPECT_EQ (f.p().getCycleTimeRange(), (std::pair<float, float> { 0.0f, f.time (60) + 0.5f }));
}

TEST (CycleRanges, HoveringTheRoundHandlesHighlightsTheirRangesAfter200ms)
{
    for (const int handle : { 7, 8 })
    {
        SCOPED_TRACE (handle);
        Ranges f;
        const auto c = f.handleCentre (2, handle);
        f.mouse.move (c.x, c.y);
        ASSERT_EQ (f.p().hoveredHandle, handle);
        const int timer = handle == 8 ? TrackPanel::autoCycleHighlightTimer : TrackPanel::previewHighlightTimer;
        EXPECT_TRUE (f.p().isTimerRunning (timer));
        // Calling the callback directly saves waiting out the delay; the check above has already
        // shown that the right timer was started.
        f.p().timerCallback (timer);
        EXPECT_EQ (f.p().highlightRange, (std::pair<float, float> { f.time (120), f.time (160) }));

        // Moving off the handle clears it.
        f.hover (2);
        // A first value of -1 means that no range is highlighted.
        EXPECT_EQ (f.p().highlightRange.first, -1.0f);
    }
}

TEST (CycleRanges, TheAutoCycleHandleHandsTheRangeToTheTimeBar)
{
    Ranges f;
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } listener;
    f.p().positionBroadcaster.addChangeListener (&listener);
    f.pressHandle (2, 8);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (f.p().highlightRange, (std::pair<float, float> { f.time (120), f.time (160) }));
    // The broadcaster keeps a plain pointer, and the listener is destroyed before the fixture, so
    // it has to be removed here.
    f.p().positionBroadcaster.removeChangeListener (&listener);
}

} // namespace
} // namespace harlune
