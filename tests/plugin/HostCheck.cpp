// Loads the plug-in's VST3 bundle as a host would, runs it at 44100, 48000 and 96000 Hz with
// blocks of 1, 64, 511 and 2048 frames, checks that every output sample is finite, and restores
// its state into a second instance. Exits non-zero on the first failure.
//
//   harlune_host_check <path of the bundle's .so, or of the .vst3 folder>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{

juce::File bundleFolderOf (const juce::File& path)
{
    // .../Harlune.vst3/Contents/x86_64-linux/Harlune.so -> .../Harlune.vst3
    if (path.isDirectory())
        return path;
    return path.getParentDirectory().getParentDirectory().getParentDirectory();
}

int fail (const juce::String& message)
{
    std::cerr << "host check failed: " << message << std::endl;
    return 1;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                           const juce::PluginDescription& description,
                                                           double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        std::cerr << "could not create an instance: " << error << std::endl;
    return instance;
}

int runHostCheck (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + bundle.getFullPathName());

    const auto& description = *descriptions.getFirst();
    std::cout << "found " << description.name << " (" << description.pluginFormatName << ")" << std::endl;

    juce::Random random (1234);
    juce::MemoryBlock state;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 511, 2048 })
        {
            auto instance = createInstance (format, description, sampleRate, blockSize);
            if (instance == nullptr)
                return fail ("instance at " + juce::String (sampleRate) + " Hz");

            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            const int blocks = juce::jmax (4, static_cast<int> (sampleRate / 4) / blockSize);

            for (int block = 0; block < blocks; ++block)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

                instance->processBlock (buffer, midi);

                if (! allFinite (buffer))
                    return fail ("non-finite output at " + juce::String (sampleRate) + " Hz, block size "
                                 + juce::String (blockSize) + ", block " + juce::String (block));
            }

            instance->releaseResources();
            std::cout << "processed " << blocks << " blocks of " << blockSize << " at " << sampleRate << " Hz" << std::endl;

            if (state.isEmpty())
                instance->getStateInformation (state);
        }
    }

    if (state.isEmpty())
        return fail ("the plug-in stored an empty state");

    auto restored = createInstance (format, description, 44100.0, 512);
    if (restored == nullptr)
        return fail ("second instance");

    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    if (restoredState != state)
        return fail ("the second instance did not restore the state of the first");

    std::cout << "state of " << state.getSize() << " bytes restored into a second instance" << std::endl;
    std::cout << "host check passed" << std::endl;
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: harlune_host_check <plug-in bundle or .so>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    return runHostCheck (bundleFolderOf (juce::File (juce::String::fromUTF8 (argv[1]))));
}
