/*
 * Checks the eight switches that say on which occasions the panel fits its vertical zoom to the
 * pitches in view. They are stored as one setting, a list of option numbers separated by commas.
 * The tests follow it from text to numbers, from the setting to the toggles, from a click back to
 * the setting and on to a second panel, and finally to the zoom itself. Panels on one settings
 * file hear of each other's changes through a posted message, so the queue has to run in between.
 */
#include "TrackPanelTestSupport.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using Probe = TrackPanelProbe;

TEST (VerticalAutoZoomOptions, StoredValuesParse)
{
    struct Case { const char* value; std::set<int> numbers; };
    // Spaces and a plus sign are accepted, and negative numbers pass through, since the range is
    // checked later by the panel. A field without digits counts as 0, so "2,,4" also names option
    // 0. A number too large for an int stops at the largest one instead of wrapping.
    const Case cases[] = {
        { "", {} },
        { "0,5", { 0, 5 } },
        { "1,5", { 1, 5 } },
        { " 3, +6,-2", { 3, 6, -2 } },
        { "7x,abc", { 7, 0 } },          // reading stops at the first non-digit; no digits give 0
        { "2,,4", { 2, 0, 4 } },
        { "99999999999", { 2147483647 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseVerticalAutoZoomOptions (c.value), c.numbers) << c.value;

    std::array<bool, VerticalAutoZoomOption::count> on {};
    EXPECT_EQ (formatVerticalAutoZoomOptions (on), "");
    on[0] = on[5] = true;
    EXPECT_EQ (formatVerticalAutoZoomOptions (on), "0,5");
}

std::vector<bool> toggles (TrackPanel& p)
{
    std::vector<bool> states;
    // Reads the buttons themselves, in option order, so an entry's index is its option number.
    for (int i = 0; i < VerticalAutoZoomOption::count; ++i)
        states.push_back (Probe::option (p, i).getToggleState());
    return states;
}

TEST (VerticalAutoZoomOptions, TogglesFollowTheSetting)
{
    test::PanelFixture f;
    auto& p = *f.panel;
    EXPECT_EQ (toggles (p), std::vector<bool> (8, false));   // no key: all off

    struct Case { const char* value; std::vector<bool> on; };
    const Case cases[] = {
        { "0,5", { true, false, false, false, false, true, false, false } },
        { "1,5", { false, true, false, false, false, true, false, false } },
        { "", std::vector<bool> (8, false) },
        { "3,junk", { true, false, false, true, false, false, false, false } },
        { "2,8,-1,40", { false, false, true, false, false, false, false, false } },   // out of range: ignored
    };
    // One panel takes all the values in turn, so each must also switch off what the last one left
    // on, such as option 0 between "0,5" and "1,5". In "3,junk" the word reads as 0, which turns
    // option 0 on.
    for (const auto& c : cases)
    {
        f.settings.setValue (verticalAutoZoomSettingsKey, c.value);
        p.readVerticalAutoZoomOptions();
        EXPECT_EQ (toggles (p), c.on) << c.value;
    }

    f.settings.setValue (verticalAutoZoomSettingsKey, "0,5");
    p.readVerticalAutoZoomOptions();
    EXPECT_EQ (p.verticalAutoZoomOptionsToString(), "0,5");

    f.settings.removeValue (verticalAutoZoomSettingsKey);
    p.readVerticalAutoZoomOptions();   // a missing key changes nothing
    EXPECT_EQ (p.verticalAutoZoomOptionsToString(), "0,5");
}

TEST (VerticalAutoZoomOptions, TwoPanelsOnOneSettingsFileFollowEachOther)
{
    test::PanelFixture f;
    auto& first = *f.panel;
    // Declared after the fixture, so it is destroyed while the settings and the viewport still
    // exist.
    TrackPanel second (f.editor, f.arrangement, f.viewport, f.settings);

    Probe::clickOption (first, VerticalAutoZoomOption::followCursor);
    EXPECT_EQ (f.settings.getValue (verticalAutoZoomSettingsKey), "3");
    ASSERT_TRUE (test::dispatchPendingMessages());   // the file's change message
    EXPECT_TRUE (Probe::option (second, VerticalAutoZoomOption::followCursor).getToggleState());

    Probe::clickOption (second, VerticalAutoZoomOption::resizeWindow);
    ASSERT_TRUE (test::dispatchPendingMessages());
    // A click writes all of a panel's toggles. The second panel must have taken over option 3
    // before, or it would have stored "6" alone.
    EXPECT_EQ (f.settings.getValue (verticalAutoZoomSettingsKey), "3,6");
    EXPECT_EQ (toggles (first), toggles (second));
}

TEST (VerticalAutoZoomOptions, OnlyASwitchedOnOccasionZooms)
{
    test::PanelFixture f (false, 900, 408);
    auto& p = *f.panel;
    f.settle();
    auto& s = f.addSource (0, test::makeSource (3000, {}));
    s.pitch.assign (s.pitch.size(), 64.0f);
    // One higher frame makes the range 64 to 66. Fitted into 400 pixels with its margins that is
    // about 90.9 pixels per semitone, well away from the starting 48.5.
    s.pitch[3] = 66.0f;
    f.addClip (1, 0, 0.0, 0.0, 15.0);
    const float before = p.pixelsPerSemitone;

    p.verticalAutoZoomIfEnabled (VerticalAutoZoomOption::overview);
    EXPECT_EQ (p.pixelsPerSemitone, before);

    f.settings.setValue (verticalAutoZoomSettingsKey, "0");
    p.readVerticalAutoZoomOptions();
    p.verticalAutoZoomIfEnabled (VerticalAutoZoomOption::shiftScroll);   // not an occasion of this call
    EXPECT_EQ (p.pixelsPerSemitone, before);
    p.verticalAutoZoomIfEnabled (VerticalAutoZoomOption::overview);
    EXPECT_NE (p.pixelsPerSemitone, before);
}

} // namespace
} // namespace harlune
