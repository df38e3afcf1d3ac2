/*
 * Checks the miniature of the track panel: the notes it draws, its play head, and the frame that
 * marks the visible part and can be dragged. The fixtures place one source with chosen notes on a
 * 10-second timeline under a 600 x 60 overview; a derived one also scrolls the track panel. Tests
 * write the panel's public fields directly, so they then call the overview's render or listener
 * method to have the change taken up. Results are read from the image's pixels, from component
 * bounds or from the panel's position after simulated mouse moves.
 */
#include "ui/views/OverviewPanel.h"

#include "ViewTestSupport.h"
#include "support/TestImages.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace harlune
{
namespace
{

// Returns whatever levels a test stores in it; untouched, they keep their default values.
struct FakeOverviewEditor : OverviewEditor
{
    RecordingLevels getRecordingLevels() const override { return recording; }
    RecordingLevels recording;
};

// Passing one of these to the fixture gives the overview its row settings; with a null pointer it
// runs without them.
struct FakeRowSettings : OverviewRowSettings
{
    bool isPitchTrackView() const override { return false; }
    bool isScaleChosen() const override { return false; }
    std::set<int> getScaleHighlight() const override { return {}; }
    std::pair<float, float> getNotesPitchRange() const override { return range; }
    float getLevelReference() const override { return levelReference; }

    std::pair<float, float> range { 50.0f, 70.0f };
    float levelReference = 0.5f;
};

/** A 600 x 60 overview over a track panel in its viewport; the panel's notes (start frame, end
    frame, pitch) on one clip at 0 s. */
struct OverviewFixture
{
    explicit OverviewFixture (const std::vector<NoteRange>& notes = {}, OverviewRowSettings* row = nullptr)
    {
        auto& source = panelFixture.addSource (0, test::makeSource (3000, notes));
        panelFixture.addClip (1, 0, 0.0, 0.0, 3000 * source.frameDuration);
        panelFixture.arrangement.updateMaxSourceAmplitude();
        panel().arrangementChanged (true, true, false);
        overview.emplace (editor, panel(), panelFixture.viewport, row);
        overview->setInteractive (true);
        overview->setSize (600, 60);
        // Set last, so that the tests count on 10 s whatever length the arrangement has: 60
        // overview pixels or 120 image pixels per second.
        panel().timelineLength = 10.0f;
    }

    TrackPanel& panel() { return *panelFixture.panel; }
    juce::Colour imagePixel (int x, int y) const { return overview->getImage().getPixelAt (x, y); }

    test::PanelFixture panelFixture;
    FakeOverviewEditor editor;
    std::optional<OverviewPanel> overview;
    test::ViewMouse mouse { *overview };
};

TEST (OverviewPanel, OneStepIsAboutOnePixel)
{
    const double rate = 44100.0 / 256.0;
    // 172.27 frames per second x 60 s / 600 pixels = 17.2, rounded to 17.
    EXPECT_EQ (OverviewPanel::framesPerStep (rate, 60.0f, 600.0f), 17);
    // One second gives only 0.29 frames per pixel; the step must stay at 1 or more, or a loop over
    // the frames would not advance.
    EXPECT_EQ (OverviewPanel::framesPerStep (rate, 1.0f, 600.0f), 1);
    // A 48 kHz analysis (187.5 frames per second) steps by its own rate.
    EXPECT_EQ (OverviewPanel::framesPerStep (187.5, 60.0f, 600.0f), 19);
}

TEST (OverviewPanel, NotesAreBlueOnASemitoneAndRedBetween)
{
    // Frames 100 .. 300 and 400 .. 600 (0.58 .. 1.74 s and 2.32 .. 3.48 s at 44.1 kHz).
    OverviewFixture f ({ { 100, 300, 60.0f }, { 400, 600, 64.5f } });
    f.overview->renderOverview();
    // The image has twice the component's size in both directions, so pixel positions below are in
    // image pixels.
    ASSERT_EQ (f.overview->getImage().getWidth(), 1200);
    ASSERT_EQ (f.overview->getImage().getHeight(), 120);

    // Range 4.5 semitones: the low note 18 pixels above the bottom, the high one 18 below the top.
    const auto low = f.imagePixel (140, 102), high = f.imagePixel (350, 18);
    EXPECT_GT (low.getBlue(), 200) << low.toString();
    EXPECT_LT (low.getRed(), 70) << low.toString();
    EXPECT_GT (high.getRed(), 200) << high.toString();
    EXPECT_LT (high.getBlue(), 70) << high.toString();
    EXPECT_EQ (f.imagePixel (140, 18).getAlpha(), 0);   // nothing where no note is
    // x 700 is 5.8 s, after the last note has ended.
    EXPECT_EQ (f.imagePixel (700, 60).getAlpha(), 0);
}

TEST (OverviewPanel, NotesAtOnePitchLieOnTheMiddleLine)
{
    // Equal pitches leave a range of zero, which cannot be used to scale the height; the notes go
    // to y 60 of 120 instead.
    OverviewFixture f ({ { 100, 300, 62.0f }, { 400, 600, 62.0f } });
    f.overview->renderOverview();
    for (const int x : { 140, 350 })
    {
        EXPECT_GT (f.imagePixel (x, 60).getAlpha(), 200) << x;
        EXPECT_EQ (f.imagePixel (x, 30).getAlpha(), 0) << x;
        EXPECT_EQ (f.imagePixel (x, 90).getAlpha(), 0) << x;
    }
}

TEST (OverviewPanel, NoteThicknessUsesTheFactor96ForALowLevelReference)
{
    FakeRowSettings row;
    OverviewFixture f ({ { 100, 300, 60.0f } }, &row);
    // Renders anew with the given reference and counts the solid rows in one column through the
    // note. The alpha limit leaves out faint smoothed edges, hence the tolerance of one row below.
    const auto thickness = [&] (float levelReference) {
        row.levelReference = levelReference;
        f.overview->renderOverview();
        int rows = 0;
        for (int y = 0; y < 120; ++y)
            rows += f.imagePixel (140, y).getAlpha() > 128 ? 1 : 0;
        return rows;
    };

    // Level 0.5 in a 120-pixel image: 2 x 0.5 x 0.75 x 9.6 = 7.2 pixels for any reference <= 0.1.
    const int t = thickness (0.1f);
    EXPECT_NEAR (t, 7, 1);
    EXPECT_EQ (thickness (0.01f), t);
    EXPECT_EQ (thickness (0.0f), t);
    // 2 x 0.5 x 0.75 x 19.2 = 14.4 pixels.
    EXPECT_NEAR (thickness (0.5f), 14, 1);   // 9.6 / 0.5 = 19.2 per unit of level
}

TEST (OverviewPanel, AnEmptyTimelineOrNoAreaKeepsTheOldImage)
{
    OverviewFixture f ({ { 100, 300, 60.0f } });
    f.overview->renderOverview();
    const auto image = f.overview->getImage();
    ASSERT_TRUE (image.isValid());

    // Not-a-number is tried as well, because every ordered comparison with it is false and a plain
    // test for "zero or less" would let it pass.
    for (const float length : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        f.panel().timelineLength = length;
        f.overview->renderOverview();
        // Images are equal only when they share the same pixel data, so a newly made image would
        // fail even if it looked the same.
        EXPECT_EQ (f.overview->getImage(), image);
    }

    // The length is made valid again, so that the missing width alone has to stop the rendering.
    f.panel().timelineLength = 10.0f;
    f.overview->setSize (0, 60);
    f.overview->renderOverview();
    EXPECT_EQ (f.overview->getImage(), image);
}

TEST (OverviewPanel, ThePlayHeadFollowsThePanelButNotANumberOrAnEmptyTimeline)
{
    OverviewFixture f;
    // Both start as true, so the false results must come from the call.
    bool children = true, self = true;
    f.overview->getPlayHead().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    f.panel().playheadTime = 5.0f;
    f.overview->changeListenerCallback (nullptr);
    // 5 s of 10 s is the middle of 600 pixels.
    EXPECT_EQ (f.overview->getPlayHead().getBounds(), juce::Rectangle<int> (300, 1, 30, 58));

    f.panel().playheadTime = std::numeric_limits<float>::quiet_NaN();
    f.overview->changeListenerCallback (nullptr);
    EXPECT_EQ (f.overview->getPlayHead().getX(), 300);

    f.panel().playheadTime = 2.0f;
    // With a valid length, 2 s would move the play head to x 120; staying at 300 shows that the
    // update was skipped.
    f.panel().timelineLength = 0.0f;
    f.overview->changeListenerCallback (nullptr);
    EXPECT_EQ (f.overview->getPlayHead().getX(), 300);

    // At time 0 the line is at the overview's left edge: x 0.5 within the play head.
    f.panel().timelineLength = 10.0f;
    f.panel().playheadTime = 0.0f;
    f.overview->changeListenerCallback (nullptr);
    // Painting needs a non-const component, while the overview hands out a const one.
    auto& head = const_cast<PlayHeadComponent&> (f.overview->getPlayHead());
    EXPECT_EQ (head.getX(), 0);
    const auto image = test::paintToImage (head);
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colour (0xffb9b9b9));
    // The line is one pixel wide: column 0 is drawn and column 1 is already clear.
    EXPECT_EQ (image.getPixelAt (1, 20).getAlpha(), 0);
}

TEST (OverviewPanel, RowModePlacesThePlayHeadInsetAtZero)
{
    FakeRowSettings row;
    OverviewFixture f ({}, &row);
    f.panel().playheadTime = 0.0f;
    f.overview->changeListenerCallback (nullptr);
    // At time 0 the play head keeps 4 pixels free above and below, 60 - 8 = 52; further right it
    // is only 1 pixel, 60 - 2 = 58.
    EXPECT_EQ (f.overview->getPlayHead().getBounds(), juce::Rectangle<int> (0, 4, 30, 52));
    f.panel().playheadTime = 5.0f;
    f.overview->changeListenerCallback (nullptr);
    EXPECT_EQ (f.overview->getPlayHead().getBounds(), juce::Rectangle<int> (300, 1, 30, 58));
}

/** The overview over a 6000-pixel track panel whose view is scrolled to x. */
struct FrameFixture : OverviewFixture
{
    explicit FrameFixture (int scrolled = 2000, int panelWidth = 6000)
    {
        // A scrolled view is a track panel moved to a negative x, so -2000 shows the content from
        // pixel 2000 on.
        panel().setBounds (-scrolled, 0, panelWidth, 400);
        // The viewport settles its scroll bars after the move: measure the frame once more.
        overview->componentMovedOrResized (panel(), true, false);
        // Read after the scroll bars have settled, because they take part of the viewport's width.
        viewWidth = (float) panelFixture.viewport.getViewWidth();
    }

    float viewWidth = 0.0f;
};

TEST (OverviewPanel, TheFrameMarksTheVisiblePartAndItsEdgesGrabFiveOrAQuarter)
{
    FrameFixture f;
    const auto [left, right] = f.overview->getFrame();
    // 2000 of 6000 panel pixels is a third, so the frame starts at 200 of 600.
    EXPECT_FLOAT_EQ (left, 200.0f);
    EXPECT_FLOAT_EQ (right, 600.0f * (2000.0f + f.viewWidth) / 6000.0f);

    struct Case
    {
        float x;
        bool edge;
    };
    // The limit itself does not grab: 5.0 pixels away is outside on either side of an edge, 4.9 is
    // inside.
    const Case cases[] = { { left - 5.0f, false }, { left - 4.9f, true }, { left + 4.9f, true }, { left + 5.0f, false },
                           { right - 5.0f, false }, { right - 4.9f, true }, { right + 4.9f, true }, { right + 5.0f, false } };
    for (const auto& c : cases)
    {
        f.mouse.move (c.x, 30.0f);
        EXPECT_EQ (f.overview->getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor, c.edge) << c.x;
    }

    // A frame narrower than 20 pixels grabs only a quarter of its width inside.
    FrameFixture narrow (20000, 60000);
    // One overview pixel now covers 100 panel pixels, which makes the frame narrow. Two zones of 5
    // pixels would leave little or nothing in the middle for moving it.
    const auto [l, r] = narrow.overview->getFrame();
    ASSERT_LT (r - l, 20.0f);
    const float quarter = (r - l) * 0.25f;
    narrow.mouse.move (l + quarter - 0.1f, 30.0f);
    EXPECT_EQ (narrow.overview->getMouseCursor(), juce::MouseCursor::LeftRightResizeCursor);
    narrow.mouse.move (l + quarter + 0.1f, 30.0f);
    EXPECT_NE (narrow.overview->getMouseCursor(), juce::MouseCursor::LeftRightResizeCursor);
}

TEST (OverviewPanel, AClickOutsideCentresTheFrameAndADragMovesByTheSameFraction)
{
    {
        FrameFixture f;
        const auto [left, right] = f.overview->getFrame();
        f.mouse.press (450.0f, 30.0f);
        const auto [l, r] = f.overview->getFrame();
        // The panel moves by whole pixels, and one of them is 0.1 overview pixels here; the
        // tolerance allows for that.
        EXPECT_NEAR ((l + r) / 2.0f, 450.0f, 0.2f);
        EXPECT_NEAR (r - l, right - left, 0.2f);
        f.mouse.drag (500.0f, 30.0f);   // still outside at the press: centred again
        const auto [l2, r2] = f.overview->getFrame();
        EXPECT_NEAR ((l2 + r2) / 2.0f, 500.0f, 0.2f);
    }
    {
        FrameFixture f;
        // 20 pixels in is well clear of the edge zone, so the press takes hold of the frame
        // itself.
        const float inside = f.overview->getFrame().first + 20.0f;
        f.mouse.press (inside, 30.0f);
        // Pressing inside must not move anything yet; only the drag does.
        EXPECT_EQ (f.panel().getX(), -2000);
        f.mouse.drag (inside + 60.0f, 30.0f);   // a tenth of the panel
        EXPECT_EQ (f.panel().getX(), -2600);
        f.mouse.drag (inside - 30.0f, 30.0f);
        // The distance counts from the press and not from the last position: -30 of 600 is 300 of
        // 6000 pixels, and -2000 + 300 = -1700.
        EXPECT_EQ (f.panel().getX(), -1700);
    }
}

TEST (OverviewPanel, DraggingAnEdgeZoomsTheTrackPanelToTheRange)
{
    FrameFixture f;
    const float length = f.panel().timelineLength;
    const auto [left, right] = f.overview->getFrame();
    // Two pixels outside the edge still grabs it, so this starts a zoom and does not centre the
    // frame.
    f.mouse.press (right + 2.0f, 30.0f);
    f.mouse.drag (400.0f, 30.0f);

    // The view now shows (left / w) L .. (400 / w) L.
    const float start = left / 600.0f * length, end = 400.0f / 600.0f * length;
    const float pps = f.panel().pixelsPerSecond;
    // From 200 to 400 of 600 pixels on 10 s is 3.33 s to 6.67 s, so the view has to hold 3.33 s.
    EXPECT_NEAR (f.viewWidth / pps, end - start, 0.05f);
    EXPECT_NEAR (-(float) f.panel().getX() / pps, start, 0.05f);

    // The other edge: the right one stays in place while the left one is pulled out to 100, which
    // is 1.67 s.
    FrameFixture g;
    const auto [gl, gr] = g.overview->getFrame();
    g.mouse.press (gl - 2.0f, 30.0f);
    g.mouse.drag (100.0f, 30.0f);
    const float gs = 100.0f / 600.0f * length, ge = gr / 600.0f * length;
    EXPECT_NEAR (g.viewWidth / g.panel().pixelsPerSecond, ge - gs, 0.05f);
}

TEST (OverviewPanel, AnOverviewThatIsNotInteractiveIgnoresTheMouse)
{
    FrameFixture f;
    f.overview->setInteractive (false);
    // On an interactive overview this press would centre the frame on 450 and move the panel.
    f.mouse.press (450.0f, 30.0f);
    f.mouse.drag (500.0f, 30.0f);
    EXPECT_EQ (f.panel().getX(), -2000);
}

} // namespace
} // namespace harlune

namespace harlune
{
namespace
{

TEST (OverviewPanel, PaintsTheFrameOverTheScaledMiniature)
{
    FrameFixture f;
    f.overview->renderOverview();
    const auto [left, right] = f.overview->getFrame();
    const auto image = test::paintToImage (*f.overview);
    // The brightness factor the painted body colours are multiplied by; the outline is compared
    // without it.
    const float m = 1.25f;

    // The frame's outline, its dark inside and the panel's body outside it.
    EXPECT_EQ (image.getPixelAt ((int) left, 30).getRed(), juce::Colour (0xffb9b9b9).getRed());
    // The frame's right end is exclusive, so the last outline pixel is one to the left of it.
    EXPECT_EQ (image.getPixelAt ((int) right - 1, 30).getRed(), juce::Colour (0xffb9b9b9).getRed());
    // 30 pixels in, the sample is clear of the outline. No notes were given, so only the
    // background can show.
    EXPECT_NEAR (image.getPixelAt ((int) left + 30, 5).getRed(), juce::Colour (0xff101010).withMultipliedBrightness (m).getRed(), 2);
    EXPECT_EQ (image.getPixelAt ((int) right + 40, 5), juce::Colour (0xff1c1c1c).withMultipliedBrightness (m));

    // Not interactive: no frame.
    f.overview->setInteractive (false);
    const auto plain = test::paintToImage (*f.overview);
    // Where the outline was, the plain body colour must show, exactly as it does outside the
    // frame.
    EXPECT_EQ (plain.getPixelAt ((int) left, 30), juce::Colour (0xff1c1c1c).withMultipliedBrightness (m));
}

} // namespace
} // namespace harlune
