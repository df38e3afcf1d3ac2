/*
 * Draws a vertical line down the component's leftmost pixel column, leaving mouse clicks to what
 * lies underneath.
 */
#include "ui/views/PlayHeadComponent.h"

namespace harlune
{

PlayHeadComponent::PlayHeadComponent()
{
    setInterceptsMouseClicks (false, false);
}

void PlayHeadComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.drawLine (0.5f, 0.5f, 0.5f, (float) getHeight());
}

} // namespace harlune
