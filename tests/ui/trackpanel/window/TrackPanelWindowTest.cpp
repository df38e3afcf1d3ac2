// The track panel in its viewport in a real window: the auto-zoom options pop-up and a
// screenshot of the panel with its floating controls.

#include "../TrackPanelTestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;
using test::findMenuWindow;

using Probe = TrackPanelProbe;

// Both flags matter to the screenshot test: the window goes on the desktop at once, and the title
// bar is drawn by JUCE, so it is part of the component snapshot and shifts the content down. The
// close override stays empty because JUCE's default handler asserts.
struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

/** A panel over two clips, in its viewport, as the content of a shown window. */
struct ShownPanel : test::PanelFixture
{
    // Both clips play source 0 for 600 frames, which reaches past the last note's end at frame
    // 500, so each clip holds all three notes.
    explicit ShownPanel (bool plugin) : test::PanelFixture (plugin, 900, 500)
    {
        auto& s = addSource (0, test::makeSource (3000, { { 20, 120, 62.0f }, { 140, 300, 64.5f }, { 320, 500, 60.0f } }));
        addClip (1, 0, 0.5, 0.0, 600 * s.frameDuration);
        addClip (2, 0, 5.0, 0.0, 600 * s.frameDuration);
        panel->arrangementChanged (true, true, false);
        panel->scrollToTimeAndMeanPitch (true, 0.0f);

        // The window only refers to the viewport, which belongs to the base fixture, and takes its
        // size from it.
        window.setContentNonOwned (&viewport, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
    }

    // Detaches the viewport while the window and the base's members are both still alive.
    ~ShownPanel() { window.clearContentComponent(); }

    // As a member of the derived struct it is destroyed before the viewport in the base.
    Window window;
};

TEST (TrackPanelWindow, StandaloneOptionsPopupListsSixOptions)
{
    ShownPanel f (false);
    ASSERT_TRUE (dispatchUntil ([&] { return f.window.getPeer() != nullptr && f.panel->isShowing(); }));

    f.panel->showVerticalAutoZoomPopup();
    juce::Component* menu = nullptr;
    // The pop-up appears only after messages have run, so each poll looks for its window again.
    ASSERT_TRUE (dispatchUntil ([&] { return (menu = findMenuWindow (&f.window)) != nullptr; }));
    ASSERT_TRUE (dispatchPendingMessages());

    auto& box = Probe::verticalAutoZoomBox (*f.panel);
    EXPECT_TRUE (box.isShowing());
    // Options that are not showing are skipped and the rest kept in index order, so one comparison
    // checks which options appear, their texts and their order.
    std::vector<juce::String> shown;
    for (int i = 0; i < VerticalAutoZoomOption::count; ++i)
        if (Probe::option (*f.panel, i).isShowing())
            shown.push_back (Probe::option (*f.panel, i).getButtonText());
    const std::vector<juce::String> expected { "Overview", "Switch Tracks Via Key", "Follow Cursor", "Left/Right Keys",
                                               "Resize Window", "Shift + Scroll" };
    EXPECT_EQ (shown, expected);

    // A click on a toggle inside the pop-up changes the setting at once.
    Probe::option (*f.panel, VerticalAutoZoomOption::leftRightKeys).triggerClick();
    // triggerClick posts the click as a message, so the setting can only be read after messages
    // have been pumped.
    EXPECT_TRUE (dispatchUntil ([&] { return f.settings.getValue (verticalAutoZoomSettingsKey) == "5"; }));

    // Dismissing also needs messages to finish. The wait lets the menu window go before the
    // fixture does; its result is not checked.
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchUntil ([&] { return findMenuWindow (&f.window) == nullptr; });
}

TEST (TrackPanelWindow, PluginOptionsPopupAddsTheTrackSwitcherOption)
{
    ShownPanel f (true);
    ASSERT_TRUE (dispatchUntil ([&] { return f.window.getPeer() != nullptr && f.panel->isShowing(); }));

    f.panel->showVerticalAutoZoomPopup();
    ASSERT_TRUE (dispatchUntil ([&] { return findMenuWindow (&f.window) != nullptr; }));
    ASSERT_TRUE (dispatchPendingMessages());
    // The two checks together show that plugin mode adds the one option without simply showing
    // everything.
    EXPECT_TRUE (Probe::option (*f.panel, VerticalAutoZoomOption::trackSwitcher).isShowing());
    EXPECT_FALSE (Probe::option (*f.panel, VerticalAutoZoomOption::followHostZoom).isShowing());

    juce::PopupMenu::dismissAllActiveMenus();
    dispatchUntil ([&] { return findMenuWindow (&f.window) == nullptr; });
}

TEST (TrackPanelWindow, PanelInItsViewportScreenshot)
{
    ShownPanel f (false);
    f.editor.backgroundTrack = true;
    ASSERT_TRUE (dispatchUntil ([&] { return f.window.getPeer() != nullptr && f.panel->isShowing(); }));
    ASSERT_TRUE (dispatchPendingMessages());
    // Laid out after the pending messages have run, so the controls are placed for the view area
    // that is read below.
    f.panel->layoutOverlayControls();
    ASSERT_TRUE (dispatchPendingMessages());

    // The floating controls sit in the visible part, whatever the scroll position.
    const auto visible = f.viewport.getViewArea();
    // The view area and the controls' bounds are both in the panel's coordinates, so they compare
    // directly at any scroll offset.
    for (auto* c : { &Probe::horizontalZoom (*f.panel), &Probe::verticalZoom (*f.panel), &Probe::amplitudeZoom (*f.panel) })
        EXPECT_TRUE (visible.contains (c->getBounds())) << c->getBounds().toString() << " in " << visible.toString();

    // This renders the component tree into an image instead of grabbing the screen, so windows
    // lying over this one do not show up in it.
    const auto shot = f.window.createComponentSnapshot (f.window.getLocalBounds());
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-trackpanel.png");
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("HARLUNE_SCREENSHOT_DIR", {}); folder.isNotEmpty())
        file = juce::File (folder).getChildFile ("harlune-trackpanel.png");
    // A FileOutputStream on an existing file writes after its present content, so an old
    // screenshot has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (shot, out));

    // The panel's pitch rows fill the view; the slider panels are drawn over them.
    const auto origin = f.viewport.getScreenPosition() - f.window.getScreenPosition();
    // The match is exact, so a pixel blended with anything drawn over the row does not count as a
    // row band.
    const auto isRowBand = [] (juce::Colour c) {
        return c == juce::Colour (0xFF3B3A41).withMultipliedBrightness (1.25f) || c == juce::Colour (0xFF333338).withMultipliedBrightness (1.25f);
    };
    // Snapshot pixels count from the window's corner, so the viewport's own offset in the window
    // is added to the point.
    EXPECT_TRUE (isRowBand (shot.getPixelAt (origin.x + 200, origin.y + 200)));
    // From panel to window coordinates: take off the scroll position, then add the viewport's
    // offset. With the view scrolled to x = 900 and an offset of 4, a slider at x = 1000 lands at
    // 104.
    const auto slider = Probe::horizontalZoom (*f.panel).getBounds() - visible.getPosition() + origin;
    EXPECT_FALSE (isRowBand (shot.getPixelAt (slider.getCentreX(), slider.getCentreY())));
}

} // namespace
} // namespace harlune
