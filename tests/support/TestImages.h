#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace harlune::test
{

/** Paints a component (and its children) into a new ARGB image of the component's size. */
juce::Image paintToImage (juce::Component& component);

/** Number of pixels of an image for which the predicate holds. */
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);

/** Number of pixels within `tolerance` of a colour in every channel. */
int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 2);

} // namespace harlune::test
