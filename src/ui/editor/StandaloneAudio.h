#pragma once

#include "ui/editor/EditorHosts.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_data_structures/juce_data_structures.h>

#include <set>

namespace harlune
{

class MainComponent;

/** The standalone program's sound: the device manager (ALSA, and JACK when a server runs), an
    audio source player on the device and a mixer of every open editor, and the device's sample
    rate passed to every editor; a settings panel that is open when the device changes or a
    device comes or goes lists the devices anew. Without a sound card the manager opens no
    device, the mixer is simply never called, and every editor runs silent at 44100 Hz.

    Threads: message thread for everything here; the device's thread calls the player, which
    calls the mixer and through it each editor's getNextAudioBlock. The mixer and the player guard
    their inputs with their own locks, so editors come and go while audio plays. */
class StandaloneAudio final : public StandaloneProcessor, private juce::ChangeListener, private juce::Timer
{
public:
    /** settings: the file that holds the device set-up under "AudioSettings". */
    explicit StandaloneAudio (juce::PropertiesFile& settings);
    ~StandaloneAudio() override;

    /** Opens the output at start: the set-up stored under "AudioSettings" (the default output
        device when that device is gone or the text is damaged), else the default device asked for
        44100 Hz and 2048-sample buffers, whose actual rate the editors get 100 ms later. Stereo
        out, no inputs. Returns the device manager's error text (empty when a device opened or
        none exists). */
    juce::String initialiseAudioDevice();

    /** Gives the editor the current rate and makes it a mixer input; an editor already in is not
        added twice. */
    void addEditor (MainComponent& editor);
    /** Takes the editor out of the mixer (which releases it); one never added changes nothing. */
    void removeEditor (MainComponent& editor);

    /** The open device's rate, 44100 without a device. */
    double getCurrentSampleRate() const;

    juce::AudioDeviceManager& getDeviceManager() override { return deviceManager; }
    juce::PropertiesFile& getSettingsFile() override { return settings; }
    juce::Timer& getTimer() override { return *this; }
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return sourcePlayer; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void pushSampleRate();

    juce::PropertiesFile& settings;
    juce::MixerAudioSource mixer;
    std::set<MainComponent*> editors;   // ascending by address: the order the rate is pushed in
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAudio)
};

} // namespace harlune
