#pragma once

#include "ui/widgets/TrackPanelButtons.h"

namespace harlune
{

class TrackPanel;

/** The small floating bar that the track panel shows while an edit of the current mode waits for
    confirmation: clear on the left (the panel's Escape), OK on the right (its Return). The panel
    owns, shows, hides and places it (48 x 26 in pitch-drawing mode).

    Threads: message thread only. */
class EditControlBar : public juce::Component
{
public:
    explicit EditControlBar (TrackPanel& trackPanel);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct EditControlBarProbe;

    EditOkButton okButton;
    EditClearButton clearButton;
    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditControlBar)
};

} // namespace harlune
