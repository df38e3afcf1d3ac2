// Notes, reference notes, curves, handles, readouts and mode overlays, probed pixel by pixel.

#include "PaintTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Probe = TrackPanelPaintProbe;
using test::isNear;
using test::pixelAt;

/** Renders a note of the panel's first note-cache entry into a 45 pixel high image: row 20 is the
    top of the tube shading's Hann window (factor 1), row 22 lies under the pitch line. */
juce::Image renderOwnNote (TrackPanel& p, float pitch, bool hidden = false)
{
    // A local variable because renderNoteImage takes the rectangle by reference and may widen it,
    // as the width test further down shows.
    juce::Rectangle<int> bounds (0, 0, 100, 45);
    // The area is the whole 4000 by 1200 panel that setView lays out, so the visible frame range
    // does not cut into the note.
    const auto v = p.getVisibleFrameRange (1, juce::Rectangle<int> (0, 0, 4000, 1200));
    // The note passed in is made up here and need not match the cached entry 1. Only its pitch
    // varies between calls, so a change of colour comes from the pitch or from the settings of the
    // panel.
    return p.renderNoteImage (1, { 0, 300, pitch }, { 0, 300 }, bounds, p.pitchTrackView, hidden, false, false, v, nullptr, std::nullopt);
}

// A panel with one clip (id 1) on source 0, which holds a single note at pitch 60 over the frames
// 20 to 300. Tests may call renderNoteImage directly, because the clip and its source exist and
// setView has built the note cache.
struct NoteFixture : test::PaintFixture
{
    NoteFixture()
    {
        addSource (0, test::makeSource (400, { { 20, 300, 60.0f } }));
        addClip (1, 0, 0.0, 0.0, 2.0);
        setView (200.0f);
    }
};

// Runs each TEST_P once per brightness factor listed at the end of the file. Expected colours
// therefore have to be derived from b() and cannot be fixed values.
class PaintNotes : public ::testing::TestWithParam<float>
{
protected:
    float b() const { return GetParam(); }
};

TEST_P (PaintNotes, NoteColoursFollowTheDistanceFromASemitoneOrTheScale)
{
    // Declared before the fixture so that the brightness is in force while the panel is built and
    // painted, and is torn down after it.
    test::Brightness brightness (b());
    NoteFixture f;
    auto& p = *f.panel;
    // Note colours follow a softened brightness: the factor 1.25 gives 1.25^0.65, about 1.156, and
    // the factor 1 leaves the colours as written in the table.
    const float K = b() > 1.0f ? std::pow (b(), 0.65f) : 1.0f;
    const auto argb = [&] (int r, int bl) { return scaled (juce::Colour ((juce::uint8) r, 0, (juce::uint8) bl), K); };

    struct Case { float pitch; bool scaleColours; juce::Colour body; };
    // Without scale colours the distance to the nearest semitone mixes red and blue, so 60.5 swaps
    // the two channels of 60.0. With scale colours only membership counts: 60 and 61 are both
    // whole semitones, yet they get opposite colours.
    const Case cases[] = {
        { 60.0f, false, argb (0x37, 0xF0) },  // on a semitone: blue
        { 60.5f, false, argb (0xF0, 0x37) },  // half-way: red
        { 60.0f, true, argb (0x4A, 0xDE) },   // in the scale
        { 61.0f, true, argb (0xDE, 0x4A) },   // out of it
    };
    for (const auto& c : cases)
    {
        p.showScaleColours = c.scaleColours;
        // The set holds 60 alone, which makes 61 the note outside the scale. It is emptied for the
        // plain cases so that nothing carries over from one case to the next.
        p.scalePitchSet = c.scaleColours ? std::set<int> { 60 } : std::set<int> {};
        const auto image = renderOwnNote (p, c.pitch);
        EXPECT_TRUE (isNear (image.getPixelAt (50, 20), c.body, 2)) << c.pitch << " " << image.getPixelAt (50, 20).toDisplayString (true);
    }

    // The pitch line over the body: (0xCC, 0x1E, 0, 0x84) x K on a semitone.
    p.showScaleColours = false;
    const auto onSemitone = renderOwnNote (p, 60.0f);
    const auto line = scaled (juce::Colour ((juce::uint8) 0x1E, 0, (juce::uint8) 0x84, (juce::uint8) 0xCC), K);
    // The expected value is composed from the body pixel two rows higher. The line has alpha 0xCC,
    // or 80 %, so the slightly different shading of row 22 shows through at only a fifth of its
    // strength and fits in the tolerance of 3.
    EXPECT_TRUE (isNear (onSemitone.getPixelAt (50, 22), onSemitone.getPixelAt (50, 20).overlaidWith (line), 3));

    // The pitch-track view: light grey; hidden notes at 30 % of their alpha.
    p.pitchTrackView = true;
    // The pitch 60.3 lies off the semitone on purpose: a colour that still depended on the pitch
    // would show a red and blue mix here and not an even grey.
    EXPECT_TRUE (isNear (renderOwnNote (p, 60.3f).getPixelAt (50, 20), juce::Colour (0xE6999999), 2));
    p.pitchTrackView = false;
    // An opaque body at 30 % has the alpha 0.3 x 255 = 76.5, which rounds to 77.
    EXPECT_EQ (renderOwnNote (p, 60.0f, true).getPixelAt (50, 20).getAlpha(), 77);
}

TEST_P (PaintNotes, HiddenNotesGoFirstAndTheHoveredNoteLastOverItsBackdrop)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    // Two sources, one clip each, on the same spot: a blue note (60) and a red one (60.5).
    f.addSource (0, test::makeSource (400, { { 20, 300, 60.0f } }));
    // Both notes must have the same pitch when setView builds the cache, otherwise their
    // rectangles would differ and neither would cover the other.
    f.addSource (1, test::makeSource (400, { { 20, 300, 60.0f } }));
    f.arrangement.getSource (1)->notes[0].pitch = 60.0f;
    f.addClip (1, 0, 0.0, 0.0, 2.0);
    f.addClip (2, 1, 0.0, 0.0, 2.0);
    f.setView (200.0f);
    auto& p = *f.panel;
    // One cache entry per clip. The indices 0 and 1 used below for noteHidden and hoveredNote rely
    // on this.
    ASSERT_EQ (p.noteBounds.size(), 2u);
    // Changed after the cache was built, so the note turns red but stays exactly where the blue
    // one lies. Calling setView again after this line would move it by half a semitone, 10 px.
    f.arrangement.getSource (1)->notes[0].pitch = 60.5f; // the cache keeps the rectangle of 60
    p.editMode = TrackPanel::overtoneMagnitudeMode;       // no curves over the notes
    const auto r = p.noteBounds[0];
    const juce::Rectangle<int> area = r.expanded (30);

    // Paints the notes alone, without grid or background, and probes a quarter of the way down the
    // note, which keeps clear of the pitch line near its middle.
    const auto colourAtCentre = [&] {
        p.editMode = TrackPanel::pitchAmplitudeMode;
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintNotes (g); });
        return pixelAt (image, area, r.getCentreX(), r.getY() + r.getHeight() / 4);
    };
    // A margin of 60 between the channels tells the notes apart at either brightness without tying
    // the drawing order to exact colours.
    const auto isBlue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60; };
    const auto isRed = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 60; };

    // In index order the red note (index 1) lies on top ...
    EXPECT_TRUE (isRed (colourAtCentre()));
    // ... unless it is hidden: hidden notes are drawn first.
    p.noteHidden[1] = true;
    // Kept as the reference for the hovered case below, where the same blue note has to end up on
    // top for another reason.
    const auto blueOnTop = colourAtCentre();
    EXPECT_TRUE (isBlue (blueOnTop));
    p.noteHidden[1] = false;

    // The hovered note comes last, whole, over a dark rounded backdrop in mode 0.
    p.hoveredNote = 0;
    // paintNotes is given no hover rectangle, and the backdrop is probed through hoverArea, so the
    // area has to be refreshed after hoveredNote is set and before painting.
    p.updateHoverArea();
    const auto hovered = colourAtCentre();
    // The red note is visible again at this point, so matching the earlier colour within 1 proves
    // that hovering alone moved the note with the lower index to the top.
    EXPECT_TRUE (isNear (hovered, blueOnTop, 1)) << hovered.toDisplayString (true);
    const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintNotes (g); });
    // Three pixels below the top edge of the hover area is above the note itself, so only the
    // backdrop is hit.
    const auto backdrop = pixelAt (image, area, r.getCentreX(), p.hoverArea.getY() + 3);
    // The image starts out transparent, so the pixel keeps the backdrop's own alpha of 0x66, which
    // is 40 %.
    EXPECT_TRUE (isNear (backdrop, scaled (0xFF282828, b()).withAlpha ((juce::uint8) 0x66), 2)) << backdrop.toDisplayString (true);
}

TEST_P (PaintNotes, MidiNotesNeedAFileAndTheToggle)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    f.arrangement.referenceNotes.defaultNotes = { { 1.0f, 1.0f, 64, 0 } };
    f.setView (100.0f);
    const int y = f.rowMiddle (64);
    const juce::Rectangle<int> area (100, y - 15, 100, 30);
    // Goes through the full paint, not a single routine, because the toggle decides whether the
    // notes are drawn at all. At 100 px/s the probed x of 150 stands for 1.5 s.
    const auto probe = [&] { return pixelAt (test::paintArea (*f.panel, area), area, 150, y); };

    // The reference note is already loaded here but the toggle is still off. This pixel also
    // serves as the background from which the expected overlay is computed.
    const auto without = probe();
    f.editor.midiReferenceShown = true;
    const auto with = probe();
    EXPECT_FALSE (isNear (with, without, 4));
    // The note is a translucent dark layer of alpha 0x99, or 60 %, so the expected colour is that
    // layer composed over the earlier pixel.
    EXPECT_TRUE (isNear (with, without.overlaidWith (scaled (0x99161616, b())), 2));
}

TEST_P (PaintNotes, ReferenceImagesAreReusedUntilTheRectangleOrASettingChanges)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    test::FakeTrackPanelEditor otherEditor;
    // A second, complete arrangement with an editor of its own, as reference notes come from
    // another editor's document. The panel under test has no source of its own, so each image
    // rendered below belongs to the one reference note.
    Arrangement other { otherEditor };
    otherEditor.arrangement = &other;
    other.initialise();
    auto source = test::makeSource (400, { { 20, 300, 62.0f } });
    source->sourceId = 0;
    other.insertSource (0, std::move (source));
    other.addClip (1, std::make_unique<Clip> (other, 0, 0.0, 2.0, 0.0, 1.0, "Other"));
    // The reference is found through this list of editors and their arrangement pointers, so both
    // links have to be set before the first paint.
    f.editor.references = { &otherEditor };
    f.setView (200.0f);
    auto& p = *f.panel;
    const juce::Rectangle<int> area (0, f.rowMiddle (62) - 60, 800, 120);

    // Counts the images rendered during one full paint. The counter only matters as a difference,
    // so earlier paints do not disturb the result.
    const auto renders = [&] {
        const int before = Probe::noteImageRenders (p);
        test::paintArea (p, area);
        return Probe::noteImageRenders (p) - before;
    };
    EXPECT_EQ (renders(), 1);
    EXPECT_EQ (renders(), 0);   // the same rectangle and settings: the cached image
    // The view setting is part of what makes a cached image valid: the rectangle is unchanged, yet
    // the image has to be rendered once more.
    p.pitchTrackView = true;
    EXPECT_EQ (renders(), 1);
    EXPECT_EQ (renders(), 0);
    p.setScaleHighlight (0, 0); // a scale change drops the cache
    EXPECT_TRUE (p.referenceNoteImages.empty());
    EXPECT_EQ (renders(), 1);
    // Set directly, without rebuilding the note cache, so the changed rectangle has to be noticed
    // while painting.
    p.amplitudeScale = 50.0f;    // another rectangle
    EXPECT_EQ (renders(), 1);
}

TEST (PaintNotesWidth, TheMacOS26RuleRoundsImageWidthsUpToMultiplesOfFour)
{
    NoteFixture f;
    auto& p = *f.panel;
    const auto v = p.getVisibleFrameRange (1, juce::Rectangle<int> (0, 0, 4000, 1200));
    struct Case { bool rule; float scale; int width; int imageWidth; int drawnWidth; };
    // With the rule on, the width in device pixels goes up to the next multiple of four: 33
    // becomes 36, while 32 already fits and stays. With it off, the image is simply width times
    // scale, so 33 at a scale of 2 gives 66.
    const Case cases[] = {
        { true, 1.0f, 33, 36, 36 },
        { true, 1.0f, 32, 32, 32 },
        { true, 1.5f, 22, 36, 24 },  // 33 device pixels + 3, the rectangle + round(3 / 1.5)
        { false, 1.0f, 33, 33, 33 },
        { false, 2.0f, 33, 66, 33 }, // rendered at the physical pixel scale
    };
    for (const auto& c : cases)
    {
        // The rule is a plain flag on the panel, so setting it by hand tests both branches on any
        // system.
        p.isMacOS26 = c.rule;
        Probe::setPixelScale (p, c.scale);
        // Made anew for each case because the call below writes the drawn width back into it. Were
        // it shared, a widened rectangle would feed into the next case.
        juce::Rectangle<int> bounds (0, 0, c.width, 40);
        const auto image = p.renderNoteImage (1, { 20, 300, 60.0f }, { 20, 300 }, bounds, false, false, false, false, v, nullptr, std::nullopt);
        EXPECT_EQ (image.getWidth(), c.imageWidth) << c.width << " at " << c.scale;
        EXPECT_EQ (bounds.getWidth(), c.drawnWidth) << c.width << " at " << c.scale;
    }
}

//==================================================================================================
// Curves

/** A pitch curve at 60.025 (its line centred on a pixel row), drawn alone on a clear image. */
struct CurveFixture : test::PaintFixture
{
    // The source has no notes, and its pitch is the same in all frames, so the curve is one flat
    // line whose row is known in advance.
    CurveFixture()
    {
        auto& s = addSource (0, test::makeSource (2000, {}));
        for (auto& v : s.pitch)
            v = 60.025f;
        addClip (1, 0, 0.0, 0.0, 10.0);
        setView (200.0f);
    }

    // Worked through at the fixture's 20 px per semitone: 1200 - 30.525 x 20 = 589.5, the centre
    // of pixel row 589. A line centred there covers that row evenly, which is what lets the tests
    // compare alpha values.
    int curveRow() const { return juce::roundToInt ((float) panel->getHeight() - (60.025f - 30.0f + 0.5f) * 20.0f - 0.5f); }

    // Paints a window of 40 by 80 pixels around the point and returns the pixel dy rows below the
    // curve, or above it when dy is negative. Keep dy between -40 and 39, since the window ends
    // there.
    juce::Colour at (float time, int dy = 0)
    {
        const int x = (int) (time * panel->pixelsPerSecond);
        const juce::Rectangle<int> area (x - 20, curveRow() - 40, 40, 80);
        const auto image = test::paintArea (*panel, area, [&] (juce::Graphics& g) { panel->paintPitchCurves (g); });
        return pixelAt (image, area, x, curveRow() + dy);
    }
};

TEST (PaintCurves, TheCurveFadesAtLowZoomButNotInThePitchTrackView)
{
    CurveFixture f;
    struct Case { float pixelsPerSecond; bool pitchTrack; int alpha; };
    // The cases at 10 and 5 px/s expect the same alpha of 20, which pins down the lower limit of
    // the fade: the curve gets faint but does not vanish.
    const Case cases[] = { { 200.0f, false, 255 }, { 20.0f, false, 128 }, { 10.0f, false, 20 }, { 5.0f, false, 20 }, { 10.0f, true, 255 } };
    for (const auto& c : cases)
    {
        f.panel->pitchTrackView = c.pitchTrack;
        f.setView (c.pixelsPerSecond);
        EXPECT_NEAR ((int) f.at (5.0f).getAlpha(), c.alpha, 3) << c.pixelsPerSecond << " px/s, pitch track " << c.pitchTrack;
    }
}

TEST (PaintCurves, TheCurveBreaksAtUnvoicedFramesAndUnderCoveringClips)
{
    CurveFixture f;
    auto& s = *f.arrangement.getSource (0);
    // The clip starts at time 0 and plays its source from the start, so a frame number times this
    // duration is a time on the panel.
    const float hop = s.frameDuration;
    // Twenty frames are about 23 px at 200 px/s, so the probe at frame 310 lies some 11 px from
    // either end of the gap, out of reach of the line's thickness.
    for (int i = 300; i < 320; ++i)
        s.voiced[(size_t) i] = false;
    f.arrangement.getClip (1)->hiddenRanges = { { 600, 700 } };

    // Frames 200 and 800 lie outside both gaps. They show that the zeros in between come from the
    // breaks and not from a curve that was never drawn.
    EXPECT_GT (f.at (200 * hop).getAlpha(), 200);
    EXPECT_EQ (f.at (310 * hop).getAlpha(), 0);
    EXPECT_EQ (f.at (650 * hop).getAlpha(), 0);
    EXPECT_GT (f.at (800 * hop).getAlpha(), 200);
}

TEST (PaintCurves, ZoomedOutTheCurveKeepsItsPeaks)
{
    CurveFixture f;
    f.setView (40.0f); // a point every 4 frames (172.27 / 40)
    auto& s = *f.arrangement.getSource (0);
    // 1001 is not a multiple of 4, so a curve that merely took every fourth frame would skip this
    // one and lose the peak.
    s.pitch[1001] = 61.025f; // one frame a semitone up, off the step
    const float t = f.arrangement.getClip (1)->timeAtFrame (1001);
    // One semitone is 20 px, hence the probe 20 rows above the flat curve. The spike is narrow, so
    // the threshold is lower than for a continuous line.
    EXPECT_GT (f.at (t, -20).getAlpha(), 100);
}

TEST (PaintCurves, FormantCurveLiesTheFormantShiftBelowThePitch)
{
    CurveFixture f;
    auto& s = *f.arrangement.getSource (0);
    s.formantShift.assign (s.pitch.size(), 2.0f); // two semitones: 40 px lower
    f.arrangement.getClip (1)->hiddenRanges = { { 600, 700 } };
    auto& p = *f.panel;
    // 2 semitones x 20 px = 40 px below the pitch curve.
    const int row = f.curveRow() + 40;
    const auto formantAt = [&] (int frame) {
        const int x = (int) (p.arrangement.getClip (1)->timeAtFrame (frame) * p.pixelsPerSecond);
        const juce::Rectangle<int> area (x - 10, row - 10, 20, 20);
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintFormantCurves (g); });
        return pixelAt (image, area, x, row);
    };
    EXPECT_TRUE (isNear (formantAt (300), juce::Colour (0xFF6E32DC), 3)) << formantAt (300).toDisplayString (true);
    // Frame 650 lies in the range covered by another clip, where the formant curve has to break
    // just as the pitch curve does.
    EXPECT_EQ (formantAt (650).getAlpha(), 0);
}

//==================================================================================================
// Handles, readout and mode overlays

TEST (PaintHandles, PreviewAndAutoCycleButtonsByHost)
{
    // left, centre and right tell whether a filled button is expected 16 px left of the middle, in
    // the middle, or 16 px right of it. Two buttons leave the middle free, and a single one takes
    // it.
    struct Case { bool plugin; bool hostBound; HostKind host; bool left, centre, right; };
    const Case cases[] = {
        { false, false, HostKind::other, true, false, true },          // standalone: both side by side
        { true, true, HostKind::other, true, false, true },            // bound to a host document
        { true, false, HostKind::other, false, true, false },          // preview alone, centred
        { true, true, HostKind::garageBand, false, true, false },      // no preview: auto cycle centred
        { true, false, HostKind::garageBand, false, false, false },
        { true, false, HostKind::logicPro, false, false, false },      // neither
        { true, true, HostKind::logicPro, true, false, true },
    };
    for (const auto& c : cases)
    {
        test::PaintFixture f (c.plugin);
        f.editor.hostBound = c.hostBound;
        f.editor.hostKind = c.host;
        f.setView (100.0f);
        auto& p = *f.panel;
        p.hoverArea = { 200, 400, 120, 60 };
        // The x is the centre of the hover area, 200 + 120 / 2, and y0 = 454 lies just above its
        // bottom edge at 460.
        const int cx = 260, y0 = 400 + 60 - 20 + 14;
        const juce::Rectangle<int> area (150, 380, 220, 120);
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintNoteHandles (g, true); });
        const auto filled = [&] (int x) { return pixelAt (image, area, x, y0 + 2).getAlpha() > 100; };
        EXPECT_EQ (filled (cx - 16), c.left) << c.plugin << c.hostBound << (int) c.host;
        EXPECT_EQ (filled (cx), c.centre) << c.plugin << c.hostBound << (int) c.host;
        EXPECT_EQ (filled (cx + 16), c.right) << c.plugin << c.hostBound << (int) c.host;
    }
}

TEST (PaintHandles, AmplitudeHandleShowsADotForAmplitudeAndARingForSibilants)
{
    test::PaintFixture f;
    f.setView (100.0f);
    auto& p = *f.panel;
    p.hoverArea = { 200, 400, 120, 60 };
    // With the hover area ending at 460 this gives the row 453, the middle of the amplitude
    // handle.
    const int cx = 260, yB = 400 + 60 - 14 + 7;
    const juce::Rectangle<int> area (150, 380, 220, 120);
    struct Case { bool sibilantsMode; bool shift; bool dot; };
    // The shift key swaps the meaning of the mode, so the dot appears exactly when the mode and
    // the key agree: both off or both on.
    for (const auto& c : { Case { false, false, true }, Case { true, true, true }, Case { true, false, false }, Case { false, true, false } })
    {
        p.sibilantsEditingMode = c.sibilantsMode;
        p.shiftKeyDown = c.shift;
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintNoteHandles (g, false); });
        // A ring leaves its centre open, so testing the centre pixel is enough to tell the two
        // shapes apart.
        EXPECT_EQ (isNear (pixelAt (image, area, cx, yB), juce::Colour (0xFFE6E6E6), 8), c.dot) << c.sibilantsMode << c.shift;
    }
}

TEST (PaintHandles, ReadoutBubbleWidensFromElevenCharacters)
{
    test::PaintFixture f;
    f.setView (100.0f);
    auto& p = *f.panel;
    p.noteBounds = { { 300, 500, 100, 40 } };
    const juce::Rectangle<int> area (200, 420, 300, 100);
    const int row = 500 - 30 + 11;
    // The third text has 10 characters but 12 bytes, because its minus sign takes three bytes in
    // UTF-8. It has to stay at 64, so the width must follow characters and not bytes.
    for (const auto& [text, width] : std::vector<std::pair<juce::String, int>> {
             { "+12 cent", 64 }, { "0123456789", 64 }, { juce::String::fromUTF8 ("\xe2\x88\x92" "12.5 dB x"), 64 }, { "01234567890", 82 } })
    {
        p.dragReadout = text;
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { p.paintDragReadout (g, 0, false); });
        int filled = 0;
        // Counts along one row through the bubble by alpha, not colour, so the text drawn on it
        // does not change the measured width.
        for (int x = area.getX(); x < area.getRight(); ++x)
            filled += pixelAt (image, area, x, row).getAlpha() > 128 ? 1 : 0;
        EXPECT_EQ (filled, width) << text;
    }
}

TEST (PaintOverlays, OnsetsAreBlueOnTheGridAndRedHalfWay)
{
    test::PaintFixture f;
    f.addSource (0, test::makeSource (1000, { { 20, 100, 60.0f }, { 100, 200, 62.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 5.0);
    f.setView (100.0f);
    auto& p = *f.panel;
    // The two notes share the boundary at frame 100, which leaves three distinct times: 20, 100
    // and 200. The lambda below replaces them with a list of the same length.
    ASSERT_EQ (p.drawEndTimes.size(), 3u);
    const juce::Rectangle<int> area (0, 0, 400, 50);
    const auto onsetAt = [&] (float t) {
        p.drawEndTimes = { 0.0f, t, 3.0f };
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { Probe::timingOverlay (p, g); });
        // The probe sits just left of the onset: 1.0 s at 100 px/s gives floor (98.5) = 98.
        return pixelAt (image, area, (int) std::floor (t * 100.0f - 1.5f), 10);
    };
    // No brightness manager exists in this test, so the factor is 1.25. Here the exponent is 0.6
    // and not the 0.65 of the notes, giving about 1.143.
    const float q = std::pow (1.25f, 0.6f);
    EXPECT_TRUE (isNear (onsetAt (1.0f), scaled (juce::Colour ((juce::uint8) 56, 0, (juce::uint8) 221), q), 2)) << onsetAt (1.0f).toDisplayString (true);
    EXPECT_TRUE (isNear (onsetAt (1.5f), scaled (juce::Colour ((juce::uint8) 165, 0, (juce::uint8) 43), q), 2)) << onsetAt (1.5f).toDisplayString (true);

    // On the beat grid (0.5 s beats at 120 BPM): 1.25 s lies half-way.
    p.showBeats = true;
    EXPECT_GT (onsetAt (1.25f).getRed(), onsetAt (1.25f).getBlue());
    // The same 1.5 s was red on the grid of whole seconds. It turns blue because it now falls on a
    // beat.
    EXPECT_GT (onsetAt (1.5f).getBlue(), onsetAt (1.5f).getRed());
}

TEST (PaintOverlays, TemporaryNoteModeShowsTheCursorLineWithoutNoteOrSpan)
{
    test::PaintFixture f;
    f.setView (100.0f);
    auto& p = *f.panel;
    p.editMode = TrackPanel::temporaryNoteMode;
    p.lastMousePosition = { 250, 300 };
    const juce::Rectangle<int> area (100, 280, 300, 40);
    const auto cursor = [&] {
        const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { Probe::temporaryNoteOverlay (p, g); });
        // The line is expected in the pixel column just left of the mouse at x = 250.
        return pixelAt (image, area, 249, 300).getAlpha() > 100;
    };
    EXPECT_TRUE (cursor());
    // Once a span has been drawn, it replaces the cursor line.
    p.temporaryNoteSpanPx = { 120, 200 };
    EXPECT_FALSE (cursor());
}

TEST (PaintOverlays, SplitPreviewPartsMeetAtTheMouse)
{
    test::PaintFixture f;
    f.addSource (0, test::makeSource (1000, { { 100, 400, 60.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 5.0);
    f.setView (200.0f);
    auto& p = *f.panel;
    p.editMode = TrackPanel::notesPlusMinusMode;
    p.splitCandidateNote = 0;
    p.mouseInHoveredNote = true;
    const auto r = p.noteBounds[0];
    const int mx = r.getCentreX();
    p.lastMousePosition = { mx, r.getCentreY() };

    const auto& clip = *f.arrangement.getClip (1);
    const auto& source = *f.arrangement.getSource (0);
    // The last two arguments limit the path on the left and on the right, and -1 leaves that side
    // open. Frame 250 is the middle of the note's frames 100 to 400, matching the mouse at the
    // middle of its rectangle.
    const auto left = p.buildNoteEnvelopePath ({ 100, 250 }, r, clip, source, -1.0f, (float) mx - 0.5f);
    const auto right = p.buildNoteEnvelopePath ({ 250, 400 }, r, clip, source, (float) mx - 0.5f, -1.0f);
    // Both parts must end at the very same x, otherwise a gap or an overlap would show at the
    // split.
    EXPECT_FLOAT_EQ (left.getBounds().getRight(), (float) mx - 0.5f);
    EXPECT_FLOAT_EQ (right.getBounds().getX(), (float) mx - 0.5f);

    const juce::Rectangle<int> area = r.expanded (40);
    const auto image = test::paintArea (p, area, [&] (juce::Graphics& g) { Probe::notesPlusMinusOverlay (p, g); });
    const int y = r.getCentreY() - 5;
    EXPECT_GT (pixelAt (image, area, mx - 4, y).getAlpha(), 0);   // the left part
    EXPECT_GT (pixelAt (image, area, mx + 3, y).getAlpha(), 0);   // the right part
    // A line centred on mx - 0.5 fills the pixel column mx - 1, so that is where the bright
    // separator is looked for.
    EXPECT_GT (pixelAt (image, area, mx - 1, y).getBrightness(), 0.8f); // the separator between them
}

// The two factors take different paths: 1.25 runs with no brightness manager, 1.0 through a live
// one. They also cover both branches of K in the colour test.
INSTANTIATE_TEST_SUITE_P (Brightness, PaintNotes, ::testing::Values (1.25f, 1.0f));

} // namespace
} // namespace harlune
