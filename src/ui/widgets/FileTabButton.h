#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The close cross of a file tab: the same flat grey in every state. */
class FileCloseButton : public juce::Button
{
public:
    FileCloseButton() : juce::Button ("Close") {}
protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** One tab of the standalone tab panel, with its close button at (4, 4, 16, 16). The owner sets
    the two pointers (its panel and the tab's editor), the title, tooltips and callbacks. */
class FileTabButton : public juce::ToggleButton
{
public:
    FileTabButton();

    void resized() override;

    FileCloseButton closeButton;
    juce::Component* tabPanel = nullptr;
    juce::Component* editor = nullptr;
    juce::String title;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace harlune
