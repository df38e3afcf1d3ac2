// The detected-scales popup and the scale menu items over a stand-in side bar: texts, hover and
// key previews, choosing, closing, sizing, and the menu items' previews and apply step.

#include "ui/panels/FakeChooserOwners.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

using Calls = std::vector<std::pair<int32_t, int32_t>>;

// Builds a mouse event by hand, without a real pointer: x is fixed at 20, y is in the component's
// own coordinates. The press position equals the position, so a mouseUp() made with it counts as a
// plain click.
juce::MouseEvent mouseAt (juce::Component& c, int y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (20.0f, (float) y);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
             position, now, 1, false };
}

/** The middle of a row of the list. */
int rowMiddle (int row) { return 5 + 18 * row + 9; }

// The popup over a fake side bar in an editor of 900 by 600. The popup is built on the side bar,
// so it is declared last and destroyed first.
struct ScalesFixture
{
    ScalesFixture()
    {
        editor.setSize (900, 600);
        sideBar.setTopLeftPosition (660, 0);
        editor.addAndMakeVisible (sideBar);
        // Root, scale index and score, one per row. Roots count semitones from C, so { 2, 0,
        // 0.873f } is row 0, "D - Major" with 87.3 %. The row numbers and previews expected below
        // come from this list.
        sideBar.candidates = { { 2, 0, 0.873f }, { 9, 1, 0.5f }, { 0, 22, 0.05f }, { 9, 0, 0.04f } };
    }
    ~ScalesFixture()
    {
        // A test may end with the popup still open; its modal state is ended here so that it does
        // not reach into the next test.
        if (popup.isCurrentlyModal())
            popup.exitModalState (0);
    }

    DetectedScalesChooserComponent& list() { return popup.getList(); }

    juce::Component editor;
    FakeScaleSideBar sideBar { editor };
    DetectedScalesChooser popup { sideBar };
};

TEST (DetectedScalesChooser, RowsNameTheRootAndScaleWithTheScoreInPercent)
{
    ScalesFixture f;
    f.sideBar.candidates.push_back ({ 12, 99, 1.0f });   // out of the tables: no name, no crash
    f.popup.open();
    EXPECT_EQ (f.list().getNames(), (std::vector<juce::String> { "D - Major", "A - Minor", "C - Locrian", "A - Major", "" }));
    EXPECT_EQ (f.list().getScores(), (std::vector<juce::String> { "87.3 %", "50.0 %", "5.0 %", "4.0 %", "100.0 %" }));
    EXPECT_EQ (f.list().rowAt (2), 0);   // the top margin counts as row 0
    // Rows are 18 high below a margin of 5: y 23 gives (23 - 5) / 18 = 1, the first pixel of the
    // second row.
    EXPECT_EQ (f.list().rowAt (5 + 18), 1);
}

TEST (DetectedScalesChooser, HoveringPreviewsOncePerRowAndLeavingRestores)
{
    ScalesFixture f;
    f.popup.open();
    auto& list = f.list();
    list.mouseMove (mouseAt (list, rowMiddle (1)));
    f.sideBar.previews.clear();

    list.mouseMove (mouseAt (list, rowMiddle (2)));
    // Row 2 covers y 41 to 58; 50 and 54 both lie in it, so the second move makes no preview.
    list.mouseMove (mouseAt (list, rowMiddle (2) + 4));
    EXPECT_EQ (f.sideBar.previews, (Calls { { 0, 22 } }));
    EXPECT_EQ (list.getHoveredRow(), 2);

    list.mouseMove (mouseAt (list, rowMiddle (3)));
    list.mouseMove (mouseAt (list, rowMiddle (3) - 3));
    EXPECT_EQ (f.sideBar.previews, (Calls { { 0, 22 }, { 9, 0 } }));

    // Below the last row: the committed scale again.
    list.mouseMove (mouseAt (list, rowMiddle (6)));
    // Four rows end at y 77 and this is y 122. The move off the rows restores once, and leaving
    // the list restores again though no row is hovered, hence two { -1, -1 } entries.
    list.mouseExit (mouseAt (list, rowMiddle (6)));
    EXPECT_EQ (f.sideBar.previews, (Calls { { 0, 22 }, { 9, 0 }, { -1, -1 }, { -1, -1 } }));
    EXPECT_EQ (list.getHoveredRow(), -1);
}

TEST (DetectedScalesChooser, ArrowKeysFollowTheKeyTable)
{
    struct Step
    {
        int key;
        int row;                          // hovered row afterwards
        std::pair<int32_t, int32_t> call; // the preview made
    };
    const auto up = juce::KeyPress::upKey, down = juce::KeyPress::downKey;
    // Up with no row stays at none and asks for the committed scale; the first Down enters row 0.
    // At either end the key keeps the row but still previews it: Up at row 0, Down at row 3.
    const std::vector<Step> steps { { up, -1, { -1, -1 } },  { down, 0, { 2, 0 } },  { up, 0, { 2, 0 } },
                                    { down, 1, { 9, 1 } },   { down, 2, { 0, 22 } }, { down, 3, { 9, 0 } },
                                    { down, 3, { 9, 0 } },   { up, 2, { 0, 22 } } };
    ScalesFixture f;
    f.popup.open();
    for (const auto& step : steps)
    {
        f.sideBar.previews.clear();
        EXPECT_TRUE (f.popup.keyPressed (juce::KeyPress (step.key)));
        EXPECT_EQ (f.list().getHoveredRow(), step.row);
        EXPECT_EQ (f.sideBar.previews, Calls { step.call });
    }
    EXPECT_FALSE (f.popup.keyPressed (juce::KeyPress ('x')));

    // A row left over from a longer list counts as none: Up restores, Return chooses nothing.
    f.popup.keyPressed (juce::KeyPress (down));
    f.popup.close (false);
    f.sideBar.candidates.resize (2);
    // Opening is refused within 300 ms of the last close. Putting that time back to 0 lets the
    // popup reopen without moving the clock.
    f.sideBar.closedAt = 0;
    f.popup.open();
    ASSERT_EQ (f.list().getHoveredRow(), 3);
    f.sideBar.previews.clear();
    EXPECT_TRUE (f.popup.keyPressed (juce::KeyPress (up)));
    EXPECT_EQ (f.sideBar.previews, (Calls { { -1, -1 } }));
    EXPECT_TRUE (f.popup.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (f.popup.isVisible());
    EXPECT_EQ (f.sideBar.noteBox.getSelectedId(), 1);
}

TEST (DetectedScalesChooser, EscapeAfterPreviewsChangesNoControl)
{
    ScalesFixture f;
    f.popup.open();
    EXPECT_TRUE (f.popup.isCurrentlyModal());
    EXPECT_TRUE (f.sideBar.detectedButton.getToggleState());
    for (int key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey })
        f.popup.keyPressed (juce::KeyPress (key));
    EXPECT_TRUE (f.popup.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_EQ (f.sideBar.noteBox.getSelectedId(), 1);
    EXPECT_EQ (f.sideBar.scaleBox.getSelectedId(), 1);
    EXPECT_FALSE (f.sideBar.scaleButton.getToggleState());
    // Closing applied the committed scale without marking the document changed.
    EXPECT_EQ (f.sideBar.applies, (std::vector<std::pair<bool, bool>> { { false, true } }));
    EXPECT_FALSE (f.popup.isVisible());
    EXPECT_FALSE (f.popup.isCurrentlyModal());
    EXPECT_EQ (f.popup.getParentComponent(), nullptr);
    EXPECT_FALSE (f.sideBar.detectedButton.getToggleState());
    EXPECT_EQ (f.sideBar.closedAt, f.sideBar.clock.nowMs());
}

TEST (DetectedScalesChooser, ChoosingSelectsTheRootAndScaleAndMarksTheDocumentChanged)
{
    for (bool byKey : { false, true })
    {
        ScalesFixture f;
        f.popup.open();
        if (byKey)
        {
            // From no row, four Downs pass rows 0, 1 and 2 and stop on row 3, A major, the row the
            // mouse branch clicks.
            for (int i = 0; i < 4; ++i)
                f.popup.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            EXPECT_TRUE (f.popup.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        }
        else
        {
            f.list().mouseMove (mouseAt (f.list(), rowMiddle (3)));
            f.list().mouseUp (mouseAt (f.list(), rowMiddle (3)));
        }
        EXPECT_EQ (f.sideBar.noteBox.getText(), "A");
        EXPECT_EQ (f.sideBar.scaleBox.getText(), "Major");
        EXPECT_TRUE (f.sideBar.scaleButton.getToggleState());
        // The "Scale" toggle's own handler (it was off), then the close that marks the change.
        EXPECT_EQ (f.sideBar.applies, (std::vector<std::pair<bool, bool>> { { true, true }, { true, true } }));
        EXPECT_FALSE (f.popup.isVisible());
    }
}

TEST (DetectedScalesChooser, ManyCandidatesEndEighteenPixelsAboveTheEditorsBottomAndScroll)
{
    ScalesFixture f;
    f.sideBar.candidates.assign (40, ScaleCandidate { 4, 1, 0.2f });
    f.popup.open();
    // The button's bottom is at 140: room 600 - 140 - 20 = 440.
    EXPECT_EQ (f.popup.getBounds(), juce::Rectangle<int> (13, 140, 214, 442));
    // 140 + 442 = 582, which leaves 18 below. The bounds are converted from the side bar's
    // coordinates to the editor's.
    EXPECT_EQ (f.editor.getLocalArea (&f.sideBar, f.popup.getBounds()).getBottom(), 600 - 18);
    EXPECT_EQ (f.popup.getViewport().getBounds(), juce::Rectangle<int> (1, 1, 212, 440));
    // All 40 rows keep their height, 730 pixels in total with the margins, and the viewport
    // scrolls over them. The width is 8 less than the viewport's while the scroll bar shows.
    EXPECT_EQ (f.list().getBounds(), juce::Rectangle<int> (0, 0, 204, 40 * 18 + 10));
    EXPECT_TRUE (f.popup.getViewport().getVerticalScrollBar().isVisible());
    f.popup.close (false);

    f.sideBar.candidates.resize (3);
    f.sideBar.closedAt = 0;
    f.popup.open();
    // Three rows need 3 * 18 + 10 = 64 pixels, and the frame adds 2.
    EXPECT_EQ (f.popup.getBounds(), juce::Rectangle<int> (13, 140, 214, 66));
    EXPECT_EQ (f.list().getBounds(), juce::Rectangle<int> (0, 0, 214, 64));
    EXPECT_FALSE (f.popup.getViewport().getVerticalScrollBar().isVisible());
}

TEST (DetectedScalesChooser, AClickOutsideClosesItAndTheSameClickOnItsButtonDoesNotReopen)
{
    ScalesFixture f;
    f.popup.open();
    // JUCE calls this when a click lands outside a modal component. The same click then reaches
    // the button, which is the open() below: the clock has not moved, so it is refused and the
    // toggle is off again.
    f.popup.inputAttemptWhenModal();
    EXPECT_FALSE (f.popup.isVisible());
    EXPECT_EQ (f.sideBar.applies, (std::vector<std::pair<bool, bool>> { { false, true } }));
    f.popup.open();
    EXPECT_FALSE (f.popup.isVisible());
    EXPECT_FALSE (f.sideBar.detectedButton.getToggleState());

    // The limit itself is still too soon: 300 ms after the close open() does nothing, 301 ms after
    // it works.
    f.sideBar.clock.advance (300);
    f.popup.open();
    EXPECT_FALSE (f.popup.isVisible());
    f.sideBar.clock.advance (1);
    f.popup.open();
    EXPECT_TRUE (f.popup.isVisible());
}

TEST (DetectedScalesChooser, TheHoveredRowIsDrawnLight)
{
    ScalesFixture f;
    f.popup.open();
    f.popup.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    const auto image = paintToImage (f.list());
    // The light colour of the hovered row is exact, while the plain row below is scaled by the
    // brightness setting. Both points must miss the text.
    EXPECT_EQ (image.getPixelAt (150, rowMiddle (0)), juce::Colour (0xFFC8C8C8));
    EXPECT_EQ (image.getPixelAt (150, rowMiddle (1)), juce::Colour (0xFF282828).withMultipliedBrightness (brightnessFactor()));
    // Looks for the dark text in the name's part of row 0; the tolerance of 40 takes in smoothed
    // edges.
    EXPECT_GT (countPixelsNear (image.getClippedImage ({ 10, 5, 60, 16 }), juce::Colour (0xFF141414), 40), 0);
}

//==================================================================================================

TEST (ScaleMenuItem, HighlightPreviewsTheItemsRootOrScaleAndLosingItRestores)
{
    juce::Component editor;
    FakeScaleSideBar sideBar (editor);
    // Ids are the index plus 2, with 1 for "-": id 4 is root 2, id 3 is scale 1. The flag tells a
    // root from a scale, and in a preview -2 fills the half the item does not name.
    ScaleMenuItem dash (&sideBar, 1, "-", true), d (&sideBar, 4, "D", true), minor (&sideBar, 3, "Minor", false);

    d.setHighlighted (true);
    d.setHighlighted (true);
    d.setHighlighted (false);
    minor.setHighlighted (true);
    minor.setHighlighted (false);
    dash.setHighlighted (true);
    EXPECT_EQ (sideBar.previews, (Calls { { 2, -2 }, { -1, -1 }, { -2, 1 }, { -1, -1 }, { -1, -2 } }));
    EXPECT_TRUE (d.isTriggeredAutomatically());
}

TEST (ScaleMenuItem, TheMenusOwnHighlightIsNoticedWhenTheItemRepaints)
{
    // The menu sets the highlight without a virtual call and repaints the items. Moving up from
    // "E" to "D" may paint "D" first: the preview of "D" must stay.
    juce::Component editor;
    FakeScaleSideBar sideBar (editor);
    ScaleMenuItem d (&sideBar, 4, "D", true), e (&sideBar, 6, "E", true);
    d.setSize (100, 18);
    e.setSize (100, 18);
    // Calls the base class's version, which is not virtual, as the menu does. The item's own
    // setHighlighted() is bypassed, so it can notice the change only when it paints.
    auto menuHighlight = [] (ScaleMenuItem& item, bool on) {
        static_cast<juce::PopupMenu::CustomComponent&> (item).setHighlighted (on);
    };

    menuHighlight (e, true);
    paintToImage (e);
    menuHighlight (e, false);
    menuHighlight (d, true);
    paintToImage (d);
    // "E" learns of its loss last, when "D" already has its preview. It must not restore then, so
    // { -1, -1 } is absent below.
    paintToImage (e);
    EXPECT_EQ (sideBar.previews, (Calls { { 4, -2 }, { 2, -2 } }));

    menuHighlight (d, false);
    paintToImage (d);
    EXPECT_EQ (sideBar.previews.back(), std::make_pair (-1, -1));
}

TEST (ScaleComboBox, AFinishedMenuAppliesTheScaleControlsAlsoWhenDismissed)
{
    juce::Component editor;
    FakeScaleSideBar sideBar (editor);

    // JUCE reports 0 for a dismissed menu: nothing is selected, yet the controls are applied once.
    ScaleComboBox::popupMenuFinished (0, &sideBar.scaleBox);
    EXPECT_EQ (sideBar.applies, (std::vector<std::pair<bool, bool>> { { true, true } }));
    EXPECT_EQ (sideBar.scaleBox.getSelectedId(), 1);
    EXPECT_FALSE (sideBar.scaleButton.getToggleState());

    // A scale: selected, "Scale" switched on (its handler applies too), then applied.
    sideBar.applies.clear();
    ScaleComboBox::popupMenuFinished (5, &sideBar.scaleBox);
    EXPECT_EQ (sideBar.scaleBox.getSelectedId(), 5);
    EXPECT_TRUE (sideBar.scaleButton.getToggleState());
    EXPECT_EQ (sideBar.applies, (std::vector<std::pair<bool, bool>> { { true, true }, { true, true } }));

    // "-" chosen selects it but leaves the toggle; a box outside a side bar only selects.
    sideBar.applies.clear();
    ScaleComboBox::popupMenuFinished (1, &sideBar.noteBox);
    EXPECT_EQ (sideBar.noteBox.getSelectedId(), 1);
    EXPECT_EQ (sideBar.applies.size(), 1u);
    ScaleComboBox loose;
    // The item names a side bar but the box is not inside one, so finishing its menu leaves the
    // number of applies at 1.
    loose.addScaleItem (sideBar, 2, "C", true);
    ScaleComboBox::popupMenuFinished (2, &loose);
    EXPECT_EQ (loose.getSelectedId(), 2);
    EXPECT_EQ (sideBar.applies.size(), 1u);
    // JUCE can pass null to such a callback when the box was deleted while its menu was open; the
    // call must just return.
    ScaleComboBox::popupMenuFinished (2, nullptr);
}

} // namespace
} // namespace harlune
