/*
 * Builds small vector icons out of straight segments and paints two of them. pointOnEllipse turns
 * an angle into a point, addArcSegments strings such points onto a sub-path that its caller has
 * already started, and the icon functions chain arcs and lines in drawing order. The triangle is
 * only returned as a path, while the two draw functions stroke and fill at once with whatever
 * colour the graphics context holds.
 */
#include "ui/widgets/Icons.h"

namespace harlune
{

namespace
{
constexpr float arcStep = 0.05f;
constexpr float pi = juce::MathConstants<float>::pi;

juce::Point<float> pointOnEllipse (float cx, float cy, float rx, float ry, float angle)
{
    // y is subtracted because it grows downwards: angle 0 gives the top (cx, cy - ry) and pi / 2
    // gives the right (cx + rx, cy).
    return { cx + rx * std::sin (angle), cy - ry * std::cos (angle) };
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void addArcSegments (juce::Path& path, float cx, float cy, float rx, float ry, float fromAngle, float toAngle)
{
    // The sign follows the direction, so falling angles work too. Equal angles skip the loop and
    // add just the end point.
    const float step = toAngle >= fromAngle ? arcStep : -arcStep;

    for (float angle = fromAngle; step > 0 ? angle < toAngle : angle > toAngle; angle += step)
        path.lineTo (pointOnEllipse (cx, cy, rx, ry, angle));

    path.lineTo (pointOnEllipse (cx, cy, rx, ry, toAngle));
}

juce::Path makeTriangleIconPath (bool pointsLeft, float left, float top, float right, float bottom, float corner)
{
    // The flat side's line stops a whole corner short of each end, but the arcs have half that
    // radius; the first lineTo of an arc bridges the gap.
    const float r = corner * 0.5f;
    const float midY = (top + bottom) * 0.5f;
    juce::Path path;

    if (pointsLeft)
    {
        path.startNewSubPath (right, top + corner);
        path.lineTo (right, bottom - corner);

        if (r > 0.0f)
        {
            // Angles rise through all three arcs: lower right, tip (through 3 * pi / 2, the
            // leftmost point), upper right. The last starts at -pi / 4, the same direction as 7 *
            // pi / 4, so the edges between arcs stay straight.
            addArcSegments (path, right - r, bottom - r, r, r, pi / 2, 5 * pi / 4);
            addArcSegments (path, left + r, midY, r, r, 5 * pi / 4, 7 * pi / 4);
            addArcSegments (path, right - r, top + r, r, r, -pi / 4, pi / 2);
        }
        else
        {
            path.lineTo (right, bottom);
            path.lineTo (left, midY);
            path.lineTo (right, top);
        }

        path.lineTo (right, top + corner);
    }
    else
    {
        path.startNewSubPath (left, top + corner);
        path.lineTo (left, bottom - corner);

        if (r > 0.0f)
        {
            // The mirror image: the same angles negated, so the path runs anticlockwise from the
            // left side.
            addArcSegments (path, left + r, bottom - r, r, r, -pi / 2, -5 * pi / 4);
            addArcSegments (path, right - r, midY, r, r, -5 * pi / 4, -7 * pi / 4);
            addArcSegments (path, left + r, top + r, r, r, pi / 4, -pi / 2);
        }
        else
        {
            path.lineTo (left, bottom);
            path.lineTo (right, midY);
            path.lineTo (left, top);
        }

        path.lineTo (left, top + corner);
    }

    return path;
}

void drawLoopIcon (juce::Graphics& g, float x, float y)
{
    juce::Path arch;
    arch.startNewSubPath (x, y + 6.75f);
    // The arc begins at (x, y + 4.5), so its first segment draws the left leg up from the start
    // point.
    addArcSegments (arch, x + 4.75f, y + 4.5f, 4.75f, 4.5f, -pi / 2, pi / 2);
    arch.lineTo (x + 9.5f, y + 4.5f);
    arch.lineTo (x + 9.5f, y + 6.75f);
    strokeRounded (g, arch, 1.0f);

    g.fillRoundedRectangle (x + 0.6f, y + 4.25f, 2.0f, 5.0f, 0.75f);
    g.fillRoundedRectangle (x + 6.9f, y + 4.25f, 2.0f, 5.0f, 0.75f);
}

void drawCycleIcon (juce::Graphics& g, float x, float y)
{
    constexpr float radius = 4.0f;
    juce::Path arcs;

    arcs.startNewSubPath (pointOnEllipse (x, y, radius, radius, -0.335398f));
    addArcSegments (arcs, x, y, radius, radius, -0.335398f, 1.906194f);

    // A new sub-path keeps the two arcs from being joined by a line. Both gaps measure 0.9
    // radians, for example from -1.235398 to -0.335398.
    arcs.startNewSubPath (pointOnEllipse (x, y, radius, radius, -1.235398f));
    addArcSegments (arcs, x, y, radius, radius, -1.235398f, -3.476991f);

    strokeRounded (g, arcs, 1.7f);
}

} // namespace harlune
