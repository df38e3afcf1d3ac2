/*
 * Checks the geometry of icon paths and the pixels that drawn icons cover. The path tests flatten
 * a path into its points and compare these with coordinates worked out by hand. The drawing test
 * paints two icons into one clear image and sorts the touched pixels by the box they fall in.
 */
#include <gtest/gtest.h>

#include "ui/widgets/Icons.h"

namespace harlune
{
namespace
{

// Takes the first coordinate pair of each element: the end point of a move or line, but the
// control point of a curve. Close elements carry no coordinates and are left out.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

TEST (Icons, TrianglePointsRightOrLeftFromItsFlatSide)
{
    const auto right = makeTriangleIconPath (false, 14.0f, 10.5f, 25.0f, 24.5f, 2.5f);
    const auto points = pointsOf (right);
    // The indexing and the calls to front and back below need these points to exist.
    ASSERT_GE (points.size(), 4u);

    const auto rightmost = *std::max_element (points.begin(), points.end(),
                                              [] (auto a, auto b) { return a.x < b.x; });
    EXPECT_NEAR (rightmost.x, 25.0f, 0.01f);
    EXPECT_NEAR (rightmost.y, 17.5f, 0.1f);
    // The corner of 2.5 shortens the flat side at both ends: 10.5 + 2.5 = 13 and 24.5 - 2.5 = 22.
    // The tip lies halfway up, at (10.5 + 24.5) / 2 = 17.5.
    EXPECT_EQ (points[0], juce::Point<float> (14.0f, 13.0f));
    EXPECT_EQ (points[1], juce::Point<float> (14.0f, 22.0f));
    EXPECT_EQ (points.back(), points.front()) << "open sub-path ending on its first point";

    const auto left = pointsOf (makeTriangleIconPath (true, 14.0f, 10.5f, 25.0f, 24.5f, 2.5f));
    const auto leftmost = *std::min_element (left.begin(), left.end(), [] (auto a, auto b) { return a.x < b.x; });
    EXPECT_NEAR (leftmost.x, 14.0f, 0.01f);
    EXPECT_NEAR (leftmost.y, 17.5f, 0.1f);
    // Pointing left swaps the sides: the flat side moves to x = 25 and the tip to x = 14.
    EXPECT_EQ (left[0], juce::Point<float> (25.0f, 13.0f));

    for (auto corner : { 0.0f, 0.5f, 2.0f })
    {
        const auto bounds = makeTriangleIconPath (false, 0.0f, 0.0f, 10.0f, 10.0f, corner).getBounds();
        // Rounding may cost less than 1 of the width of 10, and corner 0 must still give a full
        // triangle.
        EXPECT_GT (bounds.getWidth(), 9.0f) << "corner " << corner;
        EXPECT_LE (bounds.getRight(), 10.0f + 1.0e-4f);
    }
}

TEST (Icons, ArcSegmentsStepTowardsTheExactEnd)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 0.0f);
    addArcSegments (path, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.12f);
    const auto points = pointsOf (path);
    ASSERT_EQ (points.size(), 5u); // the start, 0, 0.05, 0.10, then 0.12
    // Angle 0 points straight up, so on a unit circle around the origin the first arc point is (0,
    // -1).
    EXPECT_NEAR (points[1].y, -1.0f, 1.0e-6f);
    // The last step is only 0.02 long, so the arc ends on 0.12 and not on 0.10 or 0.15.
    EXPECT_NEAR (points[4].x, std::sin (0.12f), 1.0e-6f);
}

TEST (Icons, LoopAndCycleIconsDrawInsideTheirBoxes)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        // The inner block ends the Graphics context before the pixels are read.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawLoopIcon (g, 5.0f, 5.0f);
        drawCycleIcon (g, 28.0f, 28.0f);
    }

    int loop = 0, cycle = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                // The loop icon is placed by its top-left corner and the cycle icon by its centre,
                // so the boxes are 4 to 15 and 22 to 34. Even the faintest edge pixel beyond them
                // counts as outside.
                if (x >= 4 && x <= 15 && y >= 4 && y <= 15)
                    ++loop;
                else if (x >= 22 && x <= 34 && y >= 22 && y <= 34)
                    ++cycle;
                else
                    ++outside;
            }

    EXPECT_GT (loop, 20);
    EXPECT_GT (cycle, 20);
    EXPECT_EQ (outside, 0);
    EXPECT_EQ (image.getPixelAt (28, 28).getAlpha(), 0) << "the cycle icon is hollow";
}

} // namespace
} // namespace harlune
