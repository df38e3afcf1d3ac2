#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The standalone program's output volume (0 to 1.2) with the output level drawn over it as a
    meter: a wedge filled light grey up to the value, and lit segments along its slope from green
    through yellow to red. The control bar sets it up; the editor registry writes the meter fields
    and repaints it.

    Threads: message thread only (the audio callback reads the gain through the editor). */
class VolumeSlider : public juce::Slider
{
public:
    VolumeSlider() = default;

    void paint (juce::Graphics&) override;

    float meterLevel = 0.0f;        // the level, clamped to 0 to 1
    float lastRawLevel = 0.0f;
    int meterSegments = 28;
    int litSegments = 0;
    int shownLitSegments = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeSlider)
};

} // namespace harlune
