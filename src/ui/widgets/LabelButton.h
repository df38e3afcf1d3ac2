#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** A dark text button. Its colour style (0, 1 or 2) picks one of three resting gradients; the
    undo history's clear button uses 1. It takes no keyboard focus. */
class LabelButton : public juce::TextButton
{
public:
    explicit LabelButton (int colourStyle = 0, const juce::String& text = {});

    int getColourStyle() const noexcept { return colourStyle; }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int colourStyle;
};

} // namespace harlune
