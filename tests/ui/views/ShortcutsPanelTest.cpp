// The keyboard-shortcut help's stored choices, its quick-help lines, its check boxes, keys and
// closing, and its painting.

#include "ShortcutsPanelTestSupport.h"

#include "support/TestImages.h"
#include "ui/widgets/BrightnessManager.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::FakeShortcutsEditor;

/** A click on a row at (x, y) in row coordinates. */
void clickRow (ShortcutsPanel& p, int row, int x, int y)
{
    auto& list = p.getList();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand, so no window or real mouse is needed. The point serves as both current and
    // mouse-down position, with one click and no drag.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y }, {},
                              0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, now, { (float) x, (float) y }, now, 1, false);
    // Calls the list model directly, so a test can also pass rows that do not exist, such as -1.
    p.listBoxItemClicked (row, e);
}

// Clicks inside the box: 20 pixels from the right edge and 10 from the top, well within the square
// from w - 29 to w - 14 and from 3 to 19 that the check box test probes.
void clickCheckBox (ShortcutsPanel& p, int row)
{
    clickRow (p, row, p.getList().getVisibleRowWidth() - 20, 10);
}

// Returns the index in the whole table, headers counted, which is also the row number of the list;
// -1 when no row has the id. Headers are skipped because they carry an id of -1 themselves.
int rowWithId (const ShortcutsPanel& p, int32_t id)
{
    const auto& entries = p.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].isHeader == 0 && entries[i].id == id)
            return (int) i;
    return -1;
}

// The order of the members matters: file refers into settings, and the panel is constructed from
// editor and file.
struct PanelFixture : ::testing::Test
{
    FakeShortcutsEditor editor;
    test::TestSettings settings;
    juce::PropertiesFile& file = *settings.file;
    ShortcutsPanel panel { editor, file };

    // Builds at once, so tests can look up rows by id from the start.
    PanelFixture() { panel.buildShortcutEntries(); }

    int rowOf (int32_t id) const { return rowWithId (panel, id); }

};

//==================================================================================================
// Stored choices

TEST (ShortcutsPanelIds, LeadingIntegersAreReadWithoutOverflow)
{
    struct Case { const char* text; int32_t value; };
    // Blanks and one sign may come before the digits, and reading stops at the first character
    // that is no digit. Both ends of the 32-bit range are read exactly; one step beyond gives 0
    // instead of the nearest limit. Leading zeros do not count towards an overflow.
    const Case cases[] = {
        { "1020", 1020 },       { "  1020", 1020 },      { "\t+1030x", 1030 },   { "-7", -7 },
        { "", 0 },              { "abc", 0 },            { "-", 0 },             { "12 34", 12 },
        { "2147483647", 2147483647 },   { "-2147483648", (int32_t) -2147483648LL },
        { "2147483648", 0 },    { "-2147483649", 0 },    { "99999999999999999999999", 0 },
        { "00000000000000000000001020", 1020 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShortcutsPanel::leadingInteger (c.text), c.value) << '"' << c.text << '"';
}

TEST_F (PanelFixture, NeitherKeyIsWrittenBeforeTheFirstChangeAndTheDefaultsStand)
{
    // Constructing the panel and building its table must leave the file untouched.
    EXPECT_FALSE (file.containsKey ("ShortcutsQuickHelp"));
    EXPECT_FALSE (file.containsKey ("ShortcutsQuickHelpEntries"));
    EXPECT_EQ (panel.getQuickHelpIds(), ShortcutsPanel::defaultQuickHelpIds());
    EXPECT_EQ (panel.getQuickHelpIds().size(), 20u);
    // The ids are written in ascending order, as the set holds them. An id can be ticked without
    // having a row: 1150 is a default, yet the standalone table has no such row.
    EXPECT_EQ (panel.quickHelpEntriesToString(),
               "1020,1030,1040,1050,1051,1060,1070,1080,1090,1140,1150,1160,1170,1180,2100,2110,2120,2130,2140,2150");
    EXPECT_FALSE (panel.getQuickHelpButton().getToggleState());
}

TEST_F (PanelFixture, StoredEntriesAreReadPieceByPiece)
{
    struct Case { const char* stored; std::set<int32_t> ids; const char* written; };
    // A piece without a readable number counts as 0, but the comma at the end adds no piece. In
    // the last case "x" and the overflowing 99999999999 both give 0, which the set keeps once, so
    // four pieces become three ids. What is written back is the sorted set, not the stored text.
    const Case cases[] = {
        { "2100,1020", { 1020, 2100 }, "1020,2100" },
        { "1020,,2100,", { 0, 1020, 2100 }, "0,1020,2100" },
        { "", {}, "" },
        { "x,1020 ,-5,99999999999", { -5, 0, 1020 }, "-5,0,1020" },
    };
    for (const auto& c : cases)
    {
        file.setValue ("ShortcutsQuickHelpEntries", c.stored);
        // Loads directly instead of waiting for the file's change message, which arrives
        // asynchronously.
        panel.loadSettings();
        EXPECT_EQ (panel.getQuickHelpIds(), c.ids) << c.stored;
        EXPECT_EQ (panel.quickHelpEntriesToString(), c.written) << c.stored;
    }
}

TEST_F (PanelFixture, AStoredQuickHelpStateSwitchesTheToggleWithoutItsAction)
{
    file.setValue ("ShortcutsQuickHelp", "1");
    panel.loadSettings();
    EXPECT_TRUE (panel.getQuickHelpButton().getToggleState());
    // Loading also refreshes the editor's lines: the default ticks fill them when the state is on,
    // and they are emptied when it is off.
    EXPECT_FALSE (editor.lines.empty());

    file.setValue ("ShortcutsQuickHelp", "0");
    panel.loadSettings();
    EXPECT_FALSE (panel.getQuickHelpButton().getToggleState());
    EXPECT_TRUE (editor.lines.empty());
}

TEST_F (PanelFixture, TheQuickHelpActionStoresTheStateAsOneOrZero)
{
    panel.toggleQuickHelp();
    EXPECT_TRUE (panel.getQuickHelpButton().getToggleState());
    EXPECT_EQ (file.getValue ("ShortcutsQuickHelp"), "1");
    // Switching quick help leaves the ticks alone, so their key stays unwritten.
    EXPECT_FALSE (file.containsKey ("ShortcutsQuickHelpEntries"));
    panel.toggleQuickHelp();
    EXPECT_EQ (file.getValue ("ShortcutsQuickHelp"), "0");
}

TEST (ShortcutsPanelSync, ATickInOneEditorReachesTheOtherAfterTheChangeMessage)
{
    test::TestSettings settings;
    FakeShortcutsEditor editorA, editorB;
    // The two panels have separate editors and share nothing but the settings file, so a change in
    // one can reach the other through that file alone.
    ShortcutsPanel a (editorA, *settings.file), b (editorB, *settings.file);
    a.buildShortcutEntries();
    b.buildShortcutEntries();

    a.toggleQuickHelp();
    EXPECT_FALSE (b.getQuickHelpButton().getToggleState()) << "not before the change message";
    // The file announces its change through a queued message, which has to be delivered before B
    // loads the new state.
    test::deliverMessages();
    EXPECT_TRUE (b.getQuickHelpButton().getToggleState());
    EXPECT_EQ (editorB.lines, editorA.lines);

    // Untick "Preview Sound" (1020) in A.
    const int row = rowWithId (a, 1020);
    ASSERT_GE (row, 0);
    // The click counts because quick help was switched on above; with it off the box ignores
    // clicks.
    clickCheckBox (a, row);
    // A has changed at once, while B keeps its old ticks until the next delivery.
    EXPECT_EQ (a.getQuickHelpIds().count (1020), 0u);
    EXPECT_EQ (b.getQuickHelpIds().count (1020), 1u);

    test::deliverMessages();
    EXPECT_EQ (b.getQuickHelpIds(), a.getQuickHelpIds());
    EXPECT_EQ (editorB.lines, editorA.lines);
    // Row 1020 would be the first line if still ticked, since the defaults tick nothing in
    // Transport. The space at the end comes from its empty category.
    EXPECT_NE (editorB.lines.front().first, "Preview Sound ");
}

//==================================================================================================
// Quick-help lines

TEST_F (PanelFixture, QuickHelpLinesFollowTheTicksWithBlankLinesBetweenSections)
{
    EXPECT_TRUE (editor.lines.empty()) << "none while Quick Help is off";

    // Tick one row of Transport, none of Modifiers and User Interface, one of File and Mode.
    file.setValue ("ShortcutsQuickHelpEntries", "1000,2010,2110");
    panel.loadSettings();
    // Ticks alone send no lines; they appear once quick help is switched on.
    EXPECT_TRUE (editor.lines.empty());

    panel.toggleQuickHelp();
    using Lines = std::vector<std::pair<juce::String, juce::String>>;
    // A line's text is label, space, category: "Open" and "File" give "Open File", while the empty
    // category of "Play/Pause" leaves a space at the end. Sections without a tick, such as those
    // between Transport and File, add no blank line of their own, so one blank pair separates two
    // groups.
    const Lines expected {
        { "Play/Pause ", "space" },
        { {}, {} },
        { "Open File", "Ctrl + O" },
        { {}, {} },
        { "Timing Mode", "2" },
    };
    EXPECT_EQ (editor.lines, expected);

    // A first ticked row after several sections starts the list without a blank line.
    file.setValue ("ShortcutsQuickHelpEntries", "2110");
    // Quick help is still on, so loading replaces the lines at once.
    panel.loadSettings();
    EXPECT_EQ (editor.lines, (Lines { { "Timing Mode", "2" } }));

    panel.toggleQuickHelp();
    EXPECT_TRUE (editor.lines.empty());
}

//==================================================================================================
// Check boxes

TEST_F (PanelFixture, TheCheckBoxTakesClicksOnlyInItsSquareOnItemRowsWhileQuickHelpIsOn)
{
    const int row = rowOf (1040);
    ASSERT_GE (row, 0);
    const int w = panel.getList().getVisibleRowWidth();

    // 1040 is ticked by default, and with quick help off the click must neither untick it nor
    // write the key.
    clickCheckBox (panel, row);
    EXPECT_EQ (panel.getQuickHelpIds().count (1040), 1u) << "Quick Help off: nothing";
    EXPECT_FALSE (file.containsKey ("ShortcutsQuickHelpEntries"));

    panel.toggleQuickHelp();
    struct Case { int x, y; bool toggles; };
    // The first two points are opposite corners of the square, both still inside. The next four
    // lie one pixel outside on the left, right, top and bottom, and the last is over the label.
    const Case cases[] = {
        { w - 29, 3, true },  { w - 14, 19, true }, { w - 20, 10, true },
        { w - 30, 10, false }, { w - 13, 10, false }, { w - 20, 2, false }, { w - 20, 20, false },
        { 40, 10, false },
    };
    for (const auto& c : cases)
    {
        // Compares before and after rather than a fixed state, because the tick flips with the
        // first three cases.
        const bool before = panel.getQuickHelpIds().count (1040) != 0;
        clickRow (panel, row, c.x, c.y);
        const bool after = panel.getQuickHelpIds().count (1040) != 0;
        EXPECT_EQ (before != after, c.toggles) << c.x << ", " << c.y;
    }
    // The key now exists and holds the current ticks, so the clicks were stored.
    EXPECT_EQ (file.getValue ("ShortcutsQuickHelpEntries"), panel.quickHelpEntriesToString());

    // A header's check box and rows past the end do nothing.
    const auto stored = panel.quickHelpEntriesToString();
    // Row 0 is the Transport header, size() is one past the last row, and -1 is no row at all.
    clickCheckBox (panel, 0);
    clickCheckBox (panel, (int) panel.getEntries().size());
    clickCheckBox (panel, -1);
    EXPECT_EQ (panel.quickHelpEntriesToString(), stored);
}

//==================================================================================================
// Keys, clicks outside, closing

TEST_F (PanelFixture, EscapeAndReturnCloseWhateverTheModifiersOtherKeysPassOn)
{
    struct Case { int code; int modifiers; bool closes; };
    const Case cases[] = {
        { juce::KeyPress::escapeKey, 0, true },
        { juce::KeyPress::returnKey, 0, true },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier, true },
        { juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, true },
        { 'q', 0, false },
        { 'a', juce::ModifierKeys::commandModifier, false },
        { juce::KeyPress::spaceKey, 0, false },
        { juce::KeyPress::tabKey, 0, false },
    };
    for (const auto& c : cases)
    {
        // Shown anew for each case, as the previous pass ended with the panel closed.
        editor.show (panel, panel);
        ASSERT_TRUE (panel.isCurrentlyModal (false));
        const bool used = panel.keyPressed (juce::KeyPress (c.code, juce::ModifierKeys (c.modifiers), 0));
        // The return value tells whether the key was used; a key that does not close the panel
        // must be reported as unused.
        EXPECT_EQ (used, c.closes) << c.code;
        EXPECT_EQ (panel.getParentComponent() == nullptr, c.closes) << c.code;
        // Commands stay disabled for as long as the panel is up.
        EXPECT_EQ (editor.commandsDisabled, ! c.closes) << c.code;
        // A key that was passed on leaves the panel open, so it is closed here before the next
        // case shows it again.
        if (! c.closes)
            panel.close();
    }
}

TEST_F (PanelFixture, AClickOutsideClosesItAndTheCommandsComeBack)
{
    editor.show (panel, panel);
    // Taken after show(), so that just the refresh caused by closing is counted, and it must be
    // exactly one.
    const int refreshes = editor.commandRefreshes;
    panel.inputAttemptWhenModal();

    EXPECT_FALSE (panel.isCurrentlyModal (false));
    EXPECT_EQ (panel.getParentComponent(), nullptr);
    EXPECT_FALSE (editor.commandsDisabled);
    EXPECT_EQ (editor.commandRefreshes, refreshes + 1);

    // Closed, it no longer follows the editor; shown again, it does.
    editor.component.setSize (900, 500);
    editor.show (panel, panel);
    editor.component.setSize (700, 400);
    // Half of 700 by 400: the panel centres itself again when the editor is resized.
    EXPECT_EQ (panel.getBounds().getCentre(), juce::Point<int> (350, 200));
    panel.getCloseButton().onClick();
    EXPECT_EQ (panel.getParentComponent(), nullptr);
    EXPECT_FALSE (editor.commandsDisabled);
}

TEST_F (PanelFixture, LaysItsChildrenOutByTheTable)
{
    panel.setSize (360, 380);
    // With a width of 360 the title keeps 10 pixels at both sides and the close button is centred,
    // (360 - 64) / 2 = 148. The list starts at 40 and leaves 40 below it, 380 - 80 = 300. The
    // button sits in that lower strip with 8 pixels above and below.
    EXPECT_EQ (panel.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 9, 340, 25));
    EXPECT_EQ (panel.getQuickHelpButton().getBounds(), juce::Rectangle<int> (260, 15, 80, 16));
    EXPECT_EQ (panel.getList().getBounds(), juce::Rectangle<int> (0, 40, 360, 300));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (148, 348, 64, 24));
    EXPECT_EQ (panel.getTitleLabel().getText(), "Keyboard Shortcuts");
    EXPECT_EQ (panel.getQuickHelpButton().getButtonText(), "Quick Help");
    EXPECT_EQ (panel.getCloseButton().getButtonText(), "Close");
    // A toggle holding the focus could take key presses, such as Return, that are meant to close
    // the panel.
    EXPECT_FALSE (panel.getQuickHelpButton().getWantsKeyboardFocus());
}

//==================================================================================================
// Painting

juce::Image paintRow (ShortcutsPanel& panel, int row, int width, int height)
{
    // The image starts fully transparent, so a pixel with an alpha of 0 afterwards was not
    // painted.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    panel.paintListBoxItem (row, g, width, height, false);
    return image;
}

// Counts pixels strictly brighter than the limit, on a scale from 0 to 255. Text and ticks are
// lighter than the row behind them, so this finds them without relying on exact glyph shapes.
int brightPixelsIn (const juce::Image& image, juce::Rectangle<int> area, uint8_t above)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() * 255.0f > above)
                ++count;
    return count;
}

TEST_F (PanelFixture, ARowPaintsItsBandItsTextsAndItsTick)
{
    const int w = 300, h = 22;
    const float m = brightnessFactor();
    const auto plain = scaled (0xff272727, m), band = scaled (0xff2f2f2f, m);

    // The first row of General is shaded, the second not.
    const int shadedRow = rowOf (1020), plainRow = rowOf (1030);
    ASSERT_EQ (panel.getEntries()[(size_t) shadedRow].isShaded, 1);
    ASSERT_EQ (panel.getEntries()[(size_t) plainRow].isShaded, 0);

    const auto shaded = paintRow (panel, shadedRow, w, h);
    // The band covers x 18 to 289 of the 300 pixels. Each edge is checked with one pixel inside
    // and one outside, at y 20, below the area where the text is looked for.
    EXPECT_EQ (shaded.getPixelAt (17, 20), plain);
    EXPECT_EQ (shaded.getPixelAt (18, 20), band);
    EXPECT_EQ (shaded.getPixelAt (w - 11, 20), band);
    EXPECT_EQ (shaded.getPixelAt (w - 10, 20), plain);
    EXPECT_EQ (paintRow (panel, plainRow, w, h).getPixelAt (18, 20), plain);

    // Visible glyphs: the label from x 25, the key text right-aligned before w - 40.
    EXPECT_GT (brightPixelsIn (shaded, { 25, 4, 80, 14 }, 150), 10);
    EXPECT_GT (brightPixelsIn (shaded, { w - 70, 4, 30, 14 }, 150), 3);
    // The strip between the key text and the check box must stay empty.
    EXPECT_EQ (brightPixelsIn (shaded, { w - 39, 0, 9, h }, 60), 0);

    // The tick of a ticked row fills 8.6 x 7 from (w - 25.8, 7.5): exactly the pixels that
    // differ from the same row unticked, in the grey of the box while Quick Help is off.
    file.setValue ("ShortcutsQuickHelpEntries", "1030");
    panel.loadSettings();
    const auto unticked = paintRow (panel, shadedRow, w, h);
    // Grows into the smallest rectangle around the pixels that differ; the first one found starts
    // it.
    juce::Rectangle<int> changed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shaded.getPixelAt (x, y) != unticked.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });
    // Partly covered edge pixels count as changed: 274.2 to 282.8 touches columns 274 to 282, nine
    // of them, and 7.5 to 14.5 touches rows 7 to 14, eight of them.
    EXPECT_EQ (changed, juce::Rectangle<int> (w - 26, 7, 9, 8)) << "pixels 274.2 .. 282.8 and 7.5 .. 14.5";
    // Leaves out two pixels on each side, giving 5 by 4 from (276, 9), so blended edges do not
    // affect the counts.
    const auto offTick = changed.reduced (2);
    EXPECT_EQ (brightPixelsIn (shaded, offTick, 200), 0) << "grey while Quick Help is off";

    // Ticks 1020 again before quick help is switched on, so the row differs from the first
    // painting in the state of quick help. 0xF0 is 240, above the limit of 200.
    file.setValue ("ShortcutsQuickHelpEntries", "1020");
    panel.loadSettings();
    panel.toggleQuickHelp();
    const auto on = paintRow (panel, shadedRow, w, h);
    EXPECT_GT (brightPixelsIn (on, offTick, 200), 3) << "the tick in 0xFFF0F0F0";

    // An unticked row has an empty box.
    ASSERT_EQ (panel.getQuickHelpIds().count (1100), 0u);
    // Quick help is still on, so a tick drawn here would be bright enough to be counted.
    EXPECT_EQ (brightPixelsIn (paintRow (panel, rowOf (1100), w, h), offTick, 100), 0);

    // A row past the end paints nothing.
    EXPECT_EQ (test::countPixels (paintRow (panel, (int) panel.getEntries().size(), w, h),
                                  [] (juce::Colour c) { return c.getAlpha() != 0; }),
               0);
}

TEST_F (PanelFixture, ThePanelBackgroundHasItsEdgeLines)
{
    // At a height of 340 the list covers y 40 to 299, so the two lines checked at 39 and 300 lie
    // directly outside it.
    panel.setSize (360, 340);
    const auto image = test::paintToImage (panel);
    const float m = brightnessFactor();
    EXPECT_EQ (image.getPixelAt (100, 20), scaled (0xff2a2a2a, m));
    EXPECT_EQ (image.getPixelAt (0, 20), scaled (0xff232323, m)) << "the outline";
    EXPECT_EQ (image.getPixelAt (100, 39), scaled (0xff232323, m)) << "the line above the list";
    EXPECT_EQ (image.getPixelAt (100, 300), scaled (0xff232323, m)) << "the line below the list";
}

} // namespace
} // namespace harlune
