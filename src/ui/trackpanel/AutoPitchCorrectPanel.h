#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The automatic pitch correction panel that the track panel opens over its view (290 x 235).
    This form carries only what the track panel calls; its sliders, toggles and the correction
    itself come with the correction tools.

    Threads: message thread only. */
class AutoPitchCorrectPanel : public juce::Component
{
public:
    AutoPitchCorrectPanel();

    /** Sets the title from the number of selected notes. */
    void setSelectedNoteCount (int count);

    /** Undoes the previewed correction and hides the panel. */
    void cancelCorrection();

    /** Re-reads the scale for the scale toggle's label. */
    void updateScaleLabel();

    juce::String getTitleText() const { return title.getText(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Label title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoPitchCorrectPanel)
};

} // namespace harlune
