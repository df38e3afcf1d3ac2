// The clip-order menu in a real window: its rows, the preview while the pointer is over a row,
// and a click on a row of a sub-menu closing every menu.

#include "../TrackPanelTestSupport.h"

#include "ui/trackpanel/ClipOrderMenuItem.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <optional>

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

/** Three sources, one clip each (clip id = source id), all overlapping, in a shown panel. */
struct ShownOverlaps : test::PanelFixture
{
    ShownOverlaps() : test::PanelFixture (false, 900, 500)
    {
        for (const int id : { 0, 1, 2 })
        {
            auto& s = addSource (id, test::makeSource (1500, { { 100, 1400, 60.0f + (float) id } }));
            addClip (id, id, 0.5 * id, 0.0, 1500 * s.frameDuration, "Take " + juce::String (id + 1));
        }
        arrangement.updateClips();
        arrangement.updateHiddenRanges();
        panel->arrangementChanged (true, true, false);

        window.setContentNonOwned (&viewport, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
    }
    ~ShownOverlaps() { window.clearContentComponent(); }

    std::vector<std::vector<FrameRange>> hiddenLists() const
    {
        std::vector<std::vector<FrameRange>> lists;
        for (const auto& [id, clip] : arrangement.clips)
            lists.push_back (clip->hiddenRanges);
        return lists;
    }

    Window window;
};

std::vector<ClipOrderMenuItem*> shownRows()
{
    std::vector<ClipOrderMenuItem*> rows;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (auto* row = dynamic_cast<ClipOrderMenuItem*> (&c); row != nullptr && row->isShowing())
            rows.push_back (row);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collect (*desktop.getComponent (i));
    return rows;
}

int shownMenuWindows (const juce::Component& besides)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &besides && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            ++count;
    return count;
}

void movePointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition.toFloat());
    ASSERT_TRUE (dispatchPendingMessages());
}

TEST (ClipOrderMenuWindow, RowsPreviewTheirClipOnTopAndAClickClosesEveryMenu)
{
    ShownOverlaps f;
    ASSERT_TRUE (dispatchUntil ([&] { return f.window.getPeer() != nullptr && f.panel->isShowing(); }));
    const auto saved = f.hiddenLists();
    const auto savedOrder = f.arrangement.clipOrder;
    ASSERT_FALSE (f.arrangement.getClip (2)->hiddenRanges.empty());   // the last clip lies below

    // One row per clip of the overlap groups (here one per source), reporting id + 1.
    auto& clipMenu = TrackPanelProbe::buildClipOrderMenu (*f.panel);
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (clipMenu); it.next();)
        ids.push_back (it.getItem().itemID);
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));

    // Shown as the sub-menu of a parent menu.
    juce::PopupMenu parent;
    parent.addSubMenu ("Clip Order", clipMenu);
    parent.addItem (99, "Other");
    std::optional<int> result;
    parent.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 300, 200, 10, 10 }),
                          [&] (int r) { result = r; });
    ASSERT_TRUE (dispatchUntil ([&] { return shownMenuWindows (f.window) == 1; }));
    ASSERT_TRUE (dispatchPendingMessages());

    // The pointer over the parent's first item opens the sub-menu.
    movePointerTo ({ 330, 220 });
    ASSERT_TRUE (dispatchUntil ([&] { return shownRows().size() == 3; })) << shownMenuWindows (f.window);
    auto rows = shownRows();
    std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->clipId < b->clipId; });
    EXPECT_EQ (rows[2]->clipName, "Take 3");

    // Over the third row its clip comes on top; leaving it puts the lists back as saved. (The
    // rows get the framework's enter and exit calls directly: a warped pointer does not reliably
    // reach a freshly shown sub-menu window under a bare X server.)
    const auto event = [] (ClipOrderMenuItem* row, juce::ModifierKeys mods) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, row, row, now, { 5.0f, 5.0f }, now, 1, false);
    };
    rows[2]->mouseEnter (event (rows[2], {}));
    EXPECT_TRUE (f.arrangement.getClip (2)->hiddenRanges.empty());
    EXPECT_FALSE (f.arrangement.getClip (0)->hiddenRanges.empty());
    EXPECT_TRUE (rows[2]->isItemHighlighted());
    EXPECT_EQ (f.arrangement.clipOrder.front(), 2);
    rows[2]->mouseExit (event (rows[2], {}));
    EXPECT_EQ (f.hiddenLists(), saved);
    EXPECT_EQ (f.arrangement.clipOrder, savedOrder);
    EXPECT_FALSE (rows[2]->isItemHighlighted());

    // A click on the second row closes the sub-menu and its parent, with that row's result.
    rows[1]->mouseEnter (event (rows[1], {}));
    rows[1]->mouseUp (event (rows[1], juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (dispatchUntil ([&] { return result.has_value() && shownMenuWindows (f.window) == 0; }));
    EXPECT_EQ (*result, 2);
    EXPECT_TRUE (shownRows().empty());

    // The panel takes the result (as its own menu's callback does): clip 1 goes on top.
    TrackPanelProbe::changeClipOrder (*f.panel, *result);
    EXPECT_EQ (f.arrangement.clipOrder.front(), 1);
    EXPECT_TRUE (f.arrangement.getClip (1)->hiddenRanges.empty());
    movePointerTo ({ 5, 5 });
}

} // namespace
} // namespace harlune
