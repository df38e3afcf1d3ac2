#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** Base of the toggle-style buttons of the control bar and track panel: a mid-grey inset panel
    while on or pressed, nothing of its own while off (its palette words are transparent). */
class DefaultToggleButton : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

    /** Draws the background; subclasses call it first with their own down argument. */
    void drawBackground (juce::Graphics& g, bool down);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace harlune
