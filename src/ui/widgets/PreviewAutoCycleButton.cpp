/*
 * Tells the owner which button the mouse is over: entering passes this button, leaving passes
 * null, in both cases after the base class has handled the event.
 */
#include "PreviewAutoCycleButton.h"

namespace harlune
{

PreviewAutoCycleButton::PreviewAutoCycleButton (PreviewAutoCycleOwner& chooser, int entryIndex, const juce::String& text)
    : juce::ToggleButton (text), owner (chooser), index (entryIndex)
{
}

void PreviewAutoCycleButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    owner.setHoveredButton (this);
}

void PreviewAutoCycleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    owner.setHoveredButton (nullptr);
}

} // namespace harlune
