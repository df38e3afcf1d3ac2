#pragma once

#include "ui/editor/EditorHosts.h"
#include "ui/editor/EditorPanels.h"
#include "ui/widgets/LabelButton.h"
#include "ui/widgets/MenuLookAndFeels.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace harlune
{

class MainComponent;

/** The modal "Settings" overlay of an editor. In the standalone program it holds the audio
    output set-up over the standalone processor's device manager: device type, output device,
    sample rate, buffer size and output channel pair; "OK" or Return applies the choice and stores
    it under "AudioSettings", "Cancel" or Escape closes without change. In the plug-ins it shows
    only its title and the two buttons.

    The lists are refilled from the device manager each time the panel becomes visible and below
    every box whose choice changes, by asking the chosen device for its rates, buffer sizes and
    channels. A device is opened briefly for that, except the one that is playing: ALSA does not
    open a hardware device twice, so the running device answers for itself.

    Split by concern: SettingsPanel.cpp (construction, showing and closing, keys, painting,
    layout), SettingsPanelDevices.cpp (the list filling and the apply step).

    The editor shows it (commands disabled, centred, added, modal); the panel follows the editor's
    size while it is visible and listens to it from then until it closes.

    Threads: message thread only. */
class SettingsPanel : public juce::Component,
                      public juce::ComponentListener,
                      public SettingsPanelView
{
public:
    SettingsPanel (MainComponent& editor, StandaloneProcessor* standaloneProcessor, juce::PropertiesFile& settings);
    ~SettingsPanel() override;

    /** Refills the device-type box and, through its change handler, every box below it. */
    void updateDeviceTypeList() override;
    /** OK and Return: applies the boxes to the device manager, stores "AudioSettings", starts the
        standalone processor's timer with 100 ms, then closes. */
    void applyAndClose();
    /** Cancel, Escape and the end of applyAndClose: leaves the modal state and the editor. */
    void close();
    /** The device manager's type named by the device-type box; null when none has that name. */
    juce::AudioIODeviceType* getSelectedDeviceType() const;

    // EditorPanel
    juce::Component& getComponent() override { return *this; }

    // juce::Component
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // juce::ComponentListener (of the editor)
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    enum Row { deviceTypeRow = 0, deviceRow, rateRow, bufferRow, channelRow, numRows };

    juce::ComboBox& getBox (Row row) noexcept { return rows[(size_t) row].box; }
    juce::Label& getLabel (Row row) noexcept { return rows[(size_t) row].label; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    const std::vector<double>& getRates() const noexcept { return rates; }
    const std::vector<int>& getBufferSizes() const noexcept { return bufferSizes; }

    /** The device box's text while no output device can be chosen. */
    static constexpr const char* noDeviceText = "No output device open";

private:
    struct LabelledBox
    {
        juce::Label label;
        juce::ComboBox box;
    };

    void deviceTypeChanged();
    void deviceChanged();
    /** Fills the rate, buffer and channel boxes from a device that is open. */
    void fillDeviceLists (juce::AudioIODevice& device, const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void centreInParent();

    MainComponent& editor;
    StandaloneProcessor* const standaloneProcessor;
    juce::PropertiesFile& settings;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (0x99000000), 10, {}) };
    ComboBoxLookAndFeel comboLookAndFeel;
    std::array<LabelledBox, numRows> rows;
    LabelButton cancelButton { 0, "Cancel" };
    LabelButton okButton { 0, "OK" };
    std::vector<double> rates;
    std::vector<int> bufferSizes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

} // namespace harlune
