// The edit control bar's two buttons, clicked in the editor's track panel during a pitch drawing:
// OK makes the drawing one undo step, Clear gives the curve back as it was.

#include "EditorTestSupport.h"

#include "support/Waiting.h"
#include "ui/trackpanel/GestureTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{

// Hands out the bar's own buttons, so the tests click what a user would click instead of calling
// the handlers.
struct EditControlBarProbe
{
    static juce::Button& ok (EditControlBar& b) { return b.okButton; }
    static juce::Button& clear (EditControlBar& b) { return b.clearButton; }
};

namespace test
{
namespace
{

// Searches the panel's direct children by type. A reference can't be null, so a missing bar
// throws, which gtest reports as a failed test.
EditControlBar& editControlBarOf (TrackPanel& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* bar = dynamic_cast<EditControlBar*> (child))
            return *bar;
    throw std::runtime_error ("the track panel has no edit control bar");
}

// An editor with one eight-second clip, ready for pitch drawing. The members are built in the
// order they are declared and each uses earlier ones: the editor needs the standalone and the
// settings, the mouse needs the panel.
struct DrawingEditor
{
    DrawingEditor()
    {
        editor.setSize (1200, 700);
        editor.addClipFor (0, 44100.0, 8.0);
        panel.arrangementChanged (true, false, true);
        panel.currentClipId = 0;
        panel.editMode = TrackPanel::pitchDrawingMode;
    }

    /** Draws one point two semitones above frame 200's pitch; returns the frame. */
    int draw()
    {
        const int frame = 200;
        const float t = doc.getClip (0)->timeAtFrame (frame);
        // Rows count down from the highest pitch. With 72 at the top and the curve at 60, the
        // target is 62 and the row 72 - 62 - 0.5 = 9.5.
        const float row = (float) panel.highestPitch - (source().basePitch[(size_t) frame] + 2.0f) - 0.5f;
        const juce::Point<float> at (t * panel.pixelsPerSecond + 4.0f, row * panel.pixelsPerSemitone + 4.0f);
        mouse.move (at.x, at.y);
        mouse.press (at.x, at.y);
        mouse.release (at.x, at.y);
        return frame;
    }

    TrackAnalysis& source() { return *doc.getSource (0); }

    void click (juce::Button& button)
    {
        // JUCE's triggerClick only posts a message, so the click takes effect when the pending
        // messages are dispatched.
        button.triggerClick();
        EXPECT_TRUE (dispatchPendingMessages());
    }

    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
    Arrangement& doc = editor.getArrangement();
    TrackPanel& panel = editor.getTrackPanel();
    Mouse mouse { panel };
};

TEST (EditControlBarClick, OkCommitsThePendingDrawingAsOneStep)
{
    DrawingEditor f;
    auto& bar = editControlBarOf (f.panel);
    const int frame = f.draw();
    ASSERT_TRUE (bar.isVisible()) << "a pending drawing shows the bar";
    // Read after drawing, yet still the old value, because the preview changes only the working
    // curve and leaves the stored one alone until OK.
    const float before = f.source().basePitch[(size_t) frame];
    ASSERT_NE (f.source().pitch[(size_t) frame], before) << "the drawing previews in the working curve";
    const int steps = f.doc.getNumUndoSteps();

    f.click (EditControlBarProbe::ok (bar));
    EXPECT_FALSE (bar.isVisible());
    EXPECT_TRUE (f.panel.pitchDrawPoints.empty());
    EXPECT_EQ (f.doc.getNumUndoSteps(), steps + 1);
    EXPECT_NE (f.source().basePitch[(size_t) frame], before) << "the stored curve took the drawing";

    f.editor.undoSteps (1);
    EXPECT_FLOAT_EQ (f.source().basePitch[(size_t) frame], before);
}

TEST (EditControlBarClick, ClearDiscardsThePendingDrawing)
{
    DrawingEditor f;
    auto& bar = editControlBarOf (f.panel);
    const int frame = f.draw();
    ASSERT_TRUE (bar.isVisible());
    const float before = f.source().basePitch[(size_t) frame];
    // Counted after drawing, so the check below shows that Clear itself adds no undo step.
    const int steps = f.doc.getNumUndoSteps();

    f.click (EditControlBarProbe::clear (bar));
    EXPECT_FALSE (bar.isVisible());
    EXPECT_TRUE (f.panel.pitchDrawPoints.empty());
    EXPECT_EQ (f.doc.getNumUndoSteps(), steps);
    EXPECT_FLOAT_EQ (f.source().pitch[(size_t) frame], before) << "the working curve is the stored one again";
    EXPECT_FLOAT_EQ (f.source().basePitch[(size_t) frame], before);
}

} // namespace
} // namespace test
} // namespace harlune
