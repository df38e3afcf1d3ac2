/*
 * Feeds the audio device from a mixer of the registered editors and keeps their sample rate equal
 * to the device's. A device change and a timer tick run the same pass over the editor list, while
 * an editor added later gets the rate before it joins the mixer. Neither the list nor the mixer
 * owns the editors, so each must be removed before it is destroyed.
 */
#include "editor/StandaloneAudio.h"

#include "editor/MainComponent.h"
#include "foundation/GlobalPropertiesFile.h"
#include "foundation/ThreadRoles.h"

#include <algorithm>

namespace harlune
{

StandaloneAudio::StandaloneAudio()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    sourcePlayer.setSource (&mixer);
    deviceManager.addChangeListener (this);
}

StandaloneAudio::~StandaloneAudio()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    stopTimer();
    deviceManager.removeChangeListener (this);
    // The callback goes before the device and the source, so the device thread has stopped pulling
    // from the mixer when it is taken apart.
    deviceManager.removeAudioCallback (&sourcePlayer);
    deviceManager.closeAudioDevice();
    sourcePlayer.setSource (nullptr);
    mixer.removeAllInputs();
}

juce::String StandaloneAudio::initialise (const juce::XmlElement* savedState)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    const auto error = deviceManager.initialise (0, 2, savedState, true);
    deviceManager.addAudioCallback (&sourcePlayer);
    // Change messages arrive asynchronously; this direct call gives editors already registered the
    // rate at once.
    changeListenerCallback (&deviceManager);
    return error;
}

void StandaloneAudio::addEditor (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (std::find (editors.begin(), editors.end(), &editor) != editors.end())
        return;
    editors.push_back (&editor);
    editor.setSampleRate (getDeviceSampleRate());
    mixer.addInputSource (&editor, false);
}

void StandaloneAudio::removeEditor (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    mixer.removeInputSource (&editor);
    editors.erase (std::remove (editors.begin(), editors.end(), &editor), editors.end());
}

double StandaloneAudio::getDeviceSampleRate() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (device->getCurrentSampleRate() > 0.0)
            return device->getCurrentSampleRate();
    return 44100.0;
}

juce::PropertiesFile& StandaloneAudio::getSettingsFile()
{
    return GlobalPropertiesFile::getOrCreateInstance().getProperties();
}

void StandaloneAudio::timerCallback()
{
    stopTimer();
    changeListenerCallback (&deviceManager);
}

void StandaloneAudio::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const double rate = getDeviceSampleRate();
    for (auto* editor : editors)
        editor->setSampleRate (rate);
}

} // namespace harlune
