// Where the main window comes back: the stored bounds when their top edge shows, else pulled into
// the main display; and which keys a move writes.

#include "app/standalone/WindowPlacement.h"
#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

TEST (WindowPlacement, AWindowWhoseTopEdgeShowsStaysElseItIsPulledIntoTheMainDisplay)
{
    // Two displays side by side; the main one's user area leaves a 25-pixel bar at the top.
    const juce::Rectangle<int> main (0, 25, 1600, 875);
    juce::RectangleList<int> areas (main);
    areas.add ({ 1600, 0, 1280, 1024 });

    struct Case
    {
        const char* what;
        juce::Rectangle<int> stored, expected;
    };
    const Case cases[] {
        { "inside", { 100, 100, 1000, 624 }, { 100, 100, 1000, 624 } },
        { "200 pixels of the top edge on the main display", { -800, 100, 1000, 624 }, { -800, 100, 1000, 624 } },
        { "199 pixels: pulled in", { -801, 100, 1000, 624 }, { 0, 100, 1000, 624 } },
        { "over both displays", { 1200, 50, 1000, 600 }, { 1200, 50, 1000, 600 } },
        { "on the second display only", { 2000, 10, 900, 500 }, { 2000, 10, 900, 500 } },
        { "above every display", { 100, -30, 1000, 624 }, { 100, 25, 1000, 624 } },
        { "below: moved up to end inside", { 100, 950, 1000, 624 }, { 100, 276, 1000, 624 } },
        { "far right and too large: shrunk to the main area", { 5000, 0, 3000, 2000 }, { 0, 25, 1600, 875 } },
        { "visible and too large: kept", { 0, 30, 3000, 2000 }, { 0, 30, 3000, 2000 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::restore (c.stored, areas, main), c.expected) << c.what;
}

TEST (WindowPlacement, AFirstStartHasNoPlacementAndAMoveWritesTheFiveKeys)
{
    auto settings = makeSettings();
    EXPECT_FALSE (WindowPlacement::read (*settings).has_value());

    WindowPlacement::write (*settings, { 10, 20, 1000, 624 }, false);
    EXPECT_EQ (settings->getAllProperties().size(), 5);
    const auto stored = WindowPlacement::read (*settings);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->bounds, juce::Rectangle<int> (10, 20, 1000, 624));
    EXPECT_FALSE (stored->fullScreen);

    // Full screen writes only the flag: the normal bounds stay.
    WindowPlacement::write (*settings, { 0, 0, 1600, 900 }, true);
    const auto full = WindowPlacement::read (*settings);
    EXPECT_EQ (full->bounds, juce::Rectangle<int> (10, 20, 1000, 624));
    EXPECT_TRUE (full->fullScreen);

    // Only "WindowX" counts as a placement; the rest read 0 when missing.
    auto partial = makeSettings();
    partial->setValue ("WindowX", 40);
    EXPECT_EQ (WindowPlacement::read (*partial)->bounds, juce::Rectangle<int> (40, 0, 0, 0));
}

} // namespace
} // namespace harlune::test
