/*
 * Gives the editor its 900 by 560 size on construction and paints an opaque dark fill first, then
 * the centred title over it.
 */
#include "PluginEditor.h"

namespace harlune
{

PluginEditor::PluginEditor (PluginProcessor& processor)
    : AudioProcessorEditor (processor)
{
    setSize (900, 560);
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF2A2A2E));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Helvetica", 26.0f, juce::Font::plain));
    g.drawText ("Harlune", getLocalBounds(), juce::Justification::centred);
}

} // namespace harlune
