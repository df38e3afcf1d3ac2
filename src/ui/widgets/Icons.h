#pragma once

// Vector icons that several widgets draw, in the graphics context's current colour, so the
// callers choose colours and sizes. Angles follow the framework's convention: 0 is straight up
// and angles grow clockwise.
//
// Threads: message thread (painting).

#include <juce_graphics/juce_graphics.h>

namespace harlune
{

/** A triangle with rounded corners: its flat side on the right (pointsLeft) or on the left, its
    tip at the vertical middle of the other side. The sub-path is left open; its last point is its
    first. With a corner of 0 the corners are sharp. */
juce::Path makeTriangleIconPath (bool pointsLeft, float left, float top, float right, float bottom, float corner);

/** The loop icon (an arch with two rounded bars at its feet), spanning x .. x + 9.5 and
    y .. y + 9.25. */
void drawLoopIcon (juce::Graphics& g, float x, float y);

/** The cycle icon: two arcs of radius 4 around (x, y) with two gaps between them. */
void drawCycleIcon (juce::Graphics& g, float x, float y);

/** Appends an arc to the path's current sub-path as straight segments: through the points at
    from, from ± 0.05, ... while short of to, then one segment to the exact point at to. */
void addArcSegments (juce::Path& path, float centreX, float centreY, float radiusX, float radiusY,
                     float fromAngle, float toAngle);

} // namespace harlune
