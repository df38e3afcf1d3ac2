/*
 * Reacts to the side bar's controls and menus by passing the new state on to the settings, the
 * track panel, the brightness manager or the editor. Menu choices and the MIDI file's tempo are
 * written into the text fields with a synchronous notification, so they take the same route as
 * typed text. Host tempo values are merely stored here.
 */
#include "ui/panels/SideBar.h"

#include "model/EditRecord.h"
#include "ui/panels/SideBarText.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

void SideBar::brightnessChanged()
{
    const double value = brightnessSlider.getValue();
    writeSetting ("GuiBrightness", value);
    const float brightness = brightnessForSliderValue ((float) value);
    // The manager may not exist, and an unchanged brightness is not set again.
    if (auto* manager = BrightnessManager::getInstance(); manager != nullptr && manager->getBrightness() != brightness)
        manager->setBrightness (brightness);
}

void SideBar::applyShowFormants()
{
    trackPanel.showFormants = showFormantsButton.getToggleState();
    trackPanel.repaint();
    editor.refreshCommandsAndMenus();
}

void SideBar::followCursorClicked()
{
    writeToggle ("ScrollCursor", followCursorButton);
    const bool on = followCursorButton.getToggleState();
    trackPanel.followPlayhead = on;
    if (! on)
        return;

    // Bring the play position into view, at a sixteenth of the visible width from the left.
    const float x = (float) trackPanel.getX();
    // The panel's x is negative once scrolled, so -x / z is the time at the left edge. With x
    // -500, z 100 and w 800 the view spans 5 to 13 seconds; a cursor at 20 moves the panel to 50 -
    // 2000 = -1950, placing the cursor 50 pixels in. A zero z would divide by zero.
    const float z = trackPanel.pixelsPerSecond;
    const float w = (float) trackPanel.viewport.getViewWidth();
    const auto cursor = (float) editor.getPlayTime();
    if (z > 0.0f && (cursor < -x / z || cursor > (w - x) / z))
        trackPanel.setTopLeftPosition ((int) (w * 0.0625f) - (int) (z * cursor), trackPanel.getY());
    trackPanel.verticalAutoZoomIfEnabled (VerticalAutoZoomOption::followCursor);
}

void SideBar::beatMenuItemChosen (int menuId)
{
    // Menu ids start at 1 while itemTexts starts at 0; id 0 is a menu dismissed without a choice.
    if (menuId >= 1 && menuId <= (int) beatMenuButton.itemTexts.size())
        beatField.setText (beatMenuButton.itemTexts[(size_t) menuId - 1], juce::sendNotificationSync);
}

void SideBar::refFreqMenuItemChosen (int menuId)
{
    // The id is itself the frequency: item 442 puts "442" in the field.
    if (menuId > 0)
        refFreqField.setText (juce::String (menuId), juce::sendNotificationSync);
}

void SideBar::midiTransposeChanged()
{
    updateMidiReferenceUse();
    trackPanel.repaint();
    editor.markDocumentChanged();
}

void SideBar::applyMidiTempo()
{
    setBpmText (midiReference.tempo);
    beatField.setText (SideBarText::formatTimeSignature (midiReference.numerator, midiReference.denominator),
                       juce::sendNotificationSync);
    editor.markDocumentChanged();
}

void SideBar::setHostTempo (double bpm, int numerator, int denominator)
{
    hostBpm = bpm;
    hostNumerator = numerator;
    hostDenominator = denominator;
}

} // namespace harlune
