// The harmony control bar: its buttons, and clear and expand of the harmony timeline as undo
// steps, also while a render reader holds the document lock (for the ThreadSanitizer build).

#include "TrackPanelTestSupport.h"

#include "support/TestImages.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace harlune::test
{
namespace
{

// Checks the bar's layout and toggles, the undo steps of its clear and expand buttons, and their
// locking against a second thread. BarFixture adds an empty committed and an empty working
// timeline, which the buttons edit at index 0; lastRecord reads the first record of the current
// undo step and so needs a step to exist. The edit tests call onClick directly and see the result
// at once, while the toggle test uses triggerClick, which takes effect only when the pending
// messages are dispatched.
struct BarFixture : PanelFixture
{
    BarFixture()
    {
        arrangement.harmonyRanges.emplace_back();
        arrangement.workingHarmonyRanges.emplace_back();
    }

    HarmonizerControlBar& bar() { return static_cast<HarmonizerControlBar&> (TrackPanelProbe::harmonizerControlBar (*panel)); }
    const EditRecord& lastRecord() { return arrangement.getUndoStep (arrangement.getUndoIndex()).records.front(); }
};

TEST (HarmonizerControlBar, HasFourButtonsWithAddOn)
{
    BarFixture f;
    auto& b = f.bar();
    EXPECT_EQ (b.getWidth(), 86);
    EXPECT_EQ (b.getHeight(), 24);
    // The buttons are 18 pixels wide and start 21 apart, at 3, 24, 45 and 66, so a gap of 3 lies
    // between neighbours. The last one ends at 84 of the 86 pixels.
    EXPECT_EQ (b.clearButton.getBounds(), juce::Rectangle<int> (3, 3, 18, 18));
    EXPECT_EQ (b.minusButton.getBounds(), juce::Rectangle<int> (24, 3, 18, 18));
    EXPECT_EQ (b.plusButton.getBounds(), juce::Rectangle<int> (45, 3, 18, 18));
    EXPECT_EQ (b.expandButton.getBounds(), juce::Rectangle<int> (66, 3, 18, 18));
    EXPECT_EQ (b.minusButton.getTooltip(), "Subtract from Harmony Timeline with mouse dragging");
    EXPECT_EQ (b.plusButton.getTooltip(), "Add to Harmony Timeline with mouse dragging");
    EXPECT_EQ (b.clearButton.getTooltip(), "Clear Harmony Timeline");
    EXPECT_EQ (b.expandButton.getTooltip(), "Expand Harmony Timeline on the Arrangement");
    for (auto* button : std::initializer_list<juce::Button*> { &b.minusButton, &b.plusButton, &b.clearButton, &b.expandButton })
        EXPECT_FALSE (button->getWantsKeyboardFocus());

    // Exactly one of the two toggles is on; clicking the one that is on leaves it on.
    auto oneOn = [&b] { return b.plusButton.getToggleState() != b.minusButton.getToggleState(); };
    EXPECT_TRUE (b.plusButton.getToggleState());
    EXPECT_TRUE (oneOn());
    b.minusButton.triggerClick();
    // triggerClick only posts the click, so the toggle state would still be the old one without
    // this dispatch.
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (b.minusButton.getToggleState());
    EXPECT_TRUE (oneOn());
    b.minusButton.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (b.minusButton.getToggleState());
    b.plusButton.triggerClick();
    ASSERT_TRUE (test::dispatchPendingMessages());
    EXPECT_TRUE (b.plusButton.getToggleState());
    EXPECT_TRUE (oneOn());

    const auto image = paintToImage (b);
    // The image is written only if the variable names a folder; an ordinary run leaves no file.
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOTS", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("harmony-bar.png"));
        // A FileOutputStream opens an existing file at its end. Going back to 0 and truncating
        // makes the new image replace the old one instead of following it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The factor 1.25 lifts the grey level 0x28, which is 40, to 50.
    EXPECT_GT (countPixelsNear (image, juce::Colour (0xE6282828).withMultipliedBrightness (1.25f), 4), 100);
}

TEST (HarmonizerControlBar, ClearAndExpandAreUndoSteps)
{
    BarFixture f;
    auto& b = f.bar();
    auto& doc = f.arrangement;

    // Expanding without clips gives the single range (0, 0).
    b.expandButton.onClick();
    EXPECT_EQ (doc.harmonyRanges[0], (TimeRanges { { 0.0f, 0.0f } }));
    EXPECT_EQ (f.lastRecord().kind, editHarmonyTimeline);

    // Clearing an empty timeline still records a step.
    doc.harmonyRanges[0].clear();
    const int steps = doc.getNumUndoSteps();
    b.clearButton.onClick();
    EXPECT_EQ (doc.getNumUndoSteps(), steps + 1);

    f.addSource (0, makeSource (4000, {}));
    f.addClip (0, 0, 2.0, 0.0, 10.0);
    doc.updateClips();
    b.expandButton.onClick();
    ASSERT_EQ (doc.harmonyRanges[0].size(), 1u);
    // The clip starts at 2.0, yet the range starts at 0: expanding covers the time from the
    // beginning to the clip's end, which is taken from its frames.
    EXPECT_EQ (doc.harmonyRanges[0][0].first, 0.0f);
    EXPECT_EQ (doc.harmonyRanges[0][0].second, doc.getClip (0)->endTimeFromFrames());
    const auto expanded = doc.harmonyRanges[0];

    // Reset here because the expand before may have set it; the check below then proves that
    // clearing sets it.
    f.panel->overviewDirty = false;
    b.clearButton.onClick();
    EXPECT_TRUE (doc.harmonyRanges[0].empty());
    EXPECT_TRUE (doc.workingHarmonyRanges[0].empty());
    EXPECT_TRUE (f.panel->overviewDirty);
    const auto& r = f.lastRecord();
    EXPECT_EQ (r.kind, editHarmonyTimeline);
    EXPECT_EQ (r.index, 0);
    EXPECT_EQ (r.endFrame, -1);
    EXPECT_EQ (r.valueBefore, -1.0f);
    EXPECT_EQ (r.valueAfter, -1.0f);
    EXPECT_FALSE (r.temporary);
    // The record holds the whole timeline before and after as a flat list of starts and ends: one
    // range gives two floats, an empty timeline none.
    EXPECT_EQ (r.before, (std::vector<float> { expanded[0].first, expanded[0].second }));
    EXPECT_TRUE (r.after.empty());
    EXPECT_EQ (doc.getUndoStep (doc.getUndoIndex()).clipId, -1);

    doc.undo (false);
    EXPECT_EQ (doc.harmonyRanges[0], expanded);
    doc.redo (false);
    EXPECT_TRUE (doc.harmonyRanges[0].empty());
}

TEST (HarmonizerControlBar, ClearAndExpandHoldTheDocumentLockAgainstTheRenderReader)
{
    BarFixture f;
    f.addSource (0, makeSource (4000, {}));
    f.addClip (0, 0, 0.0, 0.0, 10.0);
    f.arrangement.updateClips();
    auto& lock = f.editor.getDocumentLock();
    auto& doc = f.arrangement;

    // Reads timeline 0 under the document lock, as the render step does for every hop.
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread reader ([&] {
        while (! stop.load())
        {
            // The lock is taken anew in each pass, so the buttons get their turn between two
            // passes.
            const juce::ScopedLock held (lock);
            float sum = 0.0f;
            for (const auto& [start, end] : doc.harmonyRanges.front())
                sum += end - start;
            for (const auto& [start, end] : doc.workingHarmonyRanges.front())
                sum += end - start;
            juce::ignoreUnused (sum);
            reads.fetch_add (1);
        }
    });
    // Waits for one full pass, so that the edits run against a working reader and not before the
    // thread has started.
    while (reads.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 200; ++i)
    {
        f.bar().expandButton.onClick();
        f.bar().clearButton.onClick();
    }
    stop = true;
    // After the join no other thread touches the document, so the checks below read it without the
    // lock. 200 rounds of two steps make the 400, and clear comes last, which leaves the timeline
    // empty.
    reader.join();
    EXPECT_TRUE (doc.harmonyRanges[0].empty());
    EXPECT_EQ (doc.getNumUndoSteps(), 400);
}

} // namespace
} // namespace harlune::test
