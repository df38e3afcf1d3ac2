// The VST3 bundle's entry: the framework's wrapper makes one processor per instance.

#include "app/plugin/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new harlune::PluginProcessor();
}
