// The panel in a window showing a generated sung line that went through the real analysis road:
// notes, pitch curve, beat grid, a selection and the hovered note's handles in mode 0. The
// screenshot is written for a person to look at; the checks here only make sure it shows a track.

#include "../AnalysedVocal.h"
#include "../TrackPanelTestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

TEST (TrackPanelPaintWindow, AnalysedVocalScreenshot)
{
    test::PanelFixture f (false, 1200, 600);
    const double length = 8.0;
    ASSERT_TRUE (test::analyseInto (f.arrangement, test::generatedMelody (length), length));
    ASSERT_GT (f.arrangement.getSource (0)->notes.size(), 5u);

    Window window;
    window.setContentNonOwned (&f.viewport, true);
    window.setTopLeftPosition (20, 20);
    window.setVisible (true);
    ASSERT_TRUE (dispatchPendingMessages());

    auto& p = *f.panel;
    p.showBeats = true;
    p.arrangementChanged (true, true, false);
    p.zoomToTimeRange (0.0f, 5.0f);
    p.verticalAutoZoom();
    ASSERT_TRUE (dispatchPendingMessages());

    // The sung notes (the analysis also makes short quiet ones between them), in time order:
    // the first two in view selected, the mouse over the fourth.
    std::vector<int> sung;
    for (int k = 0; k < (int) p.noteBounds.size(); ++k)
        if (p.noteBounds[(size_t) k].getWidth() > 60 && p.noteBounds[(size_t) k].getRight() < 1100)
            sung.push_back (k);
    ASSERT_GE (sung.size(), 4u);
    p.selection.selectOnly (sung[0]);
    p.selection.addToSelection (sung[1]);
    ASSERT_TRUE (dispatchPendingMessages());
    // The hover is set last and the snapshot paints at once: the display's own pointer may leave
    // or cross the window while events are pumped, and the panel forgets its hovered note then.
    p.updateHoveredNoteAt (p.noteBounds[(size_t) sung[3]].getCentre(), false);
    ASSERT_EQ (p.hoveredNote, sung[3]);

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-trackpanel-vocal.png");
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {}); folder.isNotEmpty())
        file = juce::File (folder).getChildFile ("harlune-trackpanel-vocal.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (shot, out));
    }

    // A sung note's body shows a note colour (red and blue, no green), not a row band.
    const auto origin = f.viewport.getScreenPosition() - window.getScreenPosition() - f.viewport.getViewPosition();
    const auto first = p.noteBounds[(size_t) sung[2]];
    int noteColoured = 0;
    for (int i = 1; i <= 9; ++i)
        for (const int dy : { -8, 8 })
        {
            const auto c = shot.getPixelAt (origin.x + first.getX() + first.getWidth() * i / 10, origin.y + first.getCentreY() + dy);
            noteColoured += (int) c.getRed() + (int) c.getBlue() > 3 * (int) c.getGreen() + 60 ? 1 : 0;
        }
    EXPECT_GT (noteColoured, 12);

    window.clearContentComponent();
}

} // namespace
} // namespace harlune
