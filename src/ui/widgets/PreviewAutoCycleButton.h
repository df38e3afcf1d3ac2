#pragma once

#include "ui/widgets/MenuOwners.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** One entry of the side bar's preview and auto-cycle chooser. Its owner's look-and-feel draws
    it; it only reports the mouse entering and leaving, so that the owner can show the hover. */
class PreviewAutoCycleButton : public juce::ToggleButton
{
public:
    PreviewAutoCycleButton (PreviewAutoCycleOwner& owner, int index, const juce::String& text = {});

    int getIndex() const noexcept { return index; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    PreviewAutoCycleOwner& owner;
    const int index;
};

} // namespace harlune
