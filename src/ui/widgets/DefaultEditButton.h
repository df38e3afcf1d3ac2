#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Base of the edit control bar's buttons: a raised grey button, flat while hovered or pressed. */
class DefaultEditButton : public juce::Button
{
public:
    explicit DefaultEditButton (const juce::String& name = {}) : juce::Button (name) {}

    void drawBackground (juce::Graphics& g, bool highlighted, bool down);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace harlune
