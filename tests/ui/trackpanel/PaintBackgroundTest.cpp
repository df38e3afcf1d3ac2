// The panel's background and shared overlays, probed pixel by pixel: pitch rows, seconds and beat
// grids, plug-in clip areas, the highlight shading, the background track and the name badge.

#include "PaintTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::isNear;
using test::pixelAt;

// Colours at brightness 1. The tests pass them through times() before comparing.
constexpr juce::uint32 naturalRow = 0xFF3B3A41, sharpRow = 0xFF333338, offGrid = 0xFF1E1E1E;

// Runs each test once per brightness factor. A test creates its test::Brightness from b() before
// the fixture and keeps it to the end, and takes its expected colours from the same b(), so
// painted and expected colours change together.
class PaintBackground : public ::testing::TestWithParam<float>
{
protected:
    float b() const { return GetParam(); }
    juce::Colour times (juce::uint32 c) const { return scaled (c, b()); }
};

TEST_P (PaintBackground, SharpRowsAreDarkerWithoutAScaleAndOutOfScaleRowsWithOne)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    f.setView (60.0f);
    // Rows 72 down to 60 at 20 px each: the outer middles are 240 px apart, with 10 px added at
    // both ends.
    const juce::Rectangle<int> area (0, f.rowMiddle (72) - 10, 200, 12 * 20 + 20);
    const auto image = test::paintArea (*f.panel, area);

    // 60 = C4 ... 71 = B4: sharps at 61, 63, 66, 68, 70.
    for (int p = 60; p <= 71; ++p)
    {
        const bool sharp = p == 61 || p == 63 || p == 66 || p == 68 || p == 70;
        // x 30 is half a second at 60 px/s, clear of the lines at whole seconds. The tolerance of
        // 1 absorbs the rounding of scaled channels, such as 0x3B x 1.25 = 73.75.
        EXPECT_TRUE (isNear (pixelAt (image, area, 30, f.rowMiddle (p)), times (sharp ? sharpRow : naturalRow), 1)) << "pitch " << p;
    }

    // With a scale the rows outside it are the dark ones, whatever their names.
    f.panel->scalePitchSet = { 61, 63 };
    const auto scaleImage = test::paintArea (*f.panel, area);
    for (const auto& [p, inScale] : std::vector<std::pair<int, bool>> { { 60, false }, { 61, true }, { 62, false }, { 63, true } })
        EXPECT_TRUE (isNear (pixelAt (scaleImage, area, 30, f.rowMiddle (p)), times (inScale ? naturalRow : sharpRow), 1)) << "pitch " << p;
}

TEST_P (PaintBackground, SecondsGridThinsOutWhenZoomedOut)
{
    test::Brightness brightness (b());
    struct Case { float pixelsPerSecond; std::vector<float> lines; std::vector<float> noLines; };
    const Case cases[] = {
        { 2.0f, { 60.0f, 120.0f }, { 20.0f, 30.0f, 61.0f } },
        { 60.0f, { 1.0f, 2.0f, 3.0f }, { 0.5f, 1.5f } },
        { 20.0f, { 5.0f, 10.0f }, { 1.0f, 6.0f } },
    };
    for (const auto& c : cases)
    {
        test::PaintFixture f;
        f.setView (c.pixelsPerSecond);
        const int y = f.rowMiddle (60);
        const juce::Rectangle<int> area (0, y - 2, 400, 4);
        const auto image = test::paintArea (*f.panel, area);
        // A line of width 1 at t x pixelsPerSecond - 0.5 fills the pixel column before it.
        for (const float t : c.lines)
            EXPECT_TRUE (isNear (pixelAt (image, area, (int) (t * c.pixelsPerSecond) - 1, y), times (offGrid), 1))
                << c.pixelsPerSecond << " px/s, line at " << t;
        // These times use the same column offset as the lines. At 20 px/s, 6 s is pixel 119, which
        // would turn dark if a one-second grid were still drawn.
        for (const float t : c.noLines)
            EXPECT_TRUE (isNear (pixelAt (image, area, (int) (t * c.pixelsPerSecond) - 1, y), times (naturalRow), 1))
                << c.pixelsPerSecond << " px/s, no line at " << t;
    }
}

TEST_P (PaintBackground, BeatLinesNeedTenPixelsAndBarsThinOut)
{
    test::Brightness brightness (b());
    // 120 BPM in 4/4: beats every 0.5 s, bars every 2 s (D = 2 x pixels per second).
    struct Case { float pixelsPerSecond; bool beatLines; int barStep; };
    // In the last four cases the step makes up for the zoom, so the drawn bars stay 64 px apart:
    // 32 x 2, 16 x 4, 8 x 8 and 4 x 16.
    const Case cases[] = {
        { 30.0f, true, 1 },   // beats 15 px apart, bars 60
        { 16.0f, false, 2 },  // beats 8 px, bars 32: every 2nd bar
        { 8.0f, false, 4 },   // bars 16: every 4th
        { 4.0f, false, 8 },   // bars 8: every 8th
        { 2.0f, false, 16 },  // bars 4: every 16th
    };
    for (const auto& c : cases)
    {
        test::PaintFixture f;
        // Long enough for all 16 bars, the last of which starts at 32 s. At 30 px/s that is x 960,
        // still inside the 1000 px painted.
        f.panel->timelineLength = 60.0f;
        f.panel->showBeats = true;
        f.setView (c.pixelsPerSecond, 20.0f, 1000);
        const int y = f.rowMiddle (60);
        const juce::Rectangle<int> area (0, y - 2, 1000, 4);
        const auto image = test::paintArea (*f.panel, area);

        // The beat at 0.5 s is probed because no bar falls on it.
        const auto beatPixel = pixelAt (image, area, (int) (0.5f * c.pixelsPerSecond) - 1, y);
        EXPECT_EQ (isNear (beatPixel, times (offGrid), 1), c.beatLines) << c.pixelsPerSecond << " px/s";

        // Bar i at 2i s: a line of width 1.8 centred on 2i x pixelsPerSecond - 1.
        for (int bar = 1; bar <= 16; ++bar)
        {
            const int x = (int) std::lround (2.0f * (float) bar * c.pixelsPerSecond) - 1;
            const bool drawn = bar % c.barStep == 0;
            // The bar line covers only 0.9 of this pixel: bar 1 at 30 px/s spans 58.1 to 59.9, and
            // the pixel starts at 59. A tenth of the row colour remains, up to 35 x 0.1 x 1.25 =
            // 4.4 in the blue channel, hence the wider tolerance.
            EXPECT_EQ (isNear (pixelAt (image, area, x, y), times (offGrid), 6), drawn) << c.pixelsPerSecond << " px/s, bar " << bar;
        }
    }
}

TEST_P (PaintBackground, PluginClipsShowGapsAndEdgesTheStandaloneProgramDoesNot)
{
    test::Brightness brightness (b());
    for (const bool plugin : { false, true })
    {
        test::PaintFixture f (plugin);
        f.addSource (0, test::makeSource (1000, {}));
        f.addClip (1, 0, 1.0, 0.0, 1.0);  // 1 .. 2 s
        f.addClip (2, 0, 4.0, 0.0, 1.0);  // 4 .. 5 s
        f.panel->updateTimelineLength();
        // Replaces the length just computed, so that 8 s at 100 px/s fill the 800 px painted. It
        // has to come after that call.
        f.panel->timelineLength = 8.0f;
        f.setView (100.0f, 20.0f, 800);
        const int y = f.rowMiddle (62); // away from the source's pitch curve at 60
        const juce::Rectangle<int> area (0, y - 2, 800, 4);
        const auto image = test::paintArea (*f.panel, area);

        const auto band = times (naturalRow);
        const auto gap = band.overlaidWith (times (0x4C141414));
        // Both shades are translucent. The edge is expected over the bare band, not over the gap
        // shade, because that shade stops at x 398, where the probed edge pixel begins.
        const auto edge = band.overlaidWith (times (0x596E6E6E));
        // Gap from 2 s to 4 s (x 200.5 .. 398), edges 3 px wide centred on 99, 199, 399, 499 (97.5 .. 100.5).
        EXPECT_TRUE (isNear (pixelAt (image, area, 300, y), plugin ? gap : band, 2)) << plugin;
        // The stretch before the first clip is shaded like the gap between two clips.
        EXPECT_TRUE (isNear (pixelAt (image, area, 50, y), plugin ? gap : band, 2)) << plugin;
        EXPECT_TRUE (isNear (pixelAt (image, area, 150, y), band, 1)) << plugin; // inside a clip
        // Each of these pixels lies wholly inside its edge, such as 98 in 97.5 to 100.5. One pixel
        // further right is the column of a seconds line.
        for (const int x : { 98, 198, 398, 498 })
            EXPECT_TRUE (isNear (pixelAt (image, area, x, y), plugin ? edge : band, 3)) << plugin << " edge " << x;
    }
}

TEST_P (PaintBackground, OvertoneModeDrawsNoNotesOrCurves)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    f.addSource (0, test::makeSource (400, { { 20, 300, 60.0f } }));
    f.addClip (1, 0, 0.0, 0.0, 2.0);
    f.setView (200.0f);
    const int y = f.rowMiddle (60);
    const juce::Rectangle<int> area (100, y - 30, 200, 60);

    const auto withNotes = test::paintArea (*f.panel, area);
    f.panel->editMode = TrackPanel::overtoneMagnitudeMode;
    const auto without = test::paintArea (*f.panel, area);

    // Proves first that the probe lies on a note: x 200 is 1 s, and frames 20 to 300 span about
    // 0.12 to 1.74 s. Without this the loop below would also pass on an empty panel.
    EXPECT_FALSE (isNear (pixelAt (withNotes, area, 200, y - 5), times (naturalRow), 4));
    // The offsets stay inside the 20 px row, and 0 lies on the pitch curve.
    for (const int dy : { -8, -5, 0, 5 })
        EXPECT_TRUE (isNear (pixelAt (without, area, 200, y + dy), times (naturalRow), 1)) << dy;
}

TEST_P (PaintBackground, HighlightDarkensTheOutsideUnlessAHarmonyHoverTimeIsSet)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    f.setView (100.0f);
    f.panel->highlightRange = { 1.0f, 2.0f };
    const int y = f.rowMiddle (60);
    const juce::Rectangle<int> area (0, y - 2, 400, 4);

    const auto band = times (naturalRow);
    const auto shaded = band.overlaidWith (times (0x5C191919));
    const auto image = test::paintArea (*f.panel, area);
    // At 100 px/s the range covers x 100 to 200, so 50 and 250 lie outside it.
    EXPECT_TRUE (isNear (pixelAt (image, area, 50, y), shaded, 2));
    EXPECT_TRUE (isNear (pixelAt (image, area, 150, y), band, 1));
    EXPECT_TRUE (isNear (pixelAt (image, area, 250, y), shaded, 2));

    // Zero is a real hover time and must lift the shading as well. Its line would fall at x -1,
    // outside the image, so only the line at 3 s is checked.
    for (const float hover : { 0.0f, 3.0f })
    {
        f.panel->harmonyHoverTime = hover;
        const auto hovered = test::paintArea (*f.panel, area);
        EXPECT_TRUE (isNear (pixelAt (hovered, area, 50, y), band, 1)) << hover;
        EXPECT_TRUE (isNear (pixelAt (hovered, area, 250, y), band, 1)) << hover;
        // The hover line: width 1 at floor(t x pps) - 1, half over each of the pixels beside it.
        if (hover > 0.0f)
        {
            EXPECT_LT (pixelAt (hovered, area, (int) (hover * 100.0f) - 1, y).getBrightness(), band.getBrightness() - 0.02f);
        }
    }
}

TEST_P (PaintBackground, BackgroundTrackEnvelopeStopsAtThePlayheadWhileRecording)
{
    test::Brightness brightness (b());
    test::PaintFixture f;
    const std::vector<float> levels (2000, 0.2f);
    // At 100 px/s this is one value per pixel, and 2000 values last 20 s, well past both probes.
    // The editor is given the vector's address, so levels must outlive the painting.
    f.editor.backgroundLevels = { &levels, 441, 44100.0, 0.0 }; // 100 values per second
    f.setView (100.0f);
    f.panel->amplitudeViewScale = 100.0f; // the envelope reaches 0.2 x 112 = 22 px either side
    // Puts the playhead at x 200, between the probes at 100 and 400.
    f.panel->playheadTime = 2.0f;
    // The envelope is centred on the visible area, not on the panel. Subtracting the panel's y
    // turns the middle of the view into panel coordinates.
    const int middle = juce::roundToInt ((float) f.viewport.getViewHeight() / 2.0f - (float) f.panel->getY());
    const juce::Rectangle<int> area (0, middle - 10, 600, 80);


    // Paints afresh on each call, so the result follows the editor's state at that moment. The
    // exchange of levels below depends on this.
    const auto levelsAt = [&] (int x) { return pixelAt (test::paintArea (*f.panel, area), area, x, middle + 5); };
    for (const bool recording : { false, true })
    {
        f.editor.recording = recording;
        const auto before = levelsAt (100), after = levelsAt (400);
        // Painting without levels gives a baseline for the same pixels, so the comparison holds
        // whichever pitch row lies in the middle.
        f.editor.backgroundLevels = {};
        const auto plainBefore = levelsAt (100), plainAfter = levelsAt (400);
        f.editor.backgroundLevels = { &levels, 441, 44100.0, 0.0 };

        EXPECT_LT (before.getBrightness(), plainBefore.getBrightness() - 0.05f) << recording;
        if (recording)
        {
            EXPECT_TRUE (isNear (after, plainAfter, 1));
        }
        else
        {
            EXPECT_LT (after.getBrightness(), plainAfter.getBrightness() - 0.05f);
        }
    }
}

TEST_P (PaintBackground, NameBadgeOnlyForANamedPluginTrack)
{
    test::Brightness brightness (b());
    struct Case { bool plugin; bool shown; juce::String name; bool badge; };
    // The first row meets all three conditions, and each later row takes away one of them: the
    // name, the shown flag, then the plug-in.
    const Case cases[] = {
        { true, true, "Lead Vocal", true },
        { true, true, "", false },
        { true, false, "Lead Vocal", false },
        { false, true, "Lead Vocal", false },
    };
    for (const auto& c : cases)
    {
        test::PaintFixture f (c.plugin);
        f.editor.trackNameShown = c.shown;
        f.editor.trackName = c.name;
        f.editor.trackColour = juce::Colour (0xFF20A040);
        f.setView (100.0f);
        // The badge belongs to the corner of the view, so the area starts at the panel point
        // displayed there: a panel at x -150 would give 150.
        const juce::Rectangle<int> area (-f.panel->getX(), -f.panel->getY(), 200, 40);
        const auto image = test::paintArea (*f.panel, area);
        // Just inside the badge's left edge, halfway down: the badge's gradient, not a row band.
        const auto p = pixelAt (image, area, area.getX() + 3, area.getY() + 17);
        // A gradient offers no single colour to compare with, so the badge is recognised by the
        // pixel matching none of the three background colours.
        const bool rowBand = isNear (p, times (naturalRow), 2) || isNear (p, times (sharpRow), 2) || isNear (p, times (offGrid), 3);
        EXPECT_EQ (! rowBand, c.badge) << c.name << " plugin " << c.plugin << " shown " << c.shown;
    }
}

// At 1.0 the constants are compared as written, while 1.25 exposes a paint step that leaves out
// the factor.
INSTANTIATE_TEST_SUITE_P (Brightness, PaintBackground, ::testing::Values (1.25f, 1.0f));

} // namespace
} // namespace harlune
