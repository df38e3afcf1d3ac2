#include "ui/trackpanel/HarmonizerControlBar.h"

namespace harlune
{

HarmonizerControlBar::HarmonizerControlBar()
{
    minusButton.setRadioGroupId (radioGroup);
    plusButton.setRadioGroupId (radioGroup);
    plusButton.setToggleState (true, juce::dontSendNotification);
    for (auto* b : std::initializer_list<juce::Button*> { &minusButton, &plusButton, &clearButton, &expandButton })
        addAndMakeVisible (b);
    setSize (86, 24);
}

void HarmonizerControlBar::resized()
{
    int x = 2;
    for (auto* b : std::initializer_list<juce::Button*> { &minusButton, &plusButton, &clearButton, &expandButton })
    {
        b->setBounds (x, 3, 18, 18);
        x += 21;
    }
}

} // namespace harlune
