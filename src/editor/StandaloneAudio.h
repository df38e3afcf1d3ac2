#pragma once

#include "editor/EditorHosts.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

namespace harlune
{

class MainComponent;

/** The standalone program's sound: the device manager (ALSA, and JACK when a server runs), an
    audio source player on the device and a mixer of every open editor. Without a sound card the
    manager opens no device, the mixer is simply never called, and every editor runs silent at
    44100 Hz.

    Threads: message thread for everything here; the device's thread calls the player, which
    calls the mixer and through it each editor's getNextAudioBlock. */
class StandaloneAudio final : public StandaloneProcessor, private juce::ChangeListener, private juce::Timer
{
public:
    StandaloneAudio();
    ~StandaloneAudio() override;

    /** Opens the output as last saved ("AudioSettings"), else the default device; stereo out, no
        inputs. Returns the device manager's error text (empty when a device opened or none exists). */
    juce::String initialise (const juce::XmlElement* savedState);

    void addEditor (MainComponent& editor);
    void removeEditor (MainComponent& editor);

    /** The current device's rate, 44100 without a device. */
    double getDeviceSampleRate() const;

    juce::AudioDeviceManager& getDeviceManager() override { return deviceManager; }
    /** The process-wide settings file (created in the user's folder when there is none yet). */
    juce::PropertiesFile& getSettingsFile() override;
    juce::Timer& getTimer() override { return *this; }
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return sourcePlayer; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;
    juce::MixerAudioSource mixer;
    std::vector<MainComponent*> editors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAudio)
};

} // namespace harlune
