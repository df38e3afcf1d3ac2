/*
 * Draws the toggle background from the button's own on state combined with the down flag that the
 * caller passes.
 */
#include "DefaultToggleButton.h"

#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

void DefaultToggleButton::drawBackground (juce::Graphics& g, bool down)
{
    ButtonPainters::drawToggleBackground (g, getLocalBounds().toFloat(), getToggleState() || down);
}

void DefaultToggleButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawBackground (g, down);
}

} // namespace harlune
