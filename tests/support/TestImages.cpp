/*
 * Renders a component into an image, with no window needed, and counts the pixels that satisfy a
 * predicate; matching a colour is the same count with a channel-by-channel comparison.
 */
#include "support/TestImages.h"

#include <cstdlib>

namespace harlune::test
{

juce::Image paintToImage (juce::Component& component)
{
    // At least 1 by 1, since a component without a size would give an invalid image; it starts
    // fully transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (pixels.getPixelColour (x, y)))
                ++count;
    return count;
}

int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    return countPixels (image, [&] (juce::Colour c)
    {
        // The bounds are inclusive: tolerance 2 around red 100 accepts 98 to 102.
        return std::abs (c.getRed() - colour.getRed()) <= tolerance
            && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
            && std::abs (c.getBlue() - colour.getBlue()) <= tolerance
            && std::abs (c.getAlpha() - colour.getAlpha()) <= tolerance;
    });
}

} // namespace harlune::test
