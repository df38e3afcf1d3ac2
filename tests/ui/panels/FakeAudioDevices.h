#pragma once

// A device type with made-up output devices for the settings panel's tests: each device lists
// the rates, buffer sizes and channels it is given and records how it was opened.

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <memory>
#include <vector>

namespace harlune::test
{

/** What one fake device offers. A reported rate or buffer size above 0 is what the device says
    it runs at, whatever it was opened with (a device whose current value is not in its lists). */
struct FakeDeviceOffer
{
    std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    std::vector<int> bufferSizes { 256, 512, 2048 };
    int outputChannels = 2;
    double reportedRate = 0.0;
    int reportedBufferSize = 0;
};

/** What happened to the devices of a type. */
struct FakeDeviceLog
{
    int created = 0, opened = 0, closed = 0;
};

class FakeAudioDevice final : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& name, const juce::String& typeName, FakeDeviceOffer deviceOffer, FakeDeviceLog& l)
        : juce::AudioIODevice (name, typeName), offer (deviceOffer), log (l)
    {
    }
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < offer.outputChannels; ++i)
            names.add ("Out " + juce::String (i + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { offer.rates.data(), (int) offer.rates.size() }; }
    juce::Array<int> getAvailableBufferSizes() override { return { offer.bufferSizes.data(), (int) offer.bufferSizes.size() }; }
    int getDefaultBufferSize() override { return offer.bufferSizes.empty() ? 512 : offer.bufferSizes.front(); }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int buffer) override
    {
        ++log.opened;
        open_ = true;
        active = outputs;
        active.setRange (offer.outputChannels, 64, false);
        currentRate = offer.reportedRate > 0.0 ? offer.reportedRate : rate;
        currentBuffer = offer.reportedBufferSize > 0 ? offer.reportedBufferSize : buffer;
        return {};
    }
    void close() override
    {
        if (! open_)
            return;
        stop();
        open_ = false;
        ++log.closed;
    }
    bool isOpen() override { return open_; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBuffer; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    FakeDeviceOffer offer;
    FakeDeviceLog& log;
    bool open_ = false;
    juce::BigInteger active;
    double currentRate = 44100.0;
    int currentBuffer = 512;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** The devices are the keys of `devices`, in key order. */
class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (const juce::String& name = "Fake Engine") : juce::AudioIODeviceType (name) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        if (! wantInputNames)
            for (const auto& [name, offer] : devices)
                names.add (name);
        return names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return asInput || device == nullptr ? -1 : getDeviceNames (false).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        auto it = devices.find (outputName);
        if (it == devices.end())
            return nullptr;
        ++log.created;
        return new FakeAudioDevice (outputName, getTypeName(), it->second, log);
    }

    /** A device was plugged in or out: the type's listeners (a device manager) hear of it. */
    void devicesChanged() { callDeviceChangeListeners(); }

    std::map<juce::String, FakeDeviceOffer> devices;
    FakeDeviceLog log;
};

} // namespace harlune::test
