#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The thin line in the overview that marks the play position. The overview places it (30 pixels
    wide, the line at its left edge); it only draws itself and lets every click through to the
    overview underneath.

    Threads: message thread only. */
class PlayHeadComponent : public juce::Component
{
public:
    PlayHeadComponent();

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour { 0xffb9b9b9 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayHeadComponent)
};

} // namespace harlune
