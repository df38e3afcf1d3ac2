#include "ui/trackpanel/AutoPitchCorrectPanel.h"

namespace harlune
{

namespace
{
    const juce::String baseTitle = "Automatic Pitch Correction";
}

AutoPitchCorrectPanel::AutoPitchCorrectPanel()
{
    title.setText (baseTitle, juce::dontSendNotification);
    title.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::plain));
    title.setColour (juce::Label::textColourId, juce::Colour (0xFFE6E6E6));
    addAndMakeVisible (title);
    setSize (290, 235);
}

void AutoPitchCorrectPanel::setSelectedNoteCount (int count)
{
    const auto suffix = count == 1 ? juce::String (" - (1 Selected Note)")
                                   : juce::String::formatted (" - (%i Selected Notes)", count);
    title.setText (baseTitle + suffix, juce::dontSendNotification);
}

void AutoPitchCorrectPanel::cancelCorrection()
{
    setVisible (false);
}

void AutoPitchCorrectPanel::updateScaleLabel()
{
}

void AutoPitchCorrectPanel::resized()
{
    title.setBounds (10, 6, getWidth() - 20, 20);
}

void AutoPitchCorrectPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xF0323232));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

} // namespace harlune
