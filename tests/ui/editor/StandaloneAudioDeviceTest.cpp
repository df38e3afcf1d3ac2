// The standalone sound's start-up over a device type of the test's own, so that what it asks of
// the device and what the editors get can be seen without a sound card.

#include "EditorTestSupport.h"

#include "support/Waiting.h"
#include "ui/editor/StandaloneAudio.h"

#include <gtest/gtest.h>

#include <memory>

namespace harlune::test
{

namespace
{
/** What the fake devices were asked, and the rate they run at whatever was asked. */
struct DeviceLog
{
    juce::StringArray opened;       // device names, in order
    double requestedRate = 0.0;
    int requestedBufferSize = 0;
    // Reported as the current rate whatever was requested, so a test can tell the real rate from
    // the requested one.
    double runsAt = 48000.0;
};

// An output device that opens without hardware and notes what it was asked. It has no audio thread
// and never asks its callback for samples; the callback only learns of the start and the stop. The
// log is shared with the test, so it can still be read after the device manager has deleted the
// device.
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, std::shared_ptr<DeviceLog> l)
        : juce::AudioIODevice (name, "Fake"), log (std::move (l)) {}
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512, 2048 }; }
    int getDefaultBufferSize() override { return 512; }

    // Opening always succeeds, which JUCE expects to be told by an empty error string.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        log->opened.add (getName());
        log->requestedRate = rate;
        log->requestedBufferSize = bufferSize;
        activeOutputs = outputs;
        bufferSamples = bufferSize;
        opened = true;
        return {};
    }
    // Stops first, so that a running callback hears of the end before the device counts as closed.
    void close() override { stop(); opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        // The callback is told before the device counts as playing, and may already ask it for its
        // rate and buffer size.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        running = callback;
    }
    void stop() override
    {
        // The pointer is cleared before the call, so stopping again, as close and the destructor
        // do, does not tell the callback twice.
        if (auto* callback = std::exchange (running, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return running != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSamples; }
    // Read from the log at each call, so a test can change the rate of an open device without any
    // notice being sent.
    double getCurrentSampleRate() override { return log->runsAt; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    std::shared_ptr<DeviceLog> log;
    juce::BigInteger activeOutputs;
    int bufferSamples = 512;
    bool opened = false;
    juce::AudioIODeviceCallback* running = nullptr;
};

// Offers the given names as outputs and no inputs. The first name is the default device, and the
// devices it creates all write to the one log.
class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (juce::StringArray names, std::shared_ptr<DeviceLog> l)
        : juce::AudioIODeviceType ("Fake"), deviceNames (std::move (names)), log (std::move (l)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : deviceNames;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // The condition covers both tests before the question mark: no device, or a question about
        // inputs, gives -1.
        return device == nullptr || asInput ? -1 : deviceNames.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // The caller owns the new device. An unknown name gives null before anything is opened, so
        // it leaves no entry in the log.
        return deviceNames.contains (outputName) ? new FakeDevice (outputName, log) : nullptr;
    }

private:
    juce::StringArray deviceNames;
    std::shared_ptr<DeviceLog> log;
};

/** A standalone sound whose only device type is the fake, with one editor added after start. */
struct FakeSound
{
    explicit FakeSound (juce::StringArray deviceNames = { "Fake Out", "Fake Two" })
    {
        // A manager given a device type before its first scan makes none of its own.
        audio.getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType> (deviceNames, log));
    }

    juce::String deviceName()
    {
        auto* device = audio.getDeviceManager().getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    // The sound is declared last because it uses the settings, and so it is destroyed first, while
    // settings and log still exist.
    std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
    StandaloneAudio audio { *settings };
};
} // namespace

// Nothing is stored, which makes this a first start. The device is asked for 44100 Hz but runs at
// 48000, and the editor must get the rate it really runs at.
TEST (StandaloneAudioDevice, AFirstStartAsksFor44100And2048ThenPassesTheRealRateOnce)
{
    FakeSound sound;
    ASSERT_FALSE (sound.settings->containsKey ("AudioSettings"));
    EXPECT_EQ (sound.audio.initialiseAudioDevice(), juce::String());

    EXPECT_EQ (sound.deviceName(), "Fake Out");
    EXPECT_DOUBLE_EQ (sound.log->requestedRate, 44100.0);
    EXPECT_EQ (sound.log->requestedBufferSize, 2048);
    EXPECT_TRUE (sound.audio.getTimer().isTimerRunning());
    EXPECT_EQ (sound.audio.getTimer().getTimerInterval(), 100);

    ProducerEditor editor (&sound.audio, *sound.settings);
    sound.audio.addEditor (editor);
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), 48000.0);

    // The device settles on another rate without telling anyone: the timer's one firing, 100 ms
    // later, passes it on.
    sound.log->runsAt = 96000.0;
    // Called by hand to save the wait of 100 ms. The callback also stops the timer, so it passes
    // the rate on just once.
    sound.audio.getTimer().timerCallback();
    EXPECT_FALSE (sound.audio.getTimer().isTimerRunning());
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), 96000.0);

    // The timer has stopped, and running the waiting messages shows that none left from the
    // start-up passes on this further change.
    sound.log->runsAt = 88200.0;
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), 96000.0);
    // The editor is destroyed before the sound, so it has to leave the sound's list first.
    sound.audio.removeEditor (editor);
}

TEST (StandaloneAudioDevice, AStoredSetUpOpensItsDeviceOrElseTheDefault)
{
    // An expected rate of 0 means that the requested rate is not checked. A damaged or unsuitable
    // value still counts as stored: the default device opens, but the timer of a first start does
    // not run.
    const struct { const char* name; const char* stored; const char* expectedDevice; double expectedRate; } cases[] = {
        { "present device", "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Fake Two\" audioDeviceRate=\"48000\"/>",
          "Fake Two", 48000.0 },
        { "absent device", "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Gone\" audioDeviceRate=\"48000\"/>",
          "Fake Out", 0.0 },
        { "damaged text", "<DEVICESETUP deviceType=", "Fake Out", 0.0 },
        { "cut-off text", "<DEVICESETUP deviceType=\"Fake\" audioDevic", "Fake Out", 0.0 },
        { "empty text", "", "Fake Out", 0.0 },
        { "not a set-up", "<SOMETHINGELSE/>", "Fake Out", 0.0 },
    };
    for (const auto& c : cases)
    {
        FakeSound sound;
        sound.settings->setValue ("AudioSettings", juce::String (c.stored));
        sound.audio.initialiseAudioDevice();
        EXPECT_EQ (sound.deviceName(), juce::String (c.expectedDevice)) << c.name;
        // One entry means that the right device was opened directly, not after another had been
        // opened and dropped.
        EXPECT_EQ (sound.log->opened.size(), 1) << c.name;
        if (c.expectedRate > 0.0)
        {
            EXPECT_DOUBLE_EQ (sound.log->requestedRate, c.expectedRate) << c.name;
        }
        // Only a first start asks for its own set-up and waits for the rate.
        EXPECT_FALSE (sound.audio.getTimer().isTimerRunning()) << c.name;
    }
}

TEST (StandaloneAudioDevice, WithoutAnyDeviceEditorsRunSilentAt44100)
{
    FakeSound sound { juce::StringArray() };
    sound.audio.initialiseAudioDevice();
    EXPECT_EQ (sound.audio.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_DOUBLE_EQ (sound.audio.getCurrentSampleRate(), 44100.0);

    ProducerEditor editor (&sound.audio, *sound.settings);
    // A rate that nothing else here uses, so the 44100 below must come from adding the editor and
    // not from a value it already had.
    editor.setSampleRate (22050.0);
    sound.audio.addEditor (editor);
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), 44100.0);
    // With no device to ask, the callback has to fall back to 44100 as well.
    sound.audio.getTimer().timerCallback();   // the first start's rate push, 100 ms later
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_DOUBLE_EQ (editor.getOutputSampleRate(), 44100.0);
    sound.audio.removeEditor (editor);
}

TEST (StandaloneAudioDevice, ChangingTheRatePassesItToEveryEditorAndRemovingIsSafe)
{
    FakeSound sound;
    // A stored set-up keeps the first start's timer from running, so later rates can reach the
    // editors only through the device manager's messages.
    sound.settings->setValue ("AudioSettings", "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Fake Out\"/>");
    sound.audio.initialiseAudioDevice();
    ProducerEditor first (&sound.audio, *sound.settings), second (&sound.audio, *sound.settings);
    ProducerEditor neverAdded (&sound.audio, *sound.settings);
    sound.audio.addEditor (first);
    sound.audio.addEditor (second);
    // Added twice on purpose, and removed twice below.
    sound.audio.addEditor (second);
    neverAdded.setSampleRate (22050.0);

    // The settings panel's path: a new set-up, announced by the device manager.
    sound.log->runsAt = 44100.0;
    auto setup = sound.audio.getDeviceManager().getAudioDeviceSetup();
    setup.sampleRate = 44100.0;
    sound.audio.getDeviceManager().setAudioDeviceSetup (setup, true);
    // The device manager's change message is delivered asynchronously, so the editors have the new
    // rate only after the messages have run.
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_DOUBLE_EQ (first.getOutputSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (second.getOutputSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (neverAdded.getOutputSampleRate(), 22050.0);

    // Removing an editor that was never added, or one already removed, must do no harm to the
    // others.
    sound.audio.removeEditor (neverAdded);
    sound.audio.removeEditor (second);
    sound.audio.removeEditor (second);
    sound.log->runsAt = 48000.0;
    // Sent by hand with no new set-up: the message alone makes the sound read the rate again. The
    // first editor moves to 48000, while the removed one keeps its 44100.
    sound.audio.getDeviceManager().sendChangeMessage();
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_DOUBLE_EQ (first.getOutputSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ (second.getOutputSampleRate(), 44100.0);
    sound.audio.removeEditor (first);
}

} // namespace harlune::test
