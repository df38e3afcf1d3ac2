#pragma once

#include "model/VoiceSettings.h"
#include "ui/widgets/HarmonyButtons.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/SliderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace harlune
{

class HarmonizerPanel;

/** One harmony voice's strip: mute and solo, five sliders with editable value boxes (volume,
    pan, pitch, formants, phase) and a menu of musical intervals for the pitch. Every finished
    change of a slider or a menu choice goes to the harmony panel, which records it as an undo
    step; mute and solo are not recorded.

    Threads: the controls live on the message thread. getVoiceSettings may also be called by the
    render set-up on a processing thread: it returns the copy that the message thread publishes
    after every change of a control, taken under a small lock of the strip's own. */
class VoicePanel : public juce::Component,
                   public juce::Slider::Listener
{
    // First, so that they outlive the controls that use them.
    SideBarSliderLookAndFeel sliderLookAndFeel;
    PopupMenuLookAndFeel menuLookAndFeel;
    HarmonizerPanel& panel;

public:
    /** Slider order of the committed values and of the control numbers of pushVoiceChange. */
    enum Control
    {
        volumeControl = 0,
        panControl = 1,
        pitchControl = 2,
        formantControl = 3,
        phaseControl = 4,
        numControls = 5
    };

    explicit VoicePanel (HarmonizerPanel& panel);
    ~VoicePanel() override;

    /** The five slider values and the solo and mute states as one consistent record. Any thread. */
    VoiceSettings getVoiceSettings() const;

    /** Restores the strip (project loading, undo and redo): the five sliders with asynchronous
        notification, solo and mute without notification, and the committed values. */
    void restore (const VoiceSettings& settings);

    /** The text colour of a value normalised to 0 .. 1: grey at the centre, towards red above
        and blue below. */
    static juce::Colour valueColour (double normalised);

    // juce::Slider::Listener
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The controls, open to the panel and the editor's restoring code.
    VoiceMuteSoloButton muteButton { "M" };
    VoiceMuteSoloButton soloButton { "S" };
    VoicePitchSelectButton pitchSelectButton;
    juce::Slider volumeSlider, panSlider, pitchSlider, formantSlider, phaseSlider;
    juce::PopupMenu pitchMenu;
    /** The values of the last recorded change, volume to phase. */
    std::array<float, numControls> committed { 50.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    /** Copies the controls' current state into the record getVoiceSettings returns. Message
        thread; the strip calls it after each change of its own, the panel after changing the
        toggles from outside. */
    void publishSettings();

private:
    friend struct VoicePanelProbe;

    juce::Slider* sliderFor (int control) noexcept;
    int controlOf (const juce::Slider* slider) const noexcept;
    void soloClicked();
    void pitchMenuChosen (int result);

    mutable juce::SpinLock settingsLock;
    VoiceSettings published;   // under settingsLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicePanel)
};

} // namespace harlune
