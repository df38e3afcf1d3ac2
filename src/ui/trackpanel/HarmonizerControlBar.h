#pragma once

#include "ui/widgets/HarmonyButtons.h"

namespace harlune
{

class TrackPanel;

/** The harmony mode's floating bar over the track panel (86 x 24): subtract and add (one radio
    group; add is on when built), which choose what a drag over the harmony timeline does, and
    clear and expand, which empty the panel's harmony timeline or stretch it over the whole
    arrangement, each as one undo step.

    Threads: message thread only. Clear and expand change the timeline through the document's
    own calls, which take the document lock that the render step holds while it reads it. */
class HarmonizerControlBar : public juce::Component
{
public:
    static constexpr int radioGroup = 4001;

    explicit HarmonizerControlBar (TrackPanel& trackPanel);
    ~HarmonizerControlBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    HarmonizerMinusButton minusButton;
    HarmonizerPlusButton plusButton;
    HarmonizerClearButton clearButton;
    HarmonizerExpandButton expandButton;

private:
    void clearClicked();
    void expandClicked();
    /** Repaints the track panel and tells the overview that the timeline changed. */
    void timelineChanged();

    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonizerControlBar)
};

} // namespace harlune
