// A pending pitch drawing in the editor's track panel survives a zoom: its points are hit where
// they are drawn at the new scale.

#include "EditorTestSupport.h"

#include "ui/trackpanel/GestureTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

TEST (PitchDrawingZoom, APointKeepsBeingHitWhereItIsDrawnAfterAZoom)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
    editor.setSize (1200, 700);
    editor.addClipFor (0, 44100.0, 8.0);
    auto& panel = editor.getTrackPanel();
    panel.arrangementChanged (true, false, true);
    panel.currentClipId = 0;
    panel.editMode = TrackPanel::pitchDrawingMode;
    Mouse mouse (panel);

    // One point, 4 pixels above and left of the click (where the pen's tip is drawn).
    const juce::Point<float> click ((float) (2.0 * panel.pixelsPerSecond) + 4.0f,
                                    (float) (20.5 * panel.pixelsPerSemitone) + 4.0f);
    mouse.move (click.x, click.y);
    mouse.press (click.x, click.y);
    mouse.release (click.x, click.y);
    ASSERT_EQ (panel.pitchDrawPoints.size(), 1u);
    const auto point = panel.pitchDrawPoints.front();

    // The zoom sliders, as the user moves them: both scales change.
    const float oldSecond = panel.pixelsPerSecond, oldSemitone = panel.pixelsPerSemitone;
    panel.getHorizontalZoomSlider().setValue (panel.getHorizontalZoomSlider().getValue() + 300.0, juce::sendNotificationSync);
    panel.getVerticalZoomSlider().setValue (panel.getVerticalZoomSlider().getValue() + 300.0, juce::sendNotificationSync);
    ASSERT_GT (panel.pixelsPerSecond, oldSecond * 1.5f);
    ASSERT_GT (panel.pixelsPerSemitone, oldSemitone * 1.5f);

    // Where the point is drawn now: its box centre at the new scale.
    const juce::Point<float> drawn (point.time * panel.pixelsPerSecond, point.row * panel.pixelsPerSemitone);

    // A press there takes the point (it is dragged, not a second one added) ...
    mouse.move (drawn.x, drawn.y);
    mouse.press (drawn.x, drawn.y);
    mouse.release (drawn.x, drawn.y);
    EXPECT_EQ (panel.pitchDrawPoints.size(), 1u) << "a press on the point added another";

    // ... and a right click there deletes it, which leaves no drawing.
    mouse.move (drawn.x, drawn.y);
    mouse.press (drawn.x, drawn.y, juce::ModifierKeys::rightButtonModifier);
    mouse.release (drawn.x, drawn.y);
    EXPECT_TRUE (panel.pitchDrawPoints.empty()) << "a right click on the point did not delete it";
}

} // namespace
} // namespace harlune::test
