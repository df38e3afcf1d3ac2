#include "ui/trackpanel/EditControlBar.h"

namespace harlune
{

EditControlBar::EditControlBar()
{
    okButton.onClick = [this] { if (onCommit) onCommit(); };
    clearButton.onClick = [this] { if (onDiscard) onDiscard(); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (clearButton);
}

void EditControlBar::resized()
{
    auto area = getLocalBounds();
    okButton.setBounds (area.removeFromLeft (getWidth() / 2));
    clearButton.setBounds (area);
}

} // namespace harlune
