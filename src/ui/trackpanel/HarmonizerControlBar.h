#pragma once

#include "ui/widgets/HarmonyButtons.h"

namespace harlune
{

/** The harmony mode's four buttons over the track panel (86 x 24): subtract and add (one radio
    group, add on), clear and expand. Their actions come with the harmony tools.

    Threads: message thread only. */
class HarmonizerControlBar : public juce::Component
{
public:
    static constexpr int radioGroup = 4001;

    HarmonizerControlBar();

    void resized() override;

    HarmonizerMinusButton minusButton;
    HarmonizerPlusButton plusButton;
    HarmonizerClearButton clearButton;
    HarmonizerExpandButton expandButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonizerControlBar)
};

} // namespace harlune
