/*
 * Paints the value as a wedge and then the lit meter bars, whose height follows the wedge's slope
 * so that they stay inside its outline.
 */
#include "ui/panels/VolumeSlider.h"

#include "ui/widgets/BrightnessManager.h"

#include <algorithm>

namespace harlune
{

void VolumeSlider::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto maximum = (float) getMaximum();
    const float valueX = maximum > 0.0f ? (float) getValue() * w / maximum : 0.0f;

    juce::Path wedge;
    wedge.addTriangle (0.0f, h, w, h, w, 0.0f);

    // The two colour stops lie one pixel apart, which gives a sharp edge at the value: 0.6 of 1.2
    // on a width of 100 puts it at x = 50.
    juce::ColourGradient valueFill (juce::Colour (0xCC969696), valueX, 0.0f, scaled (0xFF232323, m), valueX + 1.0f, 0.0f, false);
    g.setGradientFill (valueFill);
    g.fillPath (wedge);

    juce::ColourGradient meterFill (juce::Colour (0xCC1EB45A), 0.0f, 0.0f, juce::Colour (0xCCC81428), w, 0.0f, false);
    meterFill.addColour (0.5, juce::Colour (0xCCFAFA5A));
    g.setGradientFill (meterFill);

    // Guards the divisions by the segment count and the width below.
    if (meterSegments <= 0 || w <= 0.0f)
        return;

    const float segmentWidth = w / (float) meterSegments;
    for (int i = 0; i < litSegments; ++i)
    {
        const float x = (float) i * segmentWidth;
        // With a width of 100 and a height of 20, the bar at x = 50 is 9.25 high; the first one
        // would be negative and is held at 0.
        const float segmentHeight = std::max (0.0f, (h / w) * x - 0.75f);
        g.fillRect (x, h - segmentHeight - 0.5f, segmentWidth / 2.0f, segmentHeight);
    }
}

} // namespace harlune
