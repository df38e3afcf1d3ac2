// The editor's clip refresh and render positioning on the message thread while the session's
// audio callback plays: FIFOs filled with tagged ramps by a producer thread stand in for the
// render step.

#include "EditorTestSupport.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace harlune::test
{

namespace
{
    /** Drives the editor's session through a juce::AudioSourcePlayer, as the device would. */
    struct DeviceSide
    {
        DeviceSide (MainComponent& editor, double rate, int block) : out (2, block)
        {
            player.setSource (&editor.getSession());
            player.prepareToPlay (rate, block);
        }
        ~DeviceSide() { player.setSource (nullptr); }

        void callback (int n)
        {
            float* channels[] = { out.getWritePointer (0), out.getWritePointer (1) };
            player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, n, {});
        }

        juce::AudioSourcePlayer player;
        juce::AudioBuffer<float> out;
    };
}

class Playback : public ::testing::Test
{
protected:
    Playback()
    {
        MainComponentProbe::useClock (editor, clock);
        clock.stepOnEveryReading (1.0);
    }

    test::SteppedClock clock;
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    ProducerEditor editor { &standalone, *settings };
};

TEST_F (Playback, ThreadedProducerAudioAndMessageThreadsKeepTheAudioInOrder)
{
    editor.setSampleRate (48000.0);
    auto& player = editor.addPlayer (0, 48000.0);
    editor.addClipFor (0, 48000.0, 60.0);
    editor.setTransportState (true);

    std::atomic<bool> stop { false };
    int produced = 0;
    appendRamp (player, produced, 8192);
    std::thread producer ([&] {
        while (! stop.load())
        {
            int fill = 0;
            {
                const juce::ScopedLock sl (player.lock);
                fill = player.fifo.fill;
            }
            if (fill < 8192)
                appendRamp (player, produced, 512);
            else
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::vector<float> heard;
    heard.reserve (128 * 600);
    std::thread audio ([&] {
        DeviceSide device (editor, 48000.0, 128);
        for (int k = 0; k < 600; ++k)
        {
            device.callback (128);
            for (int i = 0; i < 128; ++i)
                heard.push_back (device.out.getSample (0, i));
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The message thread meanwhile refreshes the clips and moves the render position.
    for (int k = 0; k < 50; ++k)
    {
        editor.updateAllClips();
        editor.moveRenderPositions (0.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audio.join();
    stop = true;
    producer.join();

    // Every sound sample continues the ramp: silence may come between (busy or short blocks),
    // but nothing is skipped or repeated.
    int expected = 0;
    for (const float v : heard)
    {
        if (v == 0.0f)
            continue;
        ASSERT_EQ (v, rampValue (expected)) << "after tag " << expected - 1;
        ++expected;
    }
    EXPECT_GT (expected, 128 * 300);
}

} // namespace harlune::test
