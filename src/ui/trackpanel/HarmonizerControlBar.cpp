/*
 * Puts four buttons over the track panel for editing the harmony timeline of the panel's voice
 * row. Two of them form a toggle pair whose states hold the drag mode; the other two change the
 * arrangement at once and then pass through timelineChanged, so that the views catch up.
 */
#include "ui/trackpanel/HarmonizerControlBar.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

HarmonizerControlBar::HarmonizerControlBar (TrackPanel& panel) : trackPanel (panel)
{
    minusButton.setTooltip ("Subtract from Harmony Timeline with mouse dragging");
    plusButton.setTooltip ("Add to Harmony Timeline with mouse dragging");
    clearButton.setTooltip ("Clear Harmony Timeline");
    expandButton.setTooltip ("Expand Harmony Timeline on the Arrangement");

    for (auto* b : std::initializer_list<juce::Button*> { &minusButton, &plusButton, &clearButton, &expandButton })
    {
        // The buttons do not take keyboard focus themselves, so a click does not route later key
        // presses to them.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    for (auto* b : std::initializer_list<juce::Button*> { &minusButton, &plusButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (radioGroup);
    }
    // The shared radio group switches the other button off when one goes on, so the two modes
    // exclude each other.
    plusButton.setToggleState (true, juce::sendNotification);

    clearButton.onClick = [this] { clearClicked(); };
    expandButton.onClick = [this] { expandClicked(); };
    // Growing from the initial zero size triggers resized, which places the buttons.
    setSize (86, 24);
}

HarmonizerControlBar::~HarmonizerControlBar() = default;

void HarmonizerControlBar::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (scaled (0xE6282828, m));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (scaled (0xFF232323, m));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

void HarmonizerControlBar::resized()
{
    clearButton.setBounds (3, 3, 18, 18);
    minusButton.setBounds (24, 3, 18, 18);
    plusButton.setBounds (45, 3, 18, 18);
    expandButton.setBounds (66, 3, 18, 18);
}

void HarmonizerControlBar::clearClicked()
{
    trackPanel.arrangement.emptyHarmonyVoiceTimeline (trackPanel.harmonyVoiceRow);
    timelineChanged();
}

void HarmonizerControlBar::expandClicked()
{
    trackPanel.arrangement.clearHarmonyVoiceTimeline (trackPanel.harmonyVoiceRow, true);
    timelineChanged();
}

void HarmonizerControlBar::timelineChanged()
{
    trackPanel.repaint();
    // Marks the overview as stale before the listeners are told, so a redraw they cause finds the
    // flag set.
    trackPanel.overviewDirty = true;
    trackPanel.notesChangedBroadcaster.sendChangeMessage();
}

} // namespace harlune
