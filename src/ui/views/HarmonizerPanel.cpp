/*
 * Keeps the harmony strips and their delete buttons in step and turns the user's edits into undo
 * records. Adding goes through makeVoiceAt and deleting through eraseVoice; both change the lists
 * and the editor's voice count in one locked section, then renumber the buttons. An index names
 * the same voice in strips, stripPointers and deleteButtons, so the three must change together.
 * Layout follows the list change, and scrolling follows layout, because the strips get their
 * bounds there.
 */
#include "ui/views/HarmonizerPanel.h"

#include "foundation/Rounding.h"
#include "model/EditRecord.h"
#include "ui/editor/MainComponent.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include <algorithm>

namespace harlune
{

HarmonizerPanel::HarmonizerPanel (TrackPanel& panel, MainComponent& e, juce::Viewport& v, juce::CriticalSection& lock)
    : trackPanel (panel), editor (e), viewport (v), documentLock (lock)
{
    addButton.setTooltip ("Add Harmony Voice");
    addButton.setWantsKeyboardFocus (false);
    // The literal true selects the overload that takes a bool; an int argument would go to the
    // flags version.
    addButton.onClick = [this] { addVoice (true); };
    addAndMakeVisible (addButton);

    const char* texts[] = { "Volume", "Pan", "Pitch", "Formants", "Phase" };
    const auto font = juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    for (size_t i = 0; i < columnLabels.size(); ++i)
    {
        auto& label = columnLabels[i];
        label.setText (texts[i], juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (0xFFD2D2D2));
        addAndMakeVisible (label);
    }
    viewport.addComponentListener (this);
}

HarmonizerPanel::~HarmonizerPanel()
{
    viewport.removeComponentListener (this);
    // Strips are freed under the lock so that a render step holding it cannot be reading one at
    // that moment. The lock therefore has to outlive this panel.
    const juce::ScopedLock sl (documentLock);
    strips.clear();
    stripPointers.clear();
    deleteButtons.clear();
}

//==================================================================================================

int HarmonizerPanel::makeVoiceAt (int index)
{
    // An index equal to the strip count is allowed and appends.
    const int i = std::clamp (index, 0, (int) strips.size());

    // 1.
    auto minus = std::make_unique<VoiceMinusButton> (i);
    minus->setWantsKeyboardFocus (false);
    minus->addListener (this);
    minus->setTooltip ("Delete Harmony Voice");
    addAndMakeVisible (*minus);

    // 2.
    auto strip = std::make_unique<VoicePanel> (*this);
    addAndMakeVisible (*strip);

    // 3.
    {
        // The components are built before the lock is taken, so it covers only the list changes
        // and the editor's update.
        const juce::ScopedLock sl (documentLock);
        // The raw pointer has to be read before the next line moves the strip away and leaves it
        // null.
        stripPointers.insert (stripPointers.begin() + i, strip.get());
        strips.insert (strips.begin() + i, std::move (strip));
        deleteButtons.insert (deleteButtons.begin() + i, std::move (minus));
        voicesChanged();
    }
    // Inserting at 1 among three voices pushes old voices 1 and 2 to 2 and 3; without renumbering,
    // their buttons would delete the wrong strips.
    for (size_t k = 0; k < deleteButtons.size(); ++k)
        deleteButtons[k]->voiceIndex = (int) k;
    return i;
}

// Expects a valid index and does not check it; both callers check the range and detach the two
// components first. The strip and button are destroyed here, so pointers to them are dead
// afterwards.
void HarmonizerPanel::eraseVoice (int i)
{
    // 3. The framework's click handling watches for its button being deleted by its listener.
    {
        const juce::ScopedLock sl (documentLock);
        strips.erase (strips.begin() + i);
        stripPointers.erase (stripPointers.begin() + i);
        deleteButtons.erase (deleteButtons.begin() + i);
        voicesChanged();
    }

    // 4.
    for (size_t k = 0; k < deleteButtons.size(); ++k)
        deleteButtons[k]->voiceIndex = (int) k;

    // 5.
    updateSize();
}

void HarmonizerPanel::addVoice (bool withUndoStep)
{
    const int index = makeVoiceAt ((int) strips.size());

    // 4.
    if (withUndoStep)
    {
        EditRecord r;
        r.kind = editNewHarmonyVoice;
        r.index = index;
        r.endFrame = -1;
        trackPanel.arrangement.pushUndoStep ({ r }, -1);
    }

    // 5.
    updateSize();
    // Scrolls to the end so the new strip and the add button are in view. This needs the new
    // height: ten strips make the panel 534 pixels tall, so a 300-pixel view starts at 234.
    auto& bar = viewport.getVerticalScrollBar();
    bar.setCurrentRangeStart (bar.getMaximumRangeLimit() - bar.getCurrentRangeSize());
}

void HarmonizerPanel::insertVoice (int index)
{
    const int i = makeVoiceAt (index);
    updateSize();
    const auto area = strips[(size_t) i]->getBounds();
    auto& bar = viewport.getVerticalScrollBar();
    // Scrolls only if part of the strip is out of view. Strip 3 spans 168 to 204, so the view then
    // starts at 138, which keeps the 30 pixels above it visible.
    if (area.getY() < bar.getCurrentRangeStart() || area.getBottom() > bar.getCurrentRange().getEnd())
        bar.setCurrentRangeStart (area.getY() - 30);
}

void HarmonizerPanel::removeVoice (int index)
{
    if (index < 0 || index >= (int) strips.size())
        return;
    removeChildComponent (strips[(size_t) index].get());
    removeChildComponent (deleteButtons[(size_t) index].get());
    eraseVoice (index);
}

void HarmonizerPanel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
    {
        // 2. Nothing to delete without strips.
        removeVoice ((int) strips.size() - 1);
        return;
    }

    // 1.
    auto* minus = dynamic_cast<VoiceMinusButton*> (button);
    if (minus == nullptr || minus->voiceIndex < 0 || minus->voiceIndex >= (int) strips.size())
        return;
    // The index is copied now because the button that holds it is destroyed by eraseVoice.
    const int i = minus->voiceIndex;
    removeChildComponent (strips[(size_t) i].get());
    removeChildComponent (deleteButtons[(size_t) i].get());
    // The settings are read while the strip still exists; they are what an undo needs to restore
    // the voice.
    const auto s = strips[(size_t) i]->getVoiceSettings();
    EditRecord r;
    r.kind = editDeleteHarmonyVoice;
    r.index = i;
    r.endFrame = -1;
    r.before = { s.volume, s.pan, s.pitch, s.formant, s.phase };
    trackPanel.arrangement.pushUndoStep ({ r }, -1);

    eraseVoice (i);
}

void HarmonizerPanel::pushVoiceChange (VoicePanel* strip, int control, float oldValue, float newValue)
{
    // Compares addresses without dereferencing the strip. The position found is the voice's index
    // at this moment, not the one it was created with.
    const auto it = std::find (stripPointers.begin(), stripPointers.end(), strip);
    if (it == stripPointers.end())
        return;

    static constexpr int32_t kinds[] = { editHarmonyVoiceVolume, editHarmonyVoicePan, editHarmonyVoicePitch,
                                         editHarmonyVoiceFormants, editHarmonyVoicePhase };
    EditRecord r;
    // Controls 0 to 4 follow the order of the column headers, so 2 records a pitch change. Any
    // other number is recorded as volume.
    r.kind = control >= 0 && control < 5 ? kinds[control] : editHarmonyVoiceVolume;
    r.index = (int32_t) (it - stripPointers.begin());
    r.endFrame = -1;
    r.valueBefore = oldValue;
    r.valueAfter = newValue;
    trackPanel.arrangement.pushUndoStep ({ r }, -1);
}

//==================================================================================================

int HarmonizerPanel::getNumVoices() const
{
    return (int) strips.size();
}

// An index without a strip yields default settings, so callers need no range check of their own.
VoiceSettings HarmonizerPanel::getVoiceSettings (int voice) const
{
    if (voice < 0 || voice >= (int) strips.size())
        return {};
    return strips[(size_t) voice]->getVoiceSettings();
}

void HarmonizerPanel::setVoiceSettings (int voice, const VoiceSettings& settings)
{
    if (voice >= 0 && voice < (int) strips.size())
        strips[(size_t) voice]->restore (settings);
}

void HarmonizerPanel::voicesChanged()
{
    // The count is set first, so the rebuild that follows already finds the new number.
    editor.setHarmonyVoiceCount ((int) strips.size());
    editor.prepareTrackRendering();
}

//==================================================================================================

void HarmonizerPanel::updateSize()
{
    const int n = (int) strips.size();
    // Three strips with the add button need 46 x 3 + 74 = 212 pixels, 14 of them below the button.
    const int content = 46 * n + (addButton.isVisible() ? 74 : 44);
    setBounds (0, 0, viewport.getWidth(), std::max (content, viewport.getHeight()));
    // setBounds calls resized only when the size changes. In a 300-pixel viewport, going from two
    // strips to three leaves the height at 300, and the new strip would get no bounds without this
    // call.
    resized();
}

void HarmonizerPanel::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        updateSize();
}

void HarmonizerPanel::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    g.setGradientFill (juce::ColourGradient (scaled (0xFF323232, m), 0.0f, 0.0f, scaled (0xFF282828, m), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    g.setColour (scaled (0xFF232323, m));
    g.drawRect (getLocalBounds(), 1);
}

void HarmonizerPanel::resized()
{
    // At w = 1052, b is 1000, r is 900, the gap g is 3 and each column c is 180 wide. The headers
    // then start at 70, 253, 436, 635 and 818; the last two include 16 extra pixels.
    const int w = getWidth();
    const int b = w - 52;
    const int r = roundHalfAwayFromZero (0.9 * b);
    const int g = roundHalfAwayFromZero ((b - r - 84) / 5.0);
    const int c = roundHalfAwayFromZero (r / 5.0);
    const int step = g + c;

    const int x[] = { 70, 70 + step, 70 + 2 * step, 86 + 3 * step, 86 + 4 * step };
    for (size_t i = 0; i < columnLabels.size(); ++i)
        columnLabels[i].setBounds (x[i], 10, c, 18);

    for (size_t i = 0; i < strips.size(); ++i)
    {
        const int top = 46 * (int) i;
        // Rows repeat every 46 pixels: a 36-pixel strip and a 10-pixel gap.
        strips[i]->setBounds (40, 30 + top, w - 52, 36);
        deleteButtons[i]->setBounds (8, 38 + top, 22, 22);
    }
    addButton.setVisible (true);
    // The add button takes the place where the next voice's delete button will appear.
    addButton.setBounds (8, 38 + 46 * (int) strips.size(), 22, 22);
}

} // namespace harlune
