/*
 * Runs one voice's strip and keeps three views of its state in step: the controls themselves, the
 * values last recorded for undo, and a locked copy for other threads. Slider movement recolours
 * the value text and refreshes the copy, while the end of a drag or a menu choice also hands the
 * old and new value to the harmony panel. Solo reaches over to the panel's other strips and
 * changes their toggles. Whatever changes a control in code without notification has to publish
 * afterwards, or readers of the copy keep the old state.
 */
#include "ui/views/VoicePanel.h"

#include "ui/views/HarmonizerPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"

namespace harlune
{

namespace
{
    /** The slider's value normalised to 0 .. 1 by its control's range. */
    double normalise (int control, double v)
    {
        switch (control)
        {
            case VoicePanel::volumeControl: return v / 100.0;
            case VoicePanel::panControl:    return (v + 100.0) / 200.0;
            // Phase 0 .. pi maps to 0.5 .. 1 only, so that 0 gets the neutral grey of valueColour
            // and larger values turn red.
            case VoicePanel::phaseControl:  return v / juce::MathConstants<double>::pi * 0.5 + 0.5;
            default:                        return (v + 12.0) / 24.0;
        }
    }

    juce::String panText (double v)
    {
        if (v == 0.0)
            return "0";
        // The sign becomes a side letter: -35 is shown as "L 35" and 35 as "35 R".
        return v < 0.0 ? juce::String::formatted ("L %.0f", -v) : juce::String::formatted ("%.0f R", v);
    }

    /** Reads the pan box's own forms back ("L 35", "35 R") as well as a plain signed number. */
    double panValue (const juce::String& text)
    {
        const auto t = text.trim();
        // Only digits and the point are kept, so letter, space and sign drop out and the side
        // letter alone decides the sign. Text without a letter, such as "-35", is parsed whole.
        const double magnitude = t.retainCharacters ("0123456789.").getDoubleValue();
        if (t.startsWithIgnoreCase ("L"))
            return -magnitude;
        if (t.endsWithIgnoreCase ("R"))
            return magnitude;
        return t.getDoubleValue();
    }
}

VoicePanel::VoicePanel (HarmonizerPanel& owner) : panel (owner)
{
    muteButton.setTooltip ("Mute Voice");
    soloButton.setTooltip ("Solo Voice");
    for (auto* b : std::initializer_list<juce::Button*> { &muteButton, &soloButton, &pitchSelectButton })
    {
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    // The button flips its state before onClick runs, so the handlers below read the new state.
    muteButton.setClickingTogglesState (true);
    soloButton.setClickingTogglesState (true);
    muteButton.onClick = [this] { publishSettings(); };
    soloButton.onClick = [this] { soloClicked(); };
    pitchSelectButton.onClick = [this]
    {
        // The menu answers later, when the strip may already be gone; the safe pointer is null by
        // then and the result is dropped.
        juce::Component::SafePointer<VoicePanel> strip (this);
        pitchMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pitchSelectButton),
                                 [strip] (int result)
                                 {
                                     if (strip != nullptr)
                                         strip->pitchMenuChosen (result);
                                 });
    };

    struct Range
    {
        juce::Slider* slider;
        double low, high, step, initial;
        const char* suffix;
    };
    const Range ranges[] = { { &volumeSlider, 0.0, 100.0, 1.0, 50.0, " %" },
                             { &panSlider, -100.0, 100.0, 1.0, 0.0, "" },
                             { &pitchSlider, -12.0, 12.0, 0.1, 0.0, " st" },
                             { &formantSlider, -12.0, 12.0, 0.1, 0.0, " st" },
                             { &phaseSlider, 0.0, juce::MathConstants<double>::pi, 0.01, 0.0, "" } };
    for (const auto& r : ranges)
    {
        auto& s = *r.slider;
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setLookAndFeel (&sliderLookAndFeel);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 22);
        s.setRange (r.low, r.high, r.step);
        s.setTextValueSuffix (r.suffix);
        s.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFC8C8C8));
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF232323));
        s.setColour (juce::Slider::trackColourId, juce::Colour (0xFF232323));
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFF0F0F0));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF242424));
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF262626));
        s.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xFF787878));
        s.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFF0F0F0));
        s.addListener (this);
        addAndMakeVisible (s);
    }
    // Pan has no suffix in the table, since these two functions write and read its side letter.
    panSlider.textFromValueFunction = panText;
    panSlider.valueFromTextFunction = panValue;
    for (const auto& r : ranges)
        r.slider->setValue (r.initial, juce::sendNotificationAsync);

    // Items from +12 st down to -12 st, each in the colour of its value.
    for (int id = 25; id >= 1; --id)
    {
        // Ids run from 1 to 25 because a menu reports 0 when it is dismissed. Id 25 is +12 st, id
        // 13 is +0 st with the centre colour (13 - 1) / 24 = 0.5, and id 1 is -12 st.
        juce::PopupMenu::Item item (juce::String::formatted ("%+i st", id - 13));
        item.itemID = id;
        item.colour = valueColour ((id - 1) / 24.0);
        pitchMenu.addItem (std::move (item));
    }
    pitchMenu.setLookAndFeel (&menuLookAndFeel);

    // The sliders' notifications are still pending here, but their values are already set, so the
    // first record holds volume 50 and not the default of an unfilled one.
    publishSettings();
}

VoicePanel::~VoicePanel()
{
    // The menu and the sliders let go of the look-and-feel objects while both sides still exist.
    pitchMenu.setLookAndFeel (nullptr);
    for (auto* s : { &volumeSlider, &panSlider, &pitchSlider, &formantSlider, &phaseSlider })
        s->setLookAndFeel (nullptr);
}

VoiceSettings VoicePanel::getVoiceSettings() const
{
    const juce::SpinLock::ScopedLockType sl (settingsLock);
    return published;
}

void VoicePanel::publishSettings()
{
    VoiceSettings s;
    s.volume = (float) volumeSlider.getValue();
    s.pan = (float) panSlider.getValue();
    s.pitch = (float) pitchSlider.getValue();
    s.formant = (float) formantSlider.getValue();
    s.phase = (float) phaseSlider.getValue();
    s.solo = soloButton.getToggleState();
    s.mute = muteButton.getToggleState();
    // The record is filled before the lock is taken, so the lock covers a single assignment and a
    // thread spinning on it waits only briefly.
    const juce::SpinLock::ScopedLockType sl (settingsLock);
    published = s;
}

void VoicePanel::restore (const VoiceSettings& s)
{
    const float values[] = { s.volume, s.pan, s.pitch, s.formant, s.phase };
    for (int c = 0; c < numControls; ++c)
    {
        // The later notification recolours the text and publishes again, but it does not end a
        // drag, so restoring records no undo step. The committed value is set at once, so that the
        // next recorded change starts from the restored one.
        sliderFor (c)->setValue (values[c], juce::sendNotificationAsync);
        committed[(size_t) c] = values[c];
    }
    soloButton.setToggleState (s.solo, juce::dontSendNotification);
    muteButton.setToggleState (s.mute, juce::dontSendNotification);
    publishSettings();
}

juce::Colour VoicePanel::valueColour (double x)
{
    if (x == 0.5)
        return juce::Colour (0xFFD2D2D2);
    if (x > 0.5)
    {
        // The further from the centre, the smaller the two other channels: x = 1 gives 0.3 * 255 =
        // 76 after truncation, a strong red, and x = 0 gives the matching blue. For x within 0 ..
        // 1 the result stays between 76 and 204 and fits the byte.
        const auto gb = (juce::uint8) ((1.0 - x + 0.3) * 255.0);
        return juce::Colour (255, gb, gb);
    }
    const auto rg = (juce::uint8) ((x + 0.3) * 255.0);
    return juce::Colour (rg, rg, 255);
}

// This also runs while a drag is under way, so it records nothing; sliderDragEnded does that once
// with the final value.
void VoicePanel::sliderValueChanged (juce::Slider* slider)
{
    const int control = controlOf (slider);
    if (control >= 0)
        slider->setColour (juce::Slider::textBoxTextColourId, valueColour (normalise (control, slider->getValue())));
    publishSettings();
}

void VoicePanel::sliderDragEnded (juce::Slider* slider)
{
    const int control = controlOf (slider);
    if (control < 0)
        return;
    const auto value = (float) slider->getValue();
    // The old value must be passed on before it is overwritten. Dragging volume from 50 to 70
    // hands over 50 and 70, and 70 is the old value of the next change.
    panel.pushVoiceChange (this, control, committed[(size_t) control], value);
    committed[(size_t) control] = value;
    publishSettings();
}

// Switching solo on unmutes this strip, mutes the others and ends their solo. Switching it off
// unmutes the others, whatever their mute state was before the solo.
void VoicePanel::soloClicked()
{
    muteButton.setToggleState (false, juce::dontSendNotification);
    const bool solo = soloButton.getToggleState();
    for (auto* other : panel.getStrips())
    {
        if (other == this)
            continue;
        other->muteButton.setToggleState (solo, juce::dontSendNotification);
        if (solo)
            other->soloButton.setToggleState (false, juce::dontSendNotification);
        // The toggles were changed without notification, so the other strip's own handlers do not
        // run and its record has to be published from here.
        other->publishSettings();
    }
    publishSettings();
}

void VoicePanel::pitchMenuChosen (int result)
{
    if (result == 0)
        return;
    // Reverses the item ids: 20 gives +7 st. Setting the slider below does not end a drag, so the
    // push here is the only record of the choice.
    const auto v = (float) (result - 13);
    panel.pushVoiceChange (this, pitchControl, committed[pitchControl], v);
    pitchSlider.setValue (v, juce::sendNotificationAsync);
    committed[pitchControl] = v;
    publishSettings();
}

void VoicePanel::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (scaled (0xFF343434, m), 0.0f, 0.0f, scaled (0xFF2B2B2B, m), 0.0f,
                                             bounds.getHeight(), false));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (scaled (0xFF232323, m));
    g.drawRoundedRectangle (bounds, 5.0f, 1.0f);
}

void VoicePanel::resized()
{
    const int w = getWidth();
    // For w = 800, r = 720 - 84 = 636, each slider is 127 wide, the gap is 80 / 5 = 16 and the
    // step 143. Formant and phase start from 78 instead of 60: the extra 18 px make room for the
    // interval button right of the pitch slider.
    const int r = roundHalfAwayFromZero (0.9 * w) - 84;
    const int s = roundHalfAwayFromZero (r / 5.0);
    const int g = roundHalfAwayFromZero ((w - r - 84) / 5.0);
    const int step = g + s;

    muteButton.setBounds (8, 8, 20, 20);
    soloButton.setBounds (32, 8, 20, 20);
    volumeSlider.setBounds (60, 10, s, 18);
    panSlider.setBounds (60 + step, 10, s, 18);
    pitchSlider.setBounds (60 + 2 * step, 10, s, 18);
    formantSlider.setBounds (78 + 3 * step, 10, s, 18);
    phaseSlider.setBounds (78 + 4 * step, 10, s, 18);
    pitchSelectButton.setBounds (60 + 2 * step + s + 2, 10, 18, 18);
}

juce::Slider* VoicePanel::sliderFor (int control) noexcept
{
    switch (control)
    {
        case volumeControl:  return &volumeSlider;
        case panControl:     return &panSlider;
        case pitchControl:   return &pitchSlider;
        case formantControl: return &formantSlider;
        default:             return &phaseSlider;
    }
}

int VoicePanel::controlOf (const juce::Slider* slider) const noexcept
{
    // The order must match the Control enum, since the index found here selects the committed
    // value and the normalising range. A foreign slider gives -1, which both listener callbacks
    // check for.
    const juce::Slider* sliders[] = { &volumeSlider, &panSlider, &pitchSlider, &formantSlider, &phaseSlider };
    for (int c = 0; c < numControls; ++c)
        if (sliders[c] == slider)
            return c;
    return -1;
}

} // namespace harlune
