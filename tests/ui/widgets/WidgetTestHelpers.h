#pragma once

// Small drawing helpers of the look-and-feel tests.

#include "support/TestImages.h"

namespace harlune::test
{

/** Runs a drawing call into a new transparent ARGB image of the given size. */
template <typename Draw>
juce::Image draw (int width, int height, Draw&& drawCall)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawCall (g);
    return image;
}

/** The highest alpha of any pixel (0 for an image with nothing drawn). */
inline int maxAlpha (const juce::Image& image)
{
    int alpha = 0;
    countPixels (image, [&] (juce::Colour c) { alpha = juce::jmax (alpha, static_cast<int> (c.getAlpha())); return false; });
    return alpha;
}

} // namespace harlune::test
