#pragma once

#include "model/BeatGrid.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace harlune
{

// Which labels the time bar writes for a painted x range [a, b] (bar pixels) at p pixels per
// second. Pure functions; any thread.

/** Seconds between minute-and-second labels: 60, 20, 10, 5 or 1 as the scale grows. */
int secondsLabelStep (float pixelsPerSecond);

/** The whole seconds that get a "mm:ss" label: multiples of the step from the one at or before
    a / p up to ceil (b / p). Empty for a scale that is not above 0. */
std::vector<int> secondsLabelTimes (float a, float b, float pixelsPerSecond);

/** Every how many bars a bar gets its line and label: 1, 2, 4, 8 or 16 as the first two bars come
    closer than 40, 20, 10 or 5 pixels (1 with fewer than two bars). */
int barLabelStep (const std::vector<float>& bars, float pixelsPerSecond);

/** A beat's "bar.beat" label at its x. */
struct BeatLabel
{
    float x = 0.0f;
    juce::String text;
};

/** The beat labels: beats other than bar starts that lie within 30 pixels of the painted range
    and more than 34 pixels before the next beat (the last beat keeps the spacing before it). */
std::vector<BeatLabel> beatLabels (const BeatGrid& grid, float pixelsPerSecond, float a, float b);

/** Whether an x lies within 30 pixels of the painted range [a, b]. */
inline bool isNearPaintedRange (float x, float a, float b) noexcept { return a - 30.0f <= x && x <= b + 30.0f; }

} // namespace harlune
