#pragma once

#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/SliderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

class TrackPanel;

/** The automatic pitch correction panel (290 x 235) that the track panel shows over its view in
    pitch and amplitude mode. Three sliders (which notes, how strongly, the shortest note) and two
    exclusive snapping targets; every change previews the correction on the notes, OK or Return
    makes it permanent as one undo step, Cancel or Escape takes the preview back. The toggles keep
    their states between openings; the sliders are reset at each opening.

    Threads: message thread only. */
class AutoPitchCorrectPanel : public juce::Component
{
public:
    explicit AutoPitchCorrectPanel (TrackPanel& trackPanel);
    ~AutoPitchCorrectPanel() override;

    /** Called when the panel opens: the title names the number of selected notes, the sliders go
        back to Notes 100 %, Amount 0 %, Min Note Length 0, then updateScaleLabel. */
    void setSelectedNoteCount (int count);

    /** Follows the side bar's scale in the scale toggle's text; without a scale the toggle is
        disabled and off. Previews again while the panel is visible. */
    void updateScaleLabel();

    /** Runs the correction as a preview with the panel's settings. */
    void updatePreview();

    /** Makes the previewed correction permanent and hides the panel. */
    void confirmCorrection();

    /** Takes the preview back, clears every source's corrected range and hides the panel. */
    void discardCorrection();

    /** The side bar: the MIDI toggle is usable exactly while a MIDI reference is shown; a toggle
        made unusable is also switched off (without notification). */
    void setMidiReferenceAvailable (bool available);

    juce::String getTitleText() const { return title.getText(); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    friend struct AutoPitchCorrectPanelProbe;

    /** The values the sliders stand for. */
    float threshold() const { return (float) (0.5 - notesSlider.getValue() / 200.0); }
    float minimumNoteLength() const { return (float) minimumLengthSlider.getValue(); }
    float amount() const { return (float) (amountSlider.getValue() / 100.0); }

    SideBarSliderLookAndFeel sliderLookAndFeel;
    SideBarButtonLookAndFeel buttonLookAndFeel;
    juce::Label title;
    juce::Label notesLabel;
    juce::Slider notesSlider;
    juce::Label amountLabel;
    juce::Slider amountSlider;
    juce::Label minimumLengthLabel;
    juce::Slider minimumLengthSlider;
    juce::ToggleButton scaleToggle { "Snap To Scale" };
    juce::ToggleButton midiToggle { "Snap To Midi Reference" };
    LabelButton cancelButton;
    LabelButton okButton;
    TrackPanel& trackPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoPitchCorrectPanel)
};

} // namespace harlune
