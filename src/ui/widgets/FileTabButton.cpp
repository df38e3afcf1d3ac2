/*
 * Paints a tab in two layers: the tab draws its background and title, and the close button, a
 * child component, paints itself on top and receives its own clicks.
 */
#include "FileTabButton.h"

#include "ui/widgets/ButtonPainters.h"

namespace harlune
{

using namespace ButtonPainters;

void FileCloseButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (juce::Colour (0xFF8C8C8C));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (juce::Colour (0xFFF0F0F0));
    // In the 16 × 16 box that the tab gives it, the cross spans 4.5 to 11.5.
    line (g, 4.5f, 4.5f, w - 4.5f, h - 4.5f, 1.8f);
    line (g, 4.5f, h - 4.5f, w - 4.5f, 4.5f, 1.8f);
}

FileTabButton::FileTabButton() : juce::ToggleButton ("File Tab")
{
    addAndMakeVisible (closeButton);
}

void FileTabButton::resized()
{
    closeButton.setBounds (4, 4, 16, 16);
}

void FileTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::tab, getToggleState());
    g.setColour (juce::Colour (0xFFF0F0F0));
    g.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain));
    // The title starts one pixel after the close button (4 + 16 + 1 = 21) and ends 9 pixels before
    // the right edge.
    g.drawText (title, juce::Rectangle<int> (21, 1, getWidth() - 30, getHeight()), juce::Justification::centred, true);
}

} // namespace harlune
