/*
 * Builds, lays out and paints the settings panel and controls how it opens and closes. Becoming
 * visible is the entry point: visibilityChanged starts listening to the editor and refills the
 * lists, and the box handlers set in the constructor carry each change on to the boxes below. The
 * buttons and the keys end in the same two methods, applyAndClose and close. A null
 * standaloneProcessor means a plug-in, where the rows are neither shown nor filled.
 */
#include "ui/panels/SettingsPanel.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/MainComponent.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    const juce::Colour textColour (0xFFF0F0F0);

    constexpr int standaloneHeight = 344, pluginHeight = 172, panelWidth = 340;
    // The order must match the Row enum, which indexes rows while this array is read with the same
    // index.
    constexpr std::array<const char*, SettingsPanel::numRows> rowTexts { "Audio Engine", "Output Device", "Samplerate",
                                                                         "Buffer Size", "Output Channels" };
}

SettingsPanel::SettingsPanel (MainComponent& e, StandaloneProcessor* processor, juce::PropertiesFile& settingsFile)
    : editor (e), standaloneProcessor (processor), settings (settingsFile)
{
    // 1. The shadow follows the panel.
    shadower.setOwner (this);

    // 2.-3.
    setSize (panelWidth, standaloneProcessor != nullptr ? standaloneHeight : pluginHeight);
    const auto font = juce::Font ("Helvetica", 11.0f, juce::Font::plain).withExtraKerningFactor (0.04f);

    // 4. The audio section exists only in the standalone program.
    if (standaloneProcessor != nullptr)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            auto& row = rows[i];
            row.label.setFont (font);
            row.label.setColour (juce::Label::textColourId, textColour);
            row.label.setText (rowTexts[i], juce::dontSendNotification);
            row.box.setLookAndFeel (&comboLookAndFeel);
        }
        getBox (deviceRow).setTextWhenNothingSelected (noDeviceText);
        getBox (deviceRow).setTextWhenNoChoicesAvailable (noDeviceText);
        // Both handlers must be in place before the panel is first shown, because
        // updateDeviceTypeList fills the lower boxes only through them.
        getBox (deviceTypeRow).onChange = [this] { deviceTypeChanged(); };
        getBox (deviceRow).onChange = [this] { deviceChanged(); };
        for (auto& row : rows)
        {
            addAndMakeVisible (row.label);
            addAndMakeVisible (row.box);
        }
    }

    // 5.-6.
    cancelButton.onClick = [this] { close(); };
    okButton.onClick = [this] { applyAndClose(); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    setWantsKeyboardFocus (true);
}

SettingsPanel::~SettingsPanel()
{
    // The editor keeps a plain pointer to its listeners, so a panel destroyed while still open has
    // to leave here.
    editor.removeComponentListener (this);
    for (auto& row : rows)
        row.box.setLookAndFeel (nullptr);
}

void SettingsPanel::visibilityChanged()
{
    if (! isVisible())
        return;
    // The editor's show step makes the panel its listener too; adding twice keeps one entry.
    editor.addComponentListener (this);
    if (standaloneProcessor != nullptr)
        updateDeviceTypeList();
}

void SettingsPanel::close()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    exitModalState (0);
    editor.removeComponentListener (this);
    editor.setCommandsDisabled (false);
    editor.removeChildComponent (this);
    // Calls visibilityChanged, which returns at once for a hidden panel. Without this step the
    // next showing would be no change of visibility and the lists would not be refilled.
    setVisible (false);
}

void SettingsPanel::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        centreInParent();
}

void SettingsPanel::centreInParent()
{
    // Only the position changes: in a parent of 1000 x 700 the 340 x 344 panel lands at x 330, y
    // 178.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds().withSizeKeepingCentre (getWidth(), getHeight()));
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        applyAndClose();
        return true;
    }
    // Other keys are passed on to the parent; the two above return true and stop here.
    return false;
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (scaled (0xFF323232u, m));
    g.setColour (scaled (0xFF2D2D2Du, m));
    g.fillRect (0, 0, w, 24);
    g.setColour (scaled (textColour, m));
    g.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain).withExtraKerningFactor (0.04f));
    g.drawText ("Settings", 0, 0, w, 24, juce::Justification::centred, true);
    g.setColour (scaled (0xFF242424u, m));
    g.drawRect (0, 0, w, h, 1);
    if (standaloneProcessor != nullptr)
    {
        // The frame spans y 32 to 186 and so encloses the last row, which resized puts at 40 + 30
        // * 4 = 160 with a height of 18.
        const juce::Rectangle<float> section (11.0f, 32.0f, (float) w - 22.0f, 154.0f);
        g.setColour (scaled (0xFF2E2E2Eu, m));
        g.fillRoundedRectangle (section, 4.0f);
        g.setColour (scaled (0xFF2A2A2Au, m));
        g.drawRoundedRectangle (section, 4.0f, 0.8f);
    }
}

void SettingsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (standaloneProcessor != nullptr)
    {
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const int y = 40 + 30 * (int) i;
            rows[i].label.setBounds (14, y, w - 40, 18);
            rows[i].box.setBounds (w - 200, y, 182, 18);
        }
    }
    // Placed from the bottom right corner, so the same numbers fit both panel heights; the gap
    // between the buttons is 10 pixels.
    cancelButton.setBounds (w - 142, h - 32, 60, 20);
    okButton.setBounds (w - 72, h - 32, 60, 20);
}

} // namespace harlune
