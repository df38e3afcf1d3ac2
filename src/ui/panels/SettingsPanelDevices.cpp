// The settings panel's lists and its apply step, over the standalone processor's device manager.

#include "ui/panels/SettingsPanel.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

namespace
{
    /** Fills a box with numbers (ids from 1), selects the current one and falls back to the
        preferred text, then to the first item, when the current one is not listed. */
    template <typename Number>
    void fillNumberBox (juce::ComboBox& box, std::vector<Number>& values, const juce::Array<Number>& available,
                        Number current, const char* preferred)
    {
        values.clear();
        box.clear (juce::sendNotificationAsync);
        box.setSelectedId (0, juce::dontSendNotification);
        for (auto value : available)
        {
            values.push_back (value);
            box.addItem (juce::String (juce::roundToInt ((double) value)), (int) values.size());
            if (value == current)
                box.setSelectedId ((int) values.size(), juce::dontSendNotification);
        }
        if (box.getSelectedId() == 0 && ! values.empty())
        {
            box.setText (preferred, juce::dontSendNotification);
            if (box.getSelectedId() == 0)
                box.setSelectedId (1, juce::dontSendNotification);
        }
    }
}

juce::AudioIODeviceType* SettingsPanel::getSelectedDeviceType() const
{
    if (standaloneProcessor == nullptr)
        return nullptr;
    const auto name = rows[deviceTypeRow].box.getText();
    for (auto* type : standaloneProcessor->getDeviceManager().getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

void SettingsPanel::updateDeviceTypeList()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (standaloneProcessor == nullptr)
        return;
    auto& devices = standaloneProcessor->getDeviceManager();
    auto& box = getBox (deviceTypeRow);

    // 1.-2. The manager scans its types the first time they are asked for.
    const auto& types = devices.getAvailableDeviceTypes();
    box.clear (juce::sendNotificationAsync);
    int currentId = 0;
    for (int i = 0; i < types.size(); ++i)
    {
        box.addItem (types[i]->getTypeName(), i + 1);
        if (types[i]->getTypeName() == devices.getCurrentAudioDeviceType())
            currentId = i + 1;
    }

    // 3. Synchronous, so that the lists below are filled before this returns.
    if (currentId != 0)
        box.setSelectedId (currentId, juce::sendNotificationSync);
    else if (box.getSelectedId() == 0 && ! types.isEmpty())
        box.setSelectedId (1, juce::sendNotificationSync);
}

void SettingsPanel::deviceTypeChanged()
{
    const auto setup = standaloneProcessor->getDeviceManager().getAudioDeviceSetup();
    auto* type = getSelectedDeviceType();
    auto& box = getBox (deviceRow);
    box.clear (juce::sendNotificationAsync);
    if (type == nullptr)
        return;

    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);
    const int match = names.indexOf (setup.outputDeviceName);
    if (match >= 0)
        box.setSelectedId (match + 1, juce::sendNotificationSync);
    else if (! names.isEmpty())
        box.setSelectedId (1, juce::sendNotificationSync);
}

void SettingsPanel::deviceChanged()
{
    auto& devices = standaloneProcessor->getDeviceManager();
    const auto setup = devices.getAudioDeviceSetup();
    auto* type = getSelectedDeviceType();
    if (type == nullptr)
        return;
    const auto name = getBox (deviceRow).getText();

    // ALSA opens a hardware device only once: the one that is playing answers for itself.
    auto* running = devices.getCurrentAudioDevice();
    if (running != nullptr && running->getName() == name && devices.getCurrentAudioDeviceType() == type->getTypeName())
    {
        fillDeviceLists (*running, setup);
        return;
    }

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (name, {}));
    if (device == nullptr)
        return;
    device->open (setup.inputChannels, setup.outputChannels, setup.sampleRate, setup.bufferSize);
    fillDeviceLists (*device, setup);
    device->close();
}

void SettingsPanel::fillDeviceLists (juce::AudioIODevice& device, const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    fillNumberBox (getBox (rateRow), rates, device.getAvailableSampleRates(), device.getCurrentSampleRate(), "44100");
    fillNumberBox (getBox (bufferRow), bufferSizes, device.getAvailableBufferSizes(),
                   device.getCurrentBufferSizeSamples(), "2048");

    // Pairs (j, j + 1) from 1; the pair whose first channel, counted from 1, equals the highest
    // channel bit in use, counted from 0, is the current one.
    auto& box = getBox (channelRow);
    box.clear (juce::sendNotificationAsync);
    const int n = device.getOutputChannelNames().size();
    const int highestBit = setup.outputChannels.getHighestBit();
    for (int j = 1, id = 1; j <= n; j += 2, ++id)
    {
        box.addItem (juce::String::formatted ("%i + %i", j, j + 1), id);
        if (j == highestBit)
            box.setSelectedId (id, juce::sendNotificationAsync);
    }
}

void SettingsPanel::applyAndClose()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (standaloneProcessor != nullptr)
    {
        auto& devices = standaloneProcessor->getDeviceManager();

        // 1.-3.
        devices.setCurrentAudioDeviceType (getBox (deviceTypeRow).getText(), true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = getBox (deviceRow).getText();
        const int bufferIndex = getBox (bufferRow).getSelectedItemIndex();
        if (bufferIndex >= 0 && bufferIndex < (int) bufferSizes.size())
            setup.bufferSize = bufferSizes[(size_t) bufferIndex];
        const int rateIndex = getBox (rateRow).getSelectedItemIndex();
        if (rateIndex >= 0 && rateIndex < (int) rates.size())
            setup.sampleRate = rates[(size_t) rateIndex];

        // 4. Exactly the chosen pair; with no pair chosen the channels in use stay, so that the
        // set-up never ends without an output channel.
        const int pair = getBox (channelRow).getSelectedItemIndex();
        if (pair >= 0)
        {
            setup.useDefaultOutputChannels = false;
            setup.outputChannels.clear();
            setup.outputChannels.setBit (2 * pair);
            setup.outputChannels.setBit (2 * pair + 1);
        }

        // 5.-7.
        devices.setAudioDeviceSetup (setup, true);
        auto& file = standaloneProcessor->getSettingsFile();
        if (auto state = devices.createStateXml())
            file.setValue ("AudioSettings", state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            file.setValue ("AudioSettings", juce::var());
        standaloneProcessor->getTimer().startTimer (100);
    }
    close();
}

} // namespace harlune
