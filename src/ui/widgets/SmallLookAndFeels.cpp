/*
 * Paints a progress bar, a divider and a selection lasso, each in one stateless call that works
 * from its arguments. The bar and the divider scale their surface colours by the current
 * brightness, while the lasso takes its colours unscaled from the component.
 */
#include "SmallLookAndFeels.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

void ProgressBarLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                              double progress, const juce::String& textToShow)
{
    const auto m = brightnessFactor();
    const auto bw = static_cast<float> (bar.getWidth());
    const auto bh = static_cast<float> (bar.getHeight());

    g.setColour (scaled (0xFF232323, m));
    g.fillRoundedRectangle (0.0f, 0.0f, bw, bh, 5.0f);

    // An unknown (negative) progress fills nothing; more than 1 is clipped at the bar's edge.
    const auto filled = static_cast<float> (juce::jmax (0.0, progress)) * bw;
    // At a width of 200, a progress of 0.25 fills 50 pixels; zero or unknown progress skips the
    // gradient altogether.
    if (filled > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (scaled (0xCC646464, m), 0.0f, 0.0f,
                                                 scaled (0xCC505050, m), 0.0f, static_cast<float> (height), false));
        g.fillRoundedRectangle (0.0f, 0.0f, filled, bh, 5.0f);
    }

    g.setColour (juce::Colour (0xFFF0F0F0));
    g.setFont (0.6f * static_cast<float> (height));
    g.drawText (progress < 0.0 ? indeterminateText : textToShow, 0, 0, width, height, juce::Justification::centred, false);
}

void ResizerLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool, bool isMouseOver, bool isMouseDragging)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xFF232323, m));

    if (isMouseOver || isMouseDragging)
    {
        // The extra half pixel centres the line on a pixel row when the height is even: 8 gives
        // 4.5.
        const auto y = static_cast<float> (h) * 0.5f + 0.5f;
        g.setColour (scaled (0xFF646464, m));
        g.drawLine (0.0f, y, static_cast<float> (w), y, 1.5f);
    }
}

void LassoLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    const auto bounds = lasso.getLocalBounds().toFloat();
    // The colour ids are the same for every LassoComponent item type, so the Component* used here
    // also fits lassos that select something else.
    g.setColour (lasso.findColour (juce::LassoComponent<juce::Component*>::lassoFillColourId));
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (lasso.findColour (juce::LassoComponent<juce::Component*>::lassoOutlineColourId));
    g.drawRoundedRectangle (bounds, cornerRadius, outlineWidth);
}

} // namespace harlune
