#pragma once

#include "ui/widgets/TrackPanelButtons.h"

#include <functional>

namespace harlune
{

/** The two buttons that confirm or discard a pending edit, shown over the track panel.

    Threads: message thread only. */
class EditControlBar : public juce::Component
{
public:
    EditControlBar();

    std::function<void()> onCommit;
    std::function<void()> onDiscard;

    void resized() override;

private:
    EditOkButton okButton;
    EditClearButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditControlBar)
};

} // namespace harlune
