/*
 * Brings the side bar's controls in line with two stores, the settings file and the properties of
 * the project, and writes single values back to them. A change message from either store leads to
 * a reload of that whole store. A stored value is compared with its control or field first, and
 * one that already matches causes no further work. Controls are set without notification, so the
 * dependent state is updated by explicit calls here. The project reload passes writeProperties as
 * false to those calls, so that it does not write back into the store it is reading.
 */
#include "ui/panels/SideBar.h"

#include "ui/panels/SideBarText.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    /** Sets a toggle from a stored boolean without notification; true when it changed. */
    bool takeToggle (juce::PropertiesFile& settings, const char* key, juce::Button& toggle)
    {
        // getBoolValue() gives false for a missing key, so without this test a setting that was
        // never stored would switch the control off instead of leaving it as it is.
        if (! settings.containsKey (key))
            return false;
        const bool stored = settings.getBoolValue (key);
        if (stored == toggle.getToggleState())
            return false;
        toggle.setToggleState (stored, juce::dontSendNotification);
        return true;
    }

    /** Reads a stored integer into a field; true when it changed. */
    bool takeInt (juce::PropertiesFile& settings, const char* key, int& field)
    {
        // As with the toggles, a missing key keeps the field's present value, which thereby serves
        // as the default.
        if (! settings.containsKey (key))
            return false;
        const int stored = settings.getIntValue (key);
        if (stored == field)
            return false;
        field = stored;
        return true;
    }
}

void SideBar::loadSettings()
{
    if (settings.containsKey ("GuiBrightness"))
    {
        const double stored = settings.getDoubleValue ("GuiBrightness");
        if (stored != brightnessSlider.getValue())
        {
            brightnessSlider.setValue (stored, juce::dontSendNotification);
            // The value is read back from the slider because setValue() may have brought the
            // stored number into the slider's range; the brightness then matches what the slider
            // shows.
            const float brightness = brightnessForSliderValue ((float) brightnessSlider.getValue());
            if (auto* manager = BrightnessManager::getInstance(); manager != nullptr && manager->getBrightness() != brightness)
                manager->setBrightness (brightness);
        }
    }

    if (takeToggle (settings, "ShowTooltips", showTooltipsButton))
        editor.refreshCommandsAndMenus();
    takeToggle (settings, "MouseEnterKeyboardFocus", mouseEnterKeyboardFocusButton);
    if (takeToggle (settings, "ShowScaleColors", showScaleColorsButton))
        updateScaleControls (false, false);

    // The preview settings share one flag, so several changes in one load lead to a single
    // previewStateChanged(), after all of them hold their new values.
    bool chooserChanged = false;
    if (settings.containsKey ("PreviewEditingSound") && settings.getBoolValue ("PreviewEditingSound") != previewEditingSound)
    {
        previewEditingSound = settings.getBoolValue ("PreviewEditingSound");
        chooserChanged = true;
    }
    // The |= evaluates its right side in any case. With || an earlier change would skip takeInt()
    // and leave the later fields unread.
    chooserChanged |= takeInt (settings, "PreviewMode", previewMode);
    chooserChanged |= takeInt (settings, "AutoCycleMode", autoCycleMode);
    chooserChanged |= takeInt (settings, "PreviewEditingMode", previewEditingMode);
    // A text with fewer than two parts gives no pair and the present one stays. "3,0" gives 3 and
    // 1, because a 0 is read as 1.
    if (settings.containsKey ("PreviewAutoCycleAdd"))
        if (const auto pair = SideBarText::parsePreviewAutoCycleAdd (settings.getValue ("PreviewAutoCycleAdd"));
            pair && (pair->first != previewAutoCycleAdd[0] || pair->second != previewAutoCycleAdd[1]))
        {
            previewAutoCycleAdd = { pair->first, pair->second };
            chooserChanged = true;
        }
    if (chooserChanged)
        previewStateChanged();

    if (takeToggle (settings, "SibilantsEditingMode", sibilantsEditingButton))
    {
        // The toggle was set silently, so the panel's own copy of the flag has to follow here
        // before the repaint uses it.
        trackPanel.sibilantsEditingMode = sibilantsEditingButton.getToggleState();
        trackPanel.repaint();
        if (editor.isConstructed())
            editor.rebuildShortcutEntries();
    }
    if (takeToggle (settings, "ShowFormants", showFormantsButton))
        applyShowFormants();
    if (takeToggle (settings, "ScrollCursor", followCursorButton))
        trackPanel.followPlayhead = followCursorButton.getToggleState();
    // While the button is disabled its state stays as it is, whatever the file holds.
    if (followHostSelectionButton.isEnabled())   // itself and every parent
        takeToggle (settings, "FollowHostSelection", followHostSelectionButton);
    takeToggle (settings, "FollowHostZoom", followHostZoomButton);
    if (takeToggle (settings, "ShowTrackName", showTrackNameButton))
    {
        trackPanel.repaint();
        editor.refreshCommandsAndMenus();
    }
    // The false tells applySnapCycle() that nobody clicked: it neither writes the setting again
    // nor moves the present cycle.
    if (takeToggle (settings, "SnapCycle", snapCycleButton))
        applySnapCycle (false);
    if (takeToggle (settings, "ShowPitchLines", showPitchLinesButton))
    {
        trackPanel.repaint();
        editor.refreshCommandsAndMenus();
    }
    if (takeToggle (settings, "SnapToSemitones", snapToSemitonesButton))
    {
        trackPanel.snapToSemitones = snapToSemitonesButton.getToggleState();
        if (editor.isConstructed())
            editor.rebuildShortcutEntries();
    }
}

// markChanged is handed on to the tempo and scale updates. The reference frequency needs no such
// flag, since applyReferenceFrequency() marks the document itself when the frequency differs.
void SideBar::loadProjectProperties (bool markChanged)
{
    auto* properties = findProjectProperties();
    if (properties == nullptr)
        return;

    // The host tempo choice is loaded before the fields because it decides whether
    // updateTempoControls() reads their text or the host's values.
    if (properties->containsKey (ProjectProperties::useHostTempoKey))
    {
        const bool stored = properties->getBoolValue (ProjectProperties::useHostTempoKey);
        if (stored != useHostTempoButton.getToggleState())
        {
            useHostTempoButton.setToggleState (stored, juce::dontSendNotification);
            updateTempoEnablement (markChanged, false);
        }
    }
    // The stored text goes into the field first, and updateTempoControls() then parses it and puts
    // it in normal form. With the host tempo off, a stored "3/5" is shown as "3/4".
    for (auto [key, field] : { std::pair { ProjectProperties::bpmKey, &bpmField },
                               std::pair { ProjectProperties::beatKey, &beatField } })
        if (properties->containsKey (key))
        {
            const auto stored = properties->getValue (key);
            if (stored != field->getText())
            {
                field->setText (stored, juce::dontSendNotification);
                updateTempoControls (markChanged, false);
            }
        }
    if (properties->containsKey (ProjectProperties::refFreqKey))
    {
        const auto stored = properties->getValue (ProjectProperties::refFreqKey);
        if (stored != refFreqField.getText())
        {
            refFreqField.setText (stored, juce::dontSendNotification);
            applyReferenceFrequency (false);
        }
    }
    // The update runs once per changed box. If both differ, the first call works with the new note
    // and the old scale, and the second call brings the final pair.
    for (auto [key, box] : { std::pair { ProjectProperties::scaleNoteKey, &scaleNoteComboBox },
                             std::pair { ProjectProperties::scaleKey, &scaleComboBox } })
        if (properties->containsKey (key))
        {
            const int stored = properties->getIntValue (key);
            if (stored != box->getSelectedId())
            {
                box->setSelectedId (stored, juce::dontSendNotification);
                updateScaleControls (markChanged, false);
            }
        }
}

void SideBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &settings)
        loadSettings();
    else if (source != nullptr && source == findProjectProperties())
        loadProjectProperties (true);
}

ProjectProperties* SideBar::findProjectProperties()
{
    // The lookup is made anew at each call and gives null before the bar is attached, so callers
    // have to test the result.
    return attachedToProject ? ProjectProperties::find (this) : nullptr;
}

void SideBar::writeProperty (const char* key, const juce::var& value)
{
    // Project properties are written by the plug-in editor alone. Elsewhere, or with no project
    // found, the value is dropped without a message.
    if (! isPluginEditor())
        return;
    if (auto* properties = findProjectProperties())
        properties->setValue (key, value);
}

void SideBar::writeSetting (const char* key, const juce::var& value)
{
    settings.setValue (key, value);
}

} // namespace harlune
