// The note ruler, the frequency ruler and the overtone pane beside their views.

#include "ui/views/FrequencyBar.h"
#include "ui/views/NoteBar.h"
#include "ui/views/OvertonePanel.h"

#include "ViewTestSupport.h"
#include "support/TestImages.h"
#include "ui/trackpanel/TrackPanelTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace harlune
{

struct OvertonePanelProbe
{
    static std::set<int>& selected (OvertonePanel& p) { return p.selectedIndices; }
    static int& hovered (OvertonePanel& p) { return p.hoveredIndex; }
};

namespace
{

/** The brightest red channel in a rectangle of an image. */
int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    int most = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = std::max (most, (int) image.getPixelAt (x, y).getRed());
    return most;
}

/** A note ruler beside a track panel of 60 semitone rows (30 .. 90) at s pixels per semitone. */
struct NoteBarFixture
{
    explicit NoteBarFixture (float s = 30.0f)
    {
        bar.emplace (panel(), panelFixture.viewport);
        panel().pixelsPerSemitone = s;
        panel().setBounds (0, 0, 2000, juce::roundToInt (60.0f * s));
    }

    TrackPanel& panel() { return *panelFixture.panel; }
    /** The row of a pitch in the ruler's coordinates: its top line and height. */
    juce::Rectangle<int> row (int pitch) const
    {
        const float s = panelFixture.panel->pixelsPerSemitone;
        const float y = ((float) bar->getHeight() - s - 0.5f) - (float) (pitch - 30) * s;
        return { 0, juce::roundToInt (y) + 1, NoteBar::width, juce::roundToInt (s) - 2 };
    }

    test::PanelFixture panelFixture;
    std::optional<NoteBar> bar;
};

TEST (NoteBar, FollowsThePanelAndLabelsEveryVisibleRow)
{
    NoteBarFixture f;
    f.panel().setBounds (-100, -600, 2000, 1800);
    EXPECT_EQ (f.bar->getBounds(), juce::Rectangle<int> (0, -600, 36, 1800));

    // Every row that a painted stretch touches is painted, whatever the row height.
    for (const float s : { 4.0f, 16.0f, 35.0f })
        for (const int top : { 0, 350, 700, 1731 })
        {
            const int height = 350, total = juce::roundToInt (60.0f * s);
            const auto [first, last] = NoteBar::paintedRows (30, 90, s, top, height);
            for (int pitch = 30; pitch <= 90; ++pitch)
            {
                const float rowTop = ((float) total - s - 0.5f) - (float) (pitch - 30) * s;
                if (rowTop < (float) (top + height) && rowTop + s > (float) top)
                {
                    EXPECT_TRUE (first <= pitch && pitch <= last) << pitch << " at " << s << " from " << top;
                }
            }
        }

    for (const auto& [s, height] : { std::pair { 16.0f, 9.5f }, { 20.0f, 9.5f }, { 20.5f, 11.5f }, { 35.0f, 11.5f } })
        EXPECT_EQ (NoteBar::labelFontHeight (s), height) << s;
}

TEST (NoteBar, GreysTheLabelsOutsideTheScaleAndHighlightsTheDraggedPitch)
{
    NoteBarFixture f;
    auto image = test::paintToImage (*f.bar);
    // No scale: every label is light.
    EXPECT_GT (brightest (image, f.row (61)), 0xc0);
    EXPECT_GT (brightest (image, f.row (60)), 0xc0);

    // C major: C# is outside, drawn in 75 % grey.
    f.panel().scalePitchSet = { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72 };
    image = test::paintToImage (*f.bar);
    EXPECT_GT (brightest (image, f.row (60)), 0xc0);
    EXPECT_LT (brightest (image, f.row (61)), 0x80);
    EXPECT_GT (brightest (image, f.row (61)), 0x50);   // the grey label is there

    // The dragged note's row carries the highlight, no other.
    const auto background = image.getPixelAt (30, f.row (64).getCentreY());
    f.panel().dragPitch = 64;
    f.panel().dragPitchBroadcaster.sendSynchronousChangeMessage();
    image = test::paintToImage (*f.bar);
    const auto expected = background.overlaidWith (juce::Colour (0xb2646464));
    const auto seen = image.getPixelAt (30, f.row (64).getCentreY());
    EXPECT_NEAR (seen.getRed(), expected.getRed(), 3) << seen.toString();
    EXPECT_EQ (image.getPixelAt (30, f.row (62).getCentreY()), background);
}

TEST (NoteBar, TheWheelScrollsThePanelOnlyVertically)
{
    NoteBarFixture f;
    auto& viewport = f.panelFixture.viewport;
    viewport.setViewPosition (300, 300);
    const auto before = viewport.getViewPosition();
    test::ViewMouse (*f.bar).wheel (10.0f, 100.0f, 0.5f, -0.5f);
    EXPECT_EQ (viewport.getViewPositionX(), before.x);
    EXPECT_GT (viewport.getViewPositionY(), before.y);
}

TEST (FrequencyBar, OneLineAndLabelPerKilohertz)
{
    test::PanelFixture panelFixture;
    OvertonePanel overtones (*panelFixture.panel);
    FrequencyBar bar (overtones);
    overtones.setBounds (0, 0, 800, 400);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 36, 400));

    // The range is 0 .. 8000 Hz: lines 50 pixels apart, 1 kHz at y 349.5, 8 kHz at -0.5 (outside).
    const auto image = test::paintToImage (bar);
    const juce::Colour line (0xff6e6e6e);
    for (const int k : { 1, 2, 7 })
        EXPECT_EQ (image.getPixelAt (30, 399 - 50 * k), line) << k;
    EXPECT_NE (image.getPixelAt (30, 350), line);
    EXPECT_NE (image.getPixelAt (30, 0), line);
    EXPECT_GT (brightest (image, { 0, 332, 36, 17 }), 0x90);   // the "1 kHz" label above its line
}

TEST (OvertonePanel, FollowsTheTrackPanelAndMovesItAlong)
{
    test::PanelFixture panelFixture;
    auto& panel = *panelFixture.panel;
    OvertonePanel overtones (panel);
    overtones.setTopLeftPosition (0, 25);

    panel.setBounds (-120, -40, 2400, 900);
    EXPECT_EQ (overtones.getBounds(), juce::Rectangle<int> (-120, 25, 2400, 400));

    overtones.setTopLeftPosition (-300, 25);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-300, -40, 2400, 900));

    // Hidden, a resize starts no thread; nothing is painted without an image.
    overtones.setSize (1000, 400);
    EXPECT_FALSE (overtones.isThreadRunning());
    EXPECT_EQ (test::countPixels (test::paintToImage (overtones), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST (OvertonePanel, ARightReleaseClearsTheSelectionAndLeavingClearsTheHover)
{
    test::PanelFixture panelFixture;
    OvertonePanel overtones (*panelFixture.panel);
    overtones.setSize (100, 400);
    OvertonePanelProbe::selected (overtones) = { 1, 4 };
    OvertonePanelProbe::hovered (overtones) = 3;
    test::ViewMouse mouse (overtones);

    mouse.press (10.0f, 10.0f);
    mouse.release (10.0f, 10.0f);
    EXPECT_EQ (overtones.getSelectedIndices(), (std::set<int> { 1, 4 }));
    mouse.press (10.0f, 10.0f, juce::ModifierKeys::rightButtonModifier);
    mouse.release (10.0f, 10.0f);
    EXPECT_TRUE (overtones.getSelectedIndices().empty());

    mouse.exit();
    EXPECT_EQ (overtones.getHoveredIndex(), -1);
}

} // namespace
} // namespace harlune
