/*
 * Passes audio through in place for matching mono or stereo layouts and stores a state made of a
 * single version integer. The plug-in wrapper gets the processor from createPluginFilter() and
 * asks it for an editor when one is to be shown.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"

namespace harlune
{

PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

PluginProcessor::~PluginProcessor() = default;

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::releaseResources() {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Mono to stereo is refused, and so is a disabled input, whose empty channel set differs from
    // the output's.
    return layouts.getMainInputChannelSet() == output;
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Output channels without an input are silent; the rest pass through unchanged.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The false makes the stream replace the block's old contents instead of appending to them.
    juce::MemoryOutputStream stream (destination, false);
    stream.writeInt (stateVersion);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Four bytes is the size of the integer that getStateInformation writes.
    if (data == nullptr || sizeInBytes < 4)
        return;

    // The false lets the stream read the host's memory without copying it.
    juce::MemoryInputStream stream (data, static_cast<size_t> (sizeInBytes), false);
    const auto version = stream.readInt();
    juce::ignoreUnused (version);
}

} // namespace harlune

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new harlune::PluginProcessor();
}
