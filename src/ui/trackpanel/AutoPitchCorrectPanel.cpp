/*
 * Lets the user tune an automatic pitch correction while a preview follows the controls. Slider
 * changes and toggle clicks all lead to updatePreview(), which hands the current settings to the
 * track panel; OK sends the same settings with the fifth argument true instead of false. Cancel
 * sends values that reset the curves and then clears the active ranges of the sources. Both ways
 * out detach and hide the panel without destroying it, so it can be shown again, with
 * setSelectedNoteCount() putting the sliders back to their start values.
 */
#include "ui/trackpanel/AutoPitchCorrectPanel.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "model/Scales.h"

namespace harlune
{

namespace
{
    const juce::String baseTitle = "Automatic Pitch Correction";
    const juce::String scaleToggleText = "Snap To Scale";

    void setUpSlider (juce::Slider& slider, juce::LookAndFeel& lookAndFeel, double maximum, double step, double value,
                      const juce::String& suffix, juce::uint32 thumb)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 22);
        // The slider keeps only a pointer, so the object must outlive it or be detached first, as
        // the destructor does.
        slider.setLookAndFeel (&lookAndFeel);
        // The range must be set before the value, because setValue limits its argument to the
        // current range: under the default range of 0 to 10, a value of 100 would end up as 10.
        slider.setRange (0.0, maximum, step);
        slider.setValue (value, juce::dontSendNotification);
        slider.setTextValueSuffix (suffix);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF232323));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF232323));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFF0F0F0));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF242424));
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF262626));
        slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xFF787878));
        slider.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFF0F0F0));
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
    }

    void setUpToggle (juce::ToggleButton& toggle, juce::LookAndFeel& lookAndFeel)
    {
        toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFF0F0F0));
        // The state flips before onClick runs, so the handlers read the new state.
        toggle.setClickingTogglesState (true);
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setToggleState (false, juce::dontSendNotification);
        // Clicking a toggle does not take the focus from the panel, which needs it for Escape and
        // Return.
        toggle.setMouseClickGrabsKeyboardFocus (false);
    }
}

AutoPitchCorrectPanel::AutoPitchCorrectPanel (TrackPanel& panel)
    : trackPanel (panel)
{
    // Runs resized() at once, so the controls have their bounds before they are added as children.
    setSize (290, 235);

    const auto labelFont = juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    for (auto [label, text] : { std::pair { &title, baseTitle }, std::pair { &notesLabel, juce::String ("Notes") },
                                std::pair { &amountLabel, juce::String ("Amount") },
                                std::pair { &minimumLengthLabel, juce::String ("Min Note Length") } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (labelFont);
        label->setColour (juce::Label::textColourId, juce::Colour (0xFFF0F0F0));
        addAndMakeVisible (label);
    }

    // The start values here match those restored by setSelectedNoteCount(); change them together.
    setUpSlider (notesSlider, sliderLookAndFeel, 100.0, 1.0, 100.0, " %", 0xFFC8C8DC);
    setUpSlider (amountSlider, sliderLookAndFeel, 100.0, 1.0, 0.0, " %", 0xFFC8C8C8);
    setUpSlider (minimumLengthSlider, sliderLookAndFeel, 1.0, 0.01, 0.0, " sec", 0xFFC8C8C8);
    for (auto* slider : { &notesSlider, &amountSlider, &minimumLengthSlider })
        addAndMakeVisible (slider);

    setUpToggle (scaleToggle, buttonLookAndFeel);
    setUpToggle (midiToggle, buttonLookAndFeel);
    scaleToggle.setEnabled (true);
    // Stays disabled until setMidiReferenceAvailable (true) is called.
    midiToggle.setEnabled (false);
    addAndMakeVisible (scaleToggle);
    addAndMakeVisible (midiToggle);

    // Fires during a drag too, so the preview follows the thumb.
    for (auto* slider : { &notesSlider, &amountSlider, &minimumLengthSlider })
        slider->onValueChange = [this] { updatePreview(); };
    // At most one of the two toggles is on, though both may be off. The other is switched off
    // silently, so its own onClick does not run and each click makes one preview.
    scaleToggle.onClick = [this] {
        if (scaleToggle.getToggleState())
            midiToggle.setToggleState (false, juce::dontSendNotification);
        updatePreview();
    };
    midiToggle.onClick = [this] {
        if (midiToggle.getToggleState())
            scaleToggle.setToggleState (false, juce::dontSendNotification);
        updatePreview();
    };

    cancelButton.setButtonText ("Cancel");
    okButton.setButtonText ("OK");
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    cancelButton.onClick = [this] { discardCorrection(); };
    okButton.onClick = [this] { confirmCorrection(); };

    // Lets the panel hold the focus, so that keyPressed() gets its keys.
    setWantsKeyboardFocus (true);
}

AutoPitchCorrectPanel::~AutoPitchCorrectPanel()
{
    // Detached here so that no control still points to a look-and-feel when that object is
    // destroyed, whatever order the members go in.
    for (auto* slider : { &notesSlider, &amountSlider, &minimumLengthSlider })
        slider->setLookAndFeel (nullptr);
    scaleToggle.setLookAndFeel (nullptr);
    midiToggle.setLookAndFeel (nullptr);
}

//==================================================================================================

void AutoPitchCorrectPanel::setSelectedNoteCount (int count)
{
    // Stays empty for a count of zero or less, which leaves the plain title.
    juce::String suffix;
    if (count == 1)
        suffix = " - (1 Selected Note)";
    else if (count > 1)
        suffix = juce::String::formatted (" - (%i Selected Notes)", count);
    // Built from baseTitle each time, so suffixes do not pile up from one selection to the next.
    title.setText (baseTitle + suffix, juce::dontSendNotification);

    // Silent, because notifications would run updatePreview() with only some of the sliders reset.
    // The call to updateScaleLabel() below makes one preview at the end, if the panel is visible.
    amountSlider.setValue (0.0, juce::dontSendNotification);
    notesSlider.setValue (100.0, juce::dontSendNotification);
    minimumLengthSlider.setValue (0.0, juce::dontSendNotification);

    updateScaleLabel();
}

void AutoPitchCorrectPanel::updateScaleLabel()
{
    const auto scale = unpackScale (trackPanel.mainComponent.getScale());
    const auto& scales = scaleList;

    // A root or index outside the tables counts as no scale.
    if (! scale.isChosen() || scale.root >= (int) noteNames.size() || scale.scaleIndex >= (int) scales.size())
    {
        scaleToggle.setButtonText (scaleToggleText);
        scaleToggle.setEnabled (false);
        // The preview reads the toggle state even when the button is disabled, so it has to be
        // switched off as well.
        scaleToggle.setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        scaleToggle.setButtonText (scaleToggleText + " (" + noteNames[(size_t) scale.root] + " - "
                                   + scales[(size_t) scale.scaleIndex].name + ")");
        scaleToggle.setEnabled (true);
    }

    // A hidden panel must not touch the notes: after OK or Cancel, a change of scale only updates
    // the label.
    if (isVisible())
        updatePreview();
}

void AutoPitchCorrectPanel::setMidiReferenceAvailable (bool available)
{
    midiToggle.setEnabled (available);
    // Switched off for the same reason as the scale toggle. No preview is made here; the next
    // updatePreview() picks up the new state.
    if (! available)
        midiToggle.setToggleState (false, juce::dontSendNotification);
}

//==================================================================================================

void AutoPitchCorrectPanel::updatePreview()
{
    // Reads the controls afresh, so any handler can call it without passing on what changed.
    trackPanel.applyAutoPitchCorrection (true, scaleToggle.getToggleState(), midiToggle.getToggleState(), -1, false,
                                         threshold(), minimumNoteLength(), amount());
}

void AutoPitchCorrectPanel::confirmCorrection()
{
    // Apart from the fifth argument this must stay the same as the call in updatePreview(), so
    // that OK applies what the preview showed.
    trackPanel.applyAutoPitchCorrection (true, scaleToggle.getToggleState(), midiToggle.getToggleState(), -1, true,
                                         threshold(), minimumNoteLength(), amount());

    if (auto* parent = getParentComponent())
    {
        // Removal does not delete the panel. The parent is kept in a local variable because
        // getParentComponent() returns null from here on.
        parent->removeChildComponent (this);
        parent->repaint();
    }
    // Also stops later previews, since updateScaleLabel() checks isVisible().
    setVisible (false);
}

void AutoPitchCorrectPanel::discardCorrection()
{
    // No note deviates by a whole semitone from its nearest one: every working curve is reset.
    trackPanel.applyAutoPitchCorrection (true, scaleToggle.getToggleState(), midiToggle.getToggleState(), -1, false,
                                         1.0f, 0.0f, 0.0f);

    {
        auto& document = trackPanel.arrangement;
        // Held for the whole loop, so other holders of this lock never see some ranges cleared and
        // others not. The inner scope releases it before the panel is removed and hidden.
        const juce::ScopedLock lock (document.getEditor().getDocumentLock());
        for (auto& [id, source] : document.sources)
            source->activeFirst = source->activeLast = -1;
    }

    if (auto* parent = getParentComponent())
    {
        parent->removeChildComponent (this);
        parent->repaint();
    }
    setVisible (false);
}

//==================================================================================================

bool AutoPitchCorrectPanel::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so modifiers make no difference: Shift+Return confirms just
    // as Return does.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        discardCorrection();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        confirmCorrection();
        return true;
    }
    // Other keys are reported as unused and can travel on to the parent.
    return false;
}

void AutoPitchCorrectPanel::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (scaled (0xFF303030, m));

    // At the constructor's size of 290 by 235 the box ends at y 200, above the buttons, which
    // start at 207.
    const juce::Rectangle<float> box (13.0f, 27.0f, w - 26.0f, h - 62.0f);
    g.setColour (scaled (0xFF2C2C2C, m));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (scaled (0xFF292929, m));
    g.drawRoundedRectangle (box, 4.0f, 0.8f);

    g.setColour (scaled (0xFF262626, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void AutoPitchCorrectPanel::resized()
{
    // The controls are placed from the top and the buttons from the bottom right. midiToggle ends
    // at y 194 and the painted box at h - 35, so a height below 229 would push the toggle out of
    // the box.
    const int w = getWidth(), h = getHeight();
    title.setBounds (9, 7, w - 18, 18);
    notesLabel.setBounds (19, 31, 150, 18);
    notesSlider.setBounds (18, 47, w - 40, 18);
    amountLabel.setBounds (19, 71, 150, 18);
    amountSlider.setBounds (18, 87, w - 40, 18);
    minimumLengthLabel.setBounds (19, 111, 150, 18);
    minimumLengthSlider.setBounds (18, 127, w - 40, 18);
    scaleToggle.setBounds (18, 153, w - 38, 18);
    midiToggle.setBounds (18, 176, w - 38, 18);
    cancelButton.setBounds (w - 142, h - 28, 60, 20);
    okButton.setBounds (w - 72, h - 28, 60, 20);
}

} // namespace harlune
