#include "ui/editor/StandaloneAudio.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponent.h"

namespace harlune
{

namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr int firstStartBufferSize = 2048;
constexpr int ratePushDelayMs = 100;

/** The stored set-up, or null when the text is not one. The framework's reader gives back what it
    read of a cut-off text without an error, and a set-up naming no output device would open none;
    the framework writes the output device's name into every set-up it stores, so a text without
    it is taken as damaged. */
std::unique_ptr<juce::XmlElement> readStoredSetup (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->hasTagName ("DEVICESETUP") || ! xml->hasAttribute ("audioOutputDeviceName"))
        return nullptr;
    return xml;
}
} // namespace

StandaloneAudio::StandaloneAudio (juce::PropertiesFile& settingsFile)
    : settings (settingsFile)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (&sourcePlayer);
}

StandaloneAudio::~StandaloneAudio()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    stopTimer();
    sourcePlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&sourcePlayer);
    deviceManager.closeAudioDevice();
    deviceManager.removeChangeListener (this);
    mixer.removeAllInputs();
}

juce::String StandaloneAudio::initialiseAudioDevice()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    deviceManager.removeAllChangeListeners();
    deviceManager.removeAudioCallback (&sourcePlayer);

    juce::String error;
    if (settings.containsKey ("AudioSettings"))
    {
        // A set-up that names no device here, or text that is no set-up, opens the default.
        const auto saved = readStoredSetup (settings.getValue ("AudioSettings"));
        error = deviceManager.initialise (0, 2, saved.get(), true);
    }
    else
    {
        error = deviceManager.initialise (0, 2, nullptr, true);
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.bufferSize = firstStartBufferSize;
        setup.sampleRate = fallbackSampleRate;
        const auto setupError = deviceManager.setAudioDeviceSetup (setup, true);
        if (error.isEmpty())
            error = setupError;
        // The device may settle on another rate than the one asked for (a JACK server runs at
        // its own): the editors get the rate it actually runs at once it has.
        startTimer (ratePushDelayMs);
    }

    deviceManager.addAudioCallback (&sourcePlayer);
    deviceManager.addChangeListener (this);
    sourcePlayer.setSource (&mixer);
    return error;
}

void StandaloneAudio::addEditor (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (editors.count (&editor) != 0)
        return;
    editor.setSampleRate (getCurrentSampleRate());
    mixer.addInputSource (&editor, false);
    editors.insert (&editor);
}

void StandaloneAudio::removeEditor (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (editors.erase (&editor) != 0)
        mixer.removeInputSource (&editor);
}

double StandaloneAudio::getCurrentSampleRate() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (device->getCurrentSampleRate() > 0.0)
            return device->getCurrentSampleRate();
    return fallbackSampleRate;
}

void StandaloneAudio::pushSampleRate()
{
    const double rate = getCurrentSampleRate();
    for (auto* editor : editors)
        editor->setSampleRate (rate);
}

void StandaloneAudio::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Another device, rate or buffer size, or a device came or went: an open settings panel
    // lists what is there now.
    pushSampleRate();
    for (auto* editor : editors)
        if (auto& panel = editor->getSettingsPanel(); panel.getComponent().isVisible())
            panel.updateDeviceTypeList();
}

void StandaloneAudio::timerCallback()
{
    stopTimer();
    pushSampleRate();
}

} // namespace harlune
