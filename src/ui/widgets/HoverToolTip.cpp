#include "ui/widgets/HoverToolTip.h"

namespace harlune
{

HoverToolTip::HoverToolTip (juce::Component& ownerToUse) : owner (ownerToUse)
{
    owner.addMouseListener (this, true);
}

HoverToolTip::~HoverToolTip()
{
    owner.removeMouseListener (this);
    window.reset();
}

void HoverToolTip::setEditor (TooltipEditor* newEditor)
{
    editor = newEditor;
    if (window != nullptr)
        window->editor = editor;
}

void HoverToolTip::mouseEnter (const juce::MouseEvent&)
{
    cancelPendingUpdate();
    if (window != nullptr)
        return;
    window = std::make_unique<ToolTip> (&owner);
    window->editor = editor;
}

void HoverToolTip::mouseExit (const juce::MouseEvent&)
{
    // Not at once: the framework is still handing this event to its listeners, the window among
    // them.
    triggerAsyncUpdate();
}

void HoverToolTip::handleAsyncUpdate()
{
    if (! owner.isMouseOver (true))
        window.reset();
}

} // namespace harlune
