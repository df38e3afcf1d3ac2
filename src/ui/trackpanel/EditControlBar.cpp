/*
 * Draws a rounded two-button bar and hands its clicks to the track panel, which commits or
 * discards the pending edit; the bar holds no edit state itself.
 */
#include "ui/trackpanel/EditControlBar.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

EditControlBar::EditControlBar (TrackPanel& panel)
    : trackPanel (panel)
{
    okButton.setTooltip ("Make changes permanent");
    clearButton.setTooltip ("Discard changes");
    addAndMakeVisible (okButton);
    addAndMakeVisible (clearButton);

    okButton.onClick = [this] { trackPanel.commitPendingEdit(); };
    okButton.onStateChange = [] {};
    clearButton.onClick = [this] { trackPanel.discardPendingEdit(); };
}

void EditControlBar::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (scaled (0xFF2C2C2C, m));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (scaled (0xFF242424, m));
    g.drawRoundedRectangle (bounds, 5.0f, 1.0f);
}

void EditControlBar::resized()
{
    // Two 20 pixel buttons, a 2 pixel gap and 3 pixel margins fill the width: 3 + 20 + 2 + 20 + 3
    // = 48.
    clearButton.setBounds (3, 3, 20, 20);
    okButton.setBounds (25, 3, 20, 20);
}

} // namespace harlune
