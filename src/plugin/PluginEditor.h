#pragma once

#include "PluginProcessor.h"

#include "platform/FontMapping.h"

namespace harlune
{

/** The plug-in's editor window. Message thread only. */
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;

private:
    ScopedDefaultLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace harlune
