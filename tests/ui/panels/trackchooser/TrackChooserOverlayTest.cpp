// The track switcher over a plug-in window, headless: its layout, showing and hiding, the hover
// preview, clicks and drags on rows, the menus' results, the openings by button and painting.

#include "TrackChooserTestSupport.h"

#include "support/TestImages.h"
#include "ui/views/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

// Adds a fake plug-in window to the base fixture. Its moves list records the tracks put into the
// window, and the tests judge selections and previews by that list.
class TrackChooserOverlay : public TrackChooserFixture
{
protected:
    /** n tracks, the window showing the first one unless told not to, the switcher shown. */
    void showWith (int n, int width, int height, bool windowHoldsTrack = true, bool viaButton = false)
    {
        // The tracks come first because a switcher without rows refuses to show, and the window
        // gets its track before show() because the layout depends on it.
        addTracks (n);
        window.setSize (width, height);
        if (windowHoldsTrack)
            window.shown = editor (0);
        TrackChooser::show (key, &window, viaButton);
        ASSERT_TRUE (TrackChooser::isShown (key));
    }

    /** A pointer event on a row, or on its overview. */
    static juce::MouseEvent eventOn (juce::Component& target, float x, float y, juce::ModifierKeys mods = {})
    {
        // The position is in the target's own coordinates. An event built on a row's overview can
        // be handed to the row's handlers, as a mouse listener would receive it.
        return ViewMouse (target).event ({ x, y }, mods);
    }

    // Entry i is the display position of track i, not the track at position i: { 2, 0, 1, 3 } puts
    // track 0 third.
    std::vector<int32_t> numbersOf()
    {
        std::vector<int32_t> numbers;
        for (size_t i = 0; i < tracks.size(); ++i)
            numbers.push_back (row (i).number);
        return numbers;
    }

    FakePluginWindow window;
};

//==================================================================================================
// Layout

TEST_F (TrackChooserOverlay, LayoutFollowsTheWindowAndTheRowCount)
{
    struct Case
    {
        int rows, width, height;
        bool holdsTrack;
        int rowHeight;
        juce::Rectangle<int> switcher, shadow;
        bool scrolls;
        int rowWidth;
    };
    // The switcher is 80 px narrower than the window and at most 90 px lower. Four rows of 145
    // need 4 * 148 - 3 + 61 = 650 px, which fits into 710; in a 400 px window only 310 are left,
    // so the rows shrink to 125 and scroll. It is centred, then moved 12 px right when the window
    // holds a track: 40 becomes 52. The shadow reaches 28 px further on each side.
    const Case cases[] = {
        { 4, 1000, 800, true, 145, { 52, 75, 920, 650 }, { 24, 47, 976, 706 }, false, 888 },
        { 4, 1000, 800, false, 145, { 40, 75, 920, 650 }, { 12, 47, 976, 706 }, false, 888 },
        { 20, 1000, 800, true, 125, { 52, 45, 920, 710 }, { 24, 17, 976, 766 }, true, 882 },
        { 3, 900, 600, true, 145, { 52, 49, 820, 502 }, { 24, 21, 876, 558 }, false, 788 },
        { 4, 900, 400, true, 125, { 52, 45, 820, 310 }, { 24, 17, 876, 366 }, true, 782 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rows) + " rows in " + juce::String (c.height));
        TrackChooser::deleteAll();   // the rows go before their tracks
        tracks.clear();
        // Without this the pointer from the previous case would remain, and the case without a
        // held track would start with one.
        window.shown = nullptr;
        showWith (c.rows, c.width, c.height, c.holdsTrack);

        auto& ch = chooser();
        EXPECT_EQ (ch.getBounds(), c.switcher);
        EXPECT_EQ (ch.getShadow().getBounds(), c.shadow);
        EXPECT_EQ (row (0).getHeight(), c.rowHeight);
        EXPECT_EQ (row (0).getWidth(), c.rowWidth);
        // n rows have n - 1 gaps, hence the 3 px taken off: four rows of 145 make 589.
        EXPECT_EQ (ch.getContent().getHeight(), c.rows * (c.rowHeight + 3) - 3);
        // 61 is the 45 px above the viewport plus 16 below it. The width gains 9 px when the
        // scroll bar shows.
        EXPECT_EQ (ch.getViewport().getBounds(),
                   juce::Rectangle<int> (16, 45, c.width - 112 + (c.scrolls ? 9 : 0), c.switcher.getHeight() - 61));
        EXPECT_EQ (ch.getViewport().getVerticalScrollBar().isVisible(), c.scrolls);

        // The rows stand in display order, 3 px apart, and the buttons in their places.
        for (size_t i = 0; i < (size_t) c.rows; ++i)
            EXPECT_EQ (row (i).getY(), (int) i * (c.rowHeight + 3));
        // The buttons end where the rows end. At 920 px, a is 673 and the reference button ends at
        // 673 + 104 + 127 = 904, which is 16 + 888; when scrolling, a is 667 and the end is 898,
        // or 16 + 882.
        const int a = c.switcher.getWidth() - (c.scrolls ? 9 + 244 : 247);
        EXPECT_EQ (TrackChooserProbe::shortcutsButton (ch).getBounds(), juce::Rectangle<int> (a, 16, 94, 20));
        EXPECT_EQ (TrackChooserProbe::referenceButton (ch).getBounds(), juce::Rectangle<int> (a + 104, 16, 127, 20));
        EXPECT_EQ (TrackChooserProbe::sortButton (ch, 3).getBounds(), juce::Rectangle<int> (220, 16, 52, 18));
        ch.hide (nullptr);
    }
}

TEST_F (TrackChooserOverlay, RowsPlaceTheirOverviewAndToggleByOrder)
{
    showWith (2, 1000, 800);
    auto& r = row (0);
    // In a row of 888 px the overview ends at 862 and the toggle starts at 863. The toggle is
    // centred in height: (145 - 17) / 2 = 64.
    EXPECT_EQ (r.getOverview().getBounds(), juce::Rectangle<int> (4, 3, r.getWidth() - 30, 139));
    EXPECT_EQ (r.getReferenceToggle().getBounds(), juce::Rectangle<int> (r.getWidth() - 25, 64, 20, 17));
    TrackChooserProbe::setSorting (chooser(), TrackChooser::Sorting::custom);
    // Custom order moves the left edge from 4 to 26, which makes room for the drag handle.
    EXPECT_EQ (r.getOverview().getBounds(), juce::Rectangle<int> (26, 3, r.getWidth() - 53, 139));
    EXPECT_EQ (chooser().getSettings().getIntValue ("TrackChooserSorting"), 3);
    EXPECT_TRUE (r.getOverview().isRowMode());
    // A focused overview would be offered key presses before the switcher, which handles Escape
    // and Return itself.
    EXPECT_FALSE (r.getOverview().getWantsKeyboardFocus());
}

//==================================================================================================
// Showing and hiding

TEST_F (TrackChooserOverlay, ShowingAddsShadowThenSwitcherAndHidingTakesThemOut)
{
    showWith (2, 1000, 800);
    auto& ch = chooser();
    ASSERT_EQ (window.getNumChildComponents(), 2);
    // Child 0 is the rearmost in JUCE, so the shadow lies behind the switcher.
    EXPECT_EQ (window.getChildComponent (0), &ch.getShadow());
    EXPECT_EQ (window.getChildComponent (1), &ch);
    EXPECT_TRUE (ch.isCurrentlyModal());

    TrackChooser::show (key, &window, true);   // already open: nothing
    // The second call asked for an opening by button; the flag still being false shows that it was
    // dropped before changing anything.
    EXPECT_FALSE (ch.isShownViaButton());

    FakePluginWindow other;
    ch.hide (&other);                          // another window's hide: nothing
    EXPECT_TRUE (TrackChooser::isShown (key));

    EXPECT_TRUE (ch.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (TrackChooser::isShown (key));
    EXPECT_EQ (window.getNumChildComponents(), 0);
    EXPECT_FALSE (ch.isCurrentlyModal());
    EXPECT_EQ (ch.getCurrentWindow(), nullptr);

    // Hiding keeps the switcher object, so ch still refers to the one that is shown again.
    TrackChooser::show (key, &window, false);
    EXPECT_TRUE (ch.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (TrackChooser::isShown (key));
    EXPECT_FALSE (ch.keyPressed (juce::KeyPress ('t')));
}

TEST_F (TrackChooserOverlay, ASwitcherWithoutRowsIsNeverShown)
{
    TrackChooser::createForDocument (key);
    TrackChooser::show (key, &window, true);
    EXPECT_FALSE (TrackChooser::isShown (key));
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST_F (TrackChooserOverlay, OpeningsByButtonCountUpToSixAndTheHintStopsAfterTheFifth)
{
    addTracks (2);
    window.shown = editor (0);
    auto& settings = chooser().getSettings();
    // White text in the gap between "Custom" and "Track Shortcuts": the hint.
    const auto hintPixels = [this]
    {
        const auto image = paintToImage (chooser());
        // The crop starts at x 280, right of the Custom button that ends at 272, so the button's
        // own text is not counted as the hint.
        return countPixels (image.getClippedImage ({ 280, 2, 300, 40 }),
                            [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
    };
    for (int opening = 1; opening <= 8; ++opening)
    {
        TrackChooser::show (key, &window, true);
        // The count has to pass 5 to turn the hint off and then stays put: opening 5 stores 5 and
        // still shows the hint, opening 6 stores 6 and does not, and openings 7 and 8 leave it at
        // 6.
        EXPECT_EQ (settings.getIntValue ("TrackSwitcherShownViaButtonCount"), std::min (opening, 6)) << opening;
        EXPECT_EQ (chooser().getShownCount(), std::min (opening, 6));
        if (opening <= 5)
            EXPECT_GT (hintPixels(), 50) << opening;
        else
            EXPECT_EQ (hintPixels(), 0) << opening;
        chooser().hide (nullptr);
    }
    // Openings by key do not count.
    TrackChooser::show (key, &window, false);
    EXPECT_EQ (settings.getIntValue ("TrackSwitcherShownViaButtonCount"), 6);
}

//==================================================================================================
// Hover preview, clicks and drags

TEST_F (TrackChooserOverlay, AHoverPreviewsOnlyAfterTheGuardTime)
{
    showWith (3, 1000, 800);
    auto& ch = chooser();
    auto& overview = row (1).getOverview();

    // Up to 300 ms after the construction: ignored.
    clock.advance (TrackChooser::hoverGuardMilliseconds);
    row (1).mouseMove (eventOn (overview, 50, 50));
    EXPECT_TRUE (window.moves.empty());
    EXPECT_FALSE (row (1).isHoveringOverview());

    // The guard includes its last millisecond: at exactly 300 ms the hover was ignored, at 301 it
    // counts.
    clock.advance (1);
    row (1).mouseMove (eventOn (overview, 50, 50));
    EXPECT_EQ (window.moves, (std::vector<MainComponent*> { editor (1) }));
    EXPECT_TRUE (row (1).isHoveringOverview());
    EXPECT_TRUE (overview.isInteractive());
    EXPECT_FALSE (row (0).getOverview().isInteractive());
    EXPECT_EQ (ch.getPreviewTrack(), editor (1));
    // The switcher stays above the track editor that came into the window.
    EXPECT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), &ch);

    // A menu choice starts the guard again, and so does a choice of track keys.
    ch.applyReferenceMenuResult (0);
    clock.advance (TrackChooser::hoverGuardMilliseconds);
    row (2).mouseMove (eventOn (row (2).getOverview(), 50, 50));
    EXPECT_EQ (window.moves.size(), 1u);
    // Restarts the guard a second time. Without that, the next advance would bring the time since
    // the reference menu to twice the guard, and the hover would count. Result 0 is what a
    // dismissed JUCE menu returns, so even a menu closed without a choice restarts it.
    ch.applyShortcutMenuResult (0);
    clock.advance (TrackChooser::hoverGuardMilliseconds);
    row (2).mouseMove (eventOn (row (2).getOverview(), 50, 50));
    EXPECT_EQ (window.moves.size(), 1u);

    // Hiding selects the previewed track, which is marked as used now.
    clock.advance (1234);
    // The 1234 ms step separates this moment from the hover, so lastUsed shows that the track is
    // marked on hiding, not on preview.
    ch.hide (nullptr);
    EXPECT_EQ (window.moves.back(), editor (1));
    EXPECT_EQ (row (1).lastUsed, clock.nowMs());
}

TEST_F (TrackChooserOverlay, AClickSelectsExceptOnTheToggleZone)
{
    showWith (3, 1000, 800, true, true);
    auto& r = row (2);
    const float w = (float) r.getWidth();

    // The rightmost 24 px hold the reference toggle: no selection there.
    ViewMouse mouse (r);
    // For a row of 888 px the zone starts at 864; this press is at 868 and the later one at 858.
    // At y 40 both are above the toggle itself, which starts at 64, so the full height of the
    // strip counts.
    mouse.press (w - 20, 40);
    mouse.release (w - 20, 40);
    EXPECT_TRUE (window.moves.empty());
    EXPECT_TRUE (TrackChooser::isShown (key));

    // Elsewhere the track moves into the window; shown by the button, the switcher closes.
    mouse.press (w - 30, 40);
    mouse.release (w - 30, 40);
    EXPECT_EQ (window.moves, (std::vector<MainComponent*> { editor (2) }));
    EXPECT_FALSE (TrackChooser::isShown (key));
}

TEST_F (TrackChooserOverlay, AClickWhenShownByKeyLeavesTheSwitcherOpen)
{
    showWith (2, 1000, 800);
    ViewMouse mouse (row (1).getOverview());
    // The row takes clicks that arrive from its overview, with positions relative to the overview.
    row (1).mouseDown (mouse.event ({ 60, 40 }, juce::ModifierKeys::leftButtonModifier));
    row (1).mouseUp (mouse.event ({ 60, 40 }, {}));
    EXPECT_EQ (window.moves, (std::vector<MainComponent*> { editor (1) }));
    EXPECT_TRUE (TrackChooser::isShown (key));
}

TEST_F (TrackChooserOverlay, DraggingWorksOnlyByTheHandleInCustomOrder)
{
    showWith (4, 1000, 800);
    auto& ch = chooser();
    // Clears the flags so that those checked after the drag tell which tracks were renumbered.
    for (auto& t : tracks)
        t->editor.clearDocumentChanged();

    // DAW order: the handle is not there.
    {
        ViewMouse mouse (row (0));
        mouse.press (10, 20);
        EXPECT_FALSE (row (0).isDragging());
        mouse.release (10, 20);
    }

    TrackChooserProbe::setSorting (ch, TrackChooser::Sorting::custom);
    // Without the handle, the press and release at x 10 may have counted as a click and moved a
    // track, so the record starts afresh.
    window.moves.clear();
    {
        // Right of the handle: a click, no drag.
        ViewMouse mouse (row (0));
        mouse.press (30, 20);
        EXPECT_FALSE (row (0).isDragging());
        mouse.release (30, 20);
        window.moves.clear();
    }

    // Row 0 dragged by 300 px lands between rows 2 and 3: numbers follow the tops.
    ViewMouse mouse (row (0));
    mouse.press (10, 20);
    ASSERT_TRUE (row (0).isDragging());
    // The last child is painted on top, so the dragged row passes over the others.
    EXPECT_EQ (ch.getContent().getChildComponent (ch.getContent().getNumChildComponents() - 1), &row (0));
    mouse.drag (10, 320);
    EXPECT_EQ (row (0).getY(), 300);
    // The tops were 0, 148, 296 and 444. Row 0 at 300 is now below row 2 at 296 and above row 3 at
    // 444, which gives the order 1, 2, 0, 3.
    EXPECT_EQ (numbersOf (), (std::vector<int32_t> { 2, 0, 1, 3 }));
    EXPECT_EQ (row (1).getY(), 0);     // the others move up at once
    EXPECT_EQ (row (2).getY(), 148);
    // Tracks 0 and 2 got new numbers, 2 and 1, and their documents are marked. Track 3 kept its
    // number, so its document must stay unmarked.
    EXPECT_TRUE (tracks[0]->editor.getDocumentFlags().changed);
    EXPECT_TRUE (tracks[2]->editor.getDocumentFlags().changed);
    EXPECT_FALSE (tracks[3]->editor.getDocumentFlags().changed);

    // Pulled far beyond the content, the row stops 1 px past its end.
    mouse.drag (10, 5000);
    // 589 + 1 - 145 is 445, one more than the top of row 3 at 444. The extra pixel avoids a tie
    // between the tops, so the dragged row can become the last.
    EXPECT_EQ (row (0).getY(), ch.getContent().getHeight() + 1 - row (0).getHeight());
    mouse.release (10, 5000);
    EXPECT_FALSE (row (0).isDragging());
    // Releasing settles the row from 445 into its proper place, the fourth at 444.
    EXPECT_EQ (row (0).getY(), 3 * 148);
    EXPECT_TRUE (window.moves.empty());   // a drag selects nothing
}

TEST_F (TrackChooserOverlay, EnableAllAndDisableAllSetEveryToggleAndMarkEachTrack)
{
    showWith (3, 1000, 800);
    // Enabling runs first, so that disabling finds toggles to switch off. The flags are cleared in
    // each round, so the second round cannot pass on marks left by the first.
    for (const int result : { 1, 2 })
    {
        for (auto& t : tracks)
            t->editor.clearDocumentChanged();
        chooser().applyReferenceMenuResult (result);
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            EXPECT_EQ (row (i).getReferenceToggle().getToggleState(), result == 1);
            EXPECT_TRUE (tracks[i]->editor.getDocumentFlags().changed);
        }
    }
    // The same handler takes the colour choice: result 4 selects type 1, which is readable through
    // the key and also kept in the settings.
    chooser().applyReferenceMenuResult (4);
    EXPECT_EQ (TrackChooser::getRefTrackColorType (key), 1);
    EXPECT_EQ (chooser().getSettings().getIntValue ("RefTrackColorType"), 1);
}

TEST_F (TrackChooserOverlay, RemovingThePreviewedTrackDoesNotMoveItIntoTheWindow)
{
    showWith (3, 1000, 800);
    passHoverGuard();
    row (1).mouseMove (eventOn (row (1).getOverview(), 50, 50));
    ASSERT_EQ (chooser().getPreviewTrack(), editor (1));
    // Drops the move made by the hover, so an entry found later would come from the removal.
    window.moves.clear();

    // Removal closes the switcher, and closing normally selects the previewed track. The preview
    // has to be given up here, or the track being removed would go into the window.
    TrackChooser::removeTrack (key, editor (1));
    EXPECT_FALSE (TrackChooser::isShown (key));
    EXPECT_TRUE (window.moves.empty());
    EXPECT_EQ (chooser().getPreviewTrack(), nullptr);
}

//==================================================================================================
// Painting

TEST_F (TrackChooserOverlay, PaintsThePanelRowsBadgesAndHint)
{
    showWith (3, 1000, 800, true, true);
    for (size_t i = 0; i < 3; ++i)
        giveSource (*editor (i), 2000, 58.0f + 4.0f * (float) i, true);
    TrackChooser::relayoutFor (key);
    auto image = paintToImage (window);

    // The panel's gradient inside, the shadow outside it, the badge grey on the rows.
    const auto inside = image.getPixelAt (60, 600);
    // x 60 is in the 16 px margin between the switcher's edge at 52 and the rows at 68, so no row
    // covers it. 0x2c is 44, times 1.25 is 55, and the tolerance of 6 leaves room for the
    // gradient.
    EXPECT_NEAR (inside.getRed(), 0x2c * 1.25, 6) << inside.toString();
    EXPECT_GT (image.getPixelAt (40, 400).getAlpha(), 0);
    // Asks for more than 27 x 14 grey pixels per row, 1134 for the three rows.
    EXPECT_GT (countPixelsNear (image, juce::Colour (0xff505050)), 3 * 27 * 14);

    // Writes pictures for viewing when the variable is set; nothing below is checked, so the
    // test's result does not depend on it.
    if (const char* folder = std::getenv ("HARLUNE_SNAPSHOT_DIR"))
    {
        const auto write = [&] (const juce::Image& img, const char* name)
        {
            juce::File file (juce::File (folder).getChildFile (name));
            // A JUCE FileOutputStream continues at the end of an existing file, so an old picture
            // has to go first or the new one would be appended to it.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (img, out);
        };
        write (image, "trackchooser-daw.png");
        TrackChooserProbe::setSorting (chooser(), TrackChooser::Sorting::custom);
        chooser().applyShortcutMenuResult (5);
        // The shortcut menu result has just restarted the guard; without waiting, the hovers below
        // would be ignored and missing from the picture.
        passHoverGuard();
        row (1).mouseMove (eventOn (row (1).getOverview(), 50, 50));
        // x 10 is over the drag handle, left of the overview at 26, so the picture shows this
        // hover beside the one on an overview.
        row (2).mouseMove (eventOn (row (2), 10, 50));
        row (0).getReferenceToggle().setToggleState (true, juce::dontSendNotification);
        write (paintToImage (window), "trackchooser-custom.png");
    }
}

} // namespace
} // namespace harlune::test
