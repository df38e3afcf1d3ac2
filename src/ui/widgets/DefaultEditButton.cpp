/*
 * Draws the edit button's background, folding hover and press into one flag, so the two states
 * look the same.
 */
#include "DefaultEditButton.h"

#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

void DefaultEditButton::drawBackground (juce::Graphics& g, bool highlighted, bool down)
{
    ButtonPainters::drawEditBackground (g, getLocalBounds().toFloat(), highlighted || down);
}

void DefaultEditButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, highlighted, down);
}

} // namespace harlune
