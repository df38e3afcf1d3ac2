/*
 * Builds, lays out and paints the modal shortcut help and takes it off screen again. The panel is
 * its own list model: the list asks it for the row count and has it draw the rows from entries,
 * which stays empty until buildShortcutEntries fills it. Box and tick are painted by hand, so the
 * geometry here and the click test in listBoxItemClicked depend on each other. Escape, Return, the
 * Close button and a click outside all end in close(), which hides and detaches the panel without
 * deleting it.
 */
#include "ui/views/ShortcutsPanel.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

ShortcutsPanel::ShortcutsPanel (ShortcutsPanelEditor& e, juce::PropertiesFile& p)
    : editor (e),
      properties (p),
      shadower (juce::DropShadow (juce::Colour (0x99000000), 10, { 0, 0 })),
      quickHelpIds (defaultQuickHelpIds()),
      closeButton (0, "Close")
{
    shadower.setOwner (this);
    setWantsKeyboardFocus (true);

    titleLabel.setText ("Keyboard Shortcuts", juce::dontSendNotification);
    titleLabel.setFont (juce::Font ("Helvetica", 14.5f, juce::Font::plain).withExtraKerningFactor (0.04f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfffafafa));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    quickHelpButton.setButtonText ("Quick Help");
    quickHelpButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xfff0f0f0));
    quickHelpButton.setLookAndFeel (&toggleLookAndFeel);
    // The state has already flipped when onClick runs, which is why quickHelpClicked can store
    // getToggleState() as the new choice.
    quickHelpButton.setClickingTogglesState (true);
    quickHelpButton.setToggleState (false, juce::dontSendNotification);
    quickHelpButton.setWantsKeyboardFocus (false);
    quickHelpButton.setMouseClickGrabsKeyboardFocus (false);
    quickHelpButton.onClick = [this] { quickHelpClicked(); };
    addAndMakeVisible (quickHelpButton);

    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xe6aaaaaa));
    list.setModel (this);
    // Return must reach the panel (it closes it) even after a click in the list.
    list.setWantsKeyboardFocus (false);
    addAndMakeVisible (list);

    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    // Header rows: the framework leaves their font to us; the section names read a step larger
    // than the rows.
    headerFont = juce::Font ("Helvetica", 12.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    labelFont = juce::Font ("Helvetica", 11.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
    keyFont = juce::Font (13.5f, juce::Font::plain);
    tick = toggleLookAndFeel.getTickShape (1.0f);

    properties.addChangeListener (this);
    setSize (460, 250);
}

// Uses the editor and the settings file, so both must outlive the panel. The component listener is
// removed here too, for a panel destroyed while still shown; after close() the second removal does
// nothing.
ShortcutsPanel::~ShortcutsPanel()
{
    properties.removeChangeListener (this);
    editor.getQuickHelpHostComponent().removeComponentListener (this);
    list.setModel (nullptr);
    quickHelpButton.setLookAndFeel (nullptr);
}

//==================================================================================================
// Layout and painting

void ShortcutsPanel::resized()
{
    // At the constructor's 460 by 250 the list covers y 40 to 210 and the Close button y 218 to
    // 242. Quick Help overlaps the right end of the title, but was added after it and so lies in
    // front.
    const int w = getWidth(), h = getHeight();
    titleLabel.setBounds (10, 9, w - 20, 25);
    quickHelpButton.setBounds (w - 100, 15, 80, 16);
    list.setBounds (0, 40, w, h - 80);
    closeButton.setBounds (w / 2 - 32, h - 32, 64, 24);
}

void ShortcutsPanel::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xff2a2a2a, m));

    g.setColour (scaled (0xff232323, m));
    const auto w = (float) getWidth();
    // The half pixel centres each one-pixel line on a pixel row just outside the list: with the
    // list at y 40 to 210, the lines fill rows 39 and 210 without blurring.
    const auto top = (float) list.getY() - 0.5f, bottom = (float) list.getBottom() + 0.5f;
    g.drawLine (0.0f, top, w, top, 1.0f);
    g.drawLine (0.0f, bottom, w, bottom, 1.0f);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

int ShortcutsPanel::getNumRows()
{
    return (int) entries.size();
}

void ShortcutsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row < 0 || row >= (int) entries.size())
        return;

    const auto& entry = entries[(size_t) row];
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xff272727, m));
    if (entry.isShaded != 0)
    {
        g.setColour (scaled (0xff2f2f2f, m));
        g.fillRect (18, 0, width - 28, height);
    }

    g.setColour (juce::Colour (0xfffafafa));
    if (entry.isHeader != 0)
    {
        g.setFont (headerFont);
        g.drawText (entry.label, 10, 1, width, height, juce::Justification::centredLeft, true);
        return;
    }

    g.setFont (labelFont);
    g.drawText (entry.label, 25, 1, width, height, juce::Justification::centredLeft, true);
    g.setFont (keyFont);
    g.drawText (entry.keyText, 0, 1, width - 40, height - 1, juce::Justification::centredRight, true);

    const auto boxColour = juce::Colour (quickHelpButton.getToggleState() ? 0xfff0f0f0 : 0xff828282);
    g.setColour (boxColour);
    // The box spans width - 29 to width - 14 and y 3.5 to 18.5. listBoxItemClicked tests the same
    // area, so the two must change together.
    g.drawRoundedRectangle ((float) width - 29.0f, 3.5f, 15.0f, 15.0f, 4.0f, 1.0f);

    if (quickHelpIds.count (entry.id) != 0)
    {
        // A copy, because applyTransform changes the path in place and the member has to stay
        // unscaled for the next row.
        auto shape = tick;
        shape.applyTransform (shape.getTransformToScaleToFit ({ (float) width - 25.8f, 7.5f, 8.6f, 7.0f }, false));
        g.fillPath (shape);
    }
}

//==================================================================================================
// Keys, clicks outside, closing

bool ShortcutsPanel::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::escapeKey && code != juce::KeyPress::returnKey)
        return false;
    close();
    return true;
}

void ShortcutsPanel::inputAttemptWhenModal()
{
    close();
}

void ShortcutsPanel::close()
{
    // The modal state ends first, then the panel is detached. It is passed on twice, as the
    // component to hide and as the listener to remove from the host.
    exitModalState (0);
    // The landed closing steps: stop listening to the editor, clear its commands-disabled flag,
    // refresh its commands and menus (asynchronously), leave its children.
    removeChangeListenerFrom (*this, *this, editor);
}

void ShortcutsPanel::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Without a parent, centreWithSize would centre on the screen. Moves do not matter, since the
    // panel's position is relative to its parent.
    if (wasResized && getParentComponent() != nullptr)
        centreWithSize (getWidth(), getHeight());
}

} // namespace harlune
