// The selection marks, the level display kinds, the note-preview marker and the overlays of the
// pitch-drawing and harmony modes, probed pixel by pixel.

#include "PaintTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::isNear;
using test::pixelAt;

/** Two notes of one clip: 0.2 .. 1.0 s at 60 and 1.2 .. 2.0 s at 62, at 200 px/s. */
struct TwoNotes : test::PaintFixture
{
    TwoNotes()
    {
        auto& s = addSource (0, test::makeSource (800, {}));
        const auto frame = [&] (double t) { return (int) std::lround (t / s.frameDuration); };
        s.notes = { { frame (0.2), frame (1.0), 60.0f }, { frame (1.2), frame (2.0), 62.0f } };
        for (const auto& n : s.notes)
            s.transitions.push_back ({ n.start, n.start, n.end, n.end, n.start, n.end });
        s.compressedAmplitude.assign (800, 0.3f);
        addClip (1, 0, 0.0, 0.0, 4.0);
        setView (200.0f);
    }

    juce::Image paintOf (juce::Rectangle<int> area) { return test::paintArea (*panel, area); }
};

TEST (PaintModes, SelectionOutlinesFollowTheNoteOrInTimingModeTheDrawList)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.selection.selectOnly (1);
    const auto r = p.noteBounds[1];
    const juce::Rectangle<int> area (0, r.getY() - 20, 800, r.getHeight() + 40);
    const int y = r.getCentreY() + 3;
    const auto isOutline = [&] (juce::Colour c) { return c.getBrightness() > 0.7f && c.getSaturation() < 0.1f; };

    // Mode 0: the outline's left side lies on x - 0.5, over the pixel before the note.
    auto image = f.paintOf (area);
    EXPECT_TRUE (isOutline (pixelAt (image, area, r.getX() - 1, y)) || isOutline (pixelAt (image, area, r.getX(), y)));
    EXPECT_FALSE (isOutline (pixelAt (image, area, r.getX() - 30, y)));

    // Timing mode: from the previous note's end (1.0 s) to the note's own end.
    p.editMode = TrackPanel::timingMode;
    p.drawEndTimes[1] = 1.0f;
    const auto topEdgeAt = [&] (const juce::Image& im, int x) {
        return isOutline (pixelAt (im, area, x, r.getY() - 1)) || isOutline (pixelAt (im, area, x, r.getY()));
    };
    EXPECT_FALSE (topEdgeAt (image, 220)); // mode 0: the note starts at 240
    image = f.paintOf (area);
    EXPECT_TRUE (topEdgeAt (image, 220));

    // Nothing while the amplitude handle is dragged.
    p.editMode = TrackPanel::pitchAmplitudeMode;
    p.draggedHandle = 3;
    image = f.paintOf (area);
    EXPECT_FALSE (isOutline (pixelAt (image, area, r.getX() - 1, y)));
}

TEST (PaintModes, LevelDisplayDarkensWhileTheAmplitudeHandleIsDragged)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.amplitudeViewScale = 100.0f; // 0.3 x 100: 30 px either side of the middle
    const int middle = juce::roundToInt ((float) f.viewport.getViewHeight() / 2.0f - (float) p.getY());
    const juce::Rectangle<int> area (0, middle - 40, 800, 80);
    const auto levels = [&] {
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintClipLevels (g); });
        return pixelAt (image, area, 500, middle + 10);
    };
    EXPECT_TRUE (isNear (levels(), scaled (0x40191919, 1.25f), 2)) << levels().toDisplayString (true);
    p.draggedHandle = 3;
    EXPECT_TRUE (isNear (levels(), scaled (0x8C191919, 1.25f), 2)) << levels().toDisplayString (true);
    p.shiftAtPress = true; // a sibilant drag keeps the plain shade
    EXPECT_TRUE (isNear (levels(), scaled (0x40191919, 1.25f), 2)) << levels().toDisplayString (true);
}

TEST (PaintModes, NotePreviewMarkerOnlyWhileAPreviewPlays)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.notePreviewMarker = { 0, 1 };
    p.notePreviewTime = 0.5f;
    p.editMode = TrackPanel::overtoneMagnitudeMode; // nothing else over the background
    const auto r = p.noteBounds[0];
    const juce::Rectangle<int> area (80, r.getY() - 30, 40, r.getHeight() + 60);
    const auto marker = [&] { return pixelAt (f.paintOf (area), area, 100, r.getY() + r.getHeight() / 2); };

    const auto without = marker();
    f.editor.notePreviewPlaying = true;
    const auto with = marker();
    EXPECT_GT (with.getBrightness(), without.getBrightness() + 0.2f) << with.toDisplayString (true);
}

TEST (PaintModes, HarmonyStripAtTheVisibleTopWithTheVoiceTimeline)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.editMode = TrackPanel::harmonyMode;
    f.arrangement.harmonyRanges = { { { 1.0f, 2.0f } } };
    f.arrangement.workingHarmonyRanges = f.arrangement.harmonyRanges;
    p.harmonyVoiceRow = 0;
    const int top = -p.getY();
    const juce::Rectangle<int> area (0, top, 800, 30);
    const auto image = f.paintOf (area);
    const auto inRange = pixelAt (image, area, 300, top + 10);
    const auto outside = pixelAt (image, area, 100, top + 10);
    EXPECT_GT (inRange.getRed(), inRange.getBlue() + 40) << inRange.toDisplayString (true); // the voice's red
    EXPECT_LT (std::abs ((int) outside.getRed() - (int) outside.getBlue()), 12);          // the grey strip
    EXPECT_FALSE (isNear (pixelAt (image, area, 100, top + 25), outside, 3));             // below the strip
}

TEST (PaintModes, QuickHelpTableInTheCornerOfTheViewWhileItHasLines)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.setTopLeftPosition (-150, -300);   // scrolled: the table follows the visible corner
    const juce::Rectangle<int> view (150, 300, 500, 300);
    const auto bare = f.paintOf (view);

    p.quickHelpLines = { { "Vertical Auto Zoom ", "Z" }, { "Cycle on/off ", "C" }, { "", "" }, { "Timing Mode", "2" } };
    const auto box = p.getQuickHelpBounds().getSmallestIntegerContainer();
    EXPECT_EQ (box.getPosition(), juce::Point<int> (160, 310));
    EXPECT_GT (box.getWidth(), 100);
    EXPECT_GT (box.getHeight(), 3 * 17);
    const auto shown = f.paintOf (view);

    // The box darkens its corner of the view, and its labels and keys are drawn in it.
    const auto inside = pixelAt (shown, view, box.getX() + 3, box.getBottom() - 4);
    EXPECT_LT (inside.getBrightness(), pixelAt (bare, view, box.getX() + 3, box.getBottom() - 4).getBrightness());
    int light = 0, changedOutside = 0;
    for (int y = view.getY(); y < view.getBottom(); ++y)
        for (int x = view.getX(); x < view.getRight(); ++x)
        {
            const auto c = pixelAt (shown, view, x, y);
            if (box.contains (x, y))
                light += c.getBrightness() > 0.7f ? 1 : 0;
            else
                changedOutside += isNear (c, pixelAt (bare, view, x, y), 2) ? 0 : 1;
        }
    EXPECT_GT (light, 60);
    EXPECT_EQ (changedOutside, 0);

    // Without lines nothing is drawn.
    p.quickHelpLines.clear();
    EXPECT_TRUE (p.getQuickHelpBounds().isEmpty());
    const auto cleared = f.paintOf (view);
    EXPECT_TRUE (isNear (pixelAt (cleared, view, box.getX() + 3, box.getBottom() - 4),
                         pixelAt (bare, view, box.getX() + 3, box.getBottom() - 4), 1));
}

TEST (PaintModes, PitchDrawingPointsAndPenCircle)
{
    TwoNotes f;
    auto& p = *f.panel;
    p.editMode = TrackPanel::pitchDrawingMode;
    p.currentClipId = 1;
    p.pitchDrawPoints = { { 1.0f, 20.0f, 0, 0, 0, 0, 172, false }, { 2.0f, 20.0f, 0, 0, 0, 0, 344, false } };
    p.activeDrawPoint = 0;
    p.lastMousePosition = { -100, -100 };
    const int y = (int) (20.0f * p.pixelsPerSemitone);
    const juce::Rectangle<int> area (100, y - 20, 400, 40);
    const auto image = f.paintOf (area);
    const auto white = [] (juce::Colour c) { return c.getBrightness() > 0.85f; };
    EXPECT_TRUE (white (pixelAt (image, area, 200, y)));   // the active point is filled
    EXPECT_FALSE (white (pixelAt (image, area, 400, y)));  // the other is a ring ...
    EXPECT_TRUE (white (pixelAt (image, area, 400 - 5, y)) || white (pixelAt (image, area, 400 - 6, y)));
}

} // namespace
} // namespace harlune
