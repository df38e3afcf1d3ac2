#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace harlune
{

class TrackPanel;

/** One row of the clip-order menu: a clip of the track's overlapping clips, by its name.

    Threads: message thread only. */
class ClipOrderMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ClipOrderMenuItem (TrackPanel& panel, int32_t clipId, const juce::String& clipName);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    TrackPanel& panel;
    const int32_t clipId;
    const juce::String clipName;
};

} // namespace harlune
