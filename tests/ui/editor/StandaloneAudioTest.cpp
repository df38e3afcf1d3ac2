/*
 * Runs StandaloneAudio on whatever machine the tests are on, so the first two tests allow for
 * there being no output device. In each test an editor joins with addEditor, which gives it the
 * current sample rate, and leaves with removeEditor before it is destroyed, ahead of the audio
 * object declared before it.
 */
#include "EditorTestSupport.h"

#include "support/Waiting.h"
#include "ui/editor/StandaloneAudio.h"

#include <gtest/gtest.h>

namespace harlune::test
{

TEST (StandaloneAudio, OffersAlsaAndJackAndRunsSilentWithoutADevice)
{
    auto settings = makeSettings();
    StandaloneAudio audio (*settings);
    juce::StringArray types;
    for (auto* type : audio.getDeviceManager().getAvailableDeviceTypes())
        types.add (type->getTypeName());
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ");
    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");

    audio.initialiseAudioDevice();
    ProducerEditor editor (&audio, *settings);
    audio.addEditor (editor);
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), audio.getCurrentSampleRate());
    if (audio.getDeviceManager().getCurrentAudioDevice() == nullptr)
    {
        // With no device open the rate falls back to 44100, so the editor still gets a usable one.
        EXPECT_DOUBLE_EQ (audio.getCurrentSampleRate(), 44100.0);
    }
    audio.removeEditor (editor);
}

TEST (StandaloneAudio, PlaysOnARealDeviceWhenThereIsOne)
{
    auto settings = makeSettings();
    StandaloneAudio audio (*settings);
    audio.initialiseAudioDevice();
    auto* device = audio.getDeviceManager().getCurrentAudioDevice();
    if (device == nullptr)
        GTEST_SKIP() << "no ALSA or JACK output device on this machine";

    ProducerEditor editor (&audio, *settings);
    auto& player = editor.addPlayer (0, device->getCurrentSampleRate());
    int produced = 0;
    // Queued before the editor joins, so the first device callback already finds audio to play.
    appendRamp (player, produced, 16384);
    editor.setTransportState (true);
    audio.addEditor (editor);
    EXPECT_TRUE (waitUntil ([&] { return editor.getPlaybackCounters().blocks.load() > 0; }));
    audio.removeEditor (editor);
}

TEST (StandaloneAudio, ItsTimerFiresOnceAndPassesTheDeviceRateToTheEditors)
{
    auto settings = makeSettings();
    StandaloneAudio audio (*settings);
    ProducerEditor editor (&audio, *settings);
    audio.addEditor (editor);
    // Moves the editor off the rate addEditor gave it; otherwise the check after the callback
    // would hold even if the timer did nothing.
    editor.setSampleRate (22050.0);
    ASSERT_DOUBLE_EQ (editor.getOutputSampleRate(), 22050.0);

    audio.getTimer().startTimer (100);
    audio.getTimer().timerCallback();   // 100 ms later
    EXPECT_FALSE (audio.getTimer().isTimerRunning());
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), audio.getCurrentSampleRate());
    audio.removeEditor (editor);
}

} // namespace harlune::test
