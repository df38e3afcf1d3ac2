#include "ui/trackpanel/ClipOrderMenuItem.h"

namespace harlune
{

ClipOrderMenuItem::ClipOrderMenuItem (TrackPanel& p, int32_t id, const juce::String& name)
    : panel (p), clipId (id), clipName (name)
{
}

void ClipOrderMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 160;
    idealHeight = 22;
}

void ClipOrderMenuItem::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        g.fillAll (juce::Colour (0xFF505050));
    g.setColour (juce::Colour (0xFFE6E6E6));
    g.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::plain));
    g.drawText (clipName, getLocalBounds().reduced (8, 0), juce::Justification::centredLeft, true);
}

} // namespace harlune
