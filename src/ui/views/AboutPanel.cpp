/*
 * Draws the about overlay, lays out its children and takes it down again. The button, Escape,
 * Return and a click outside all end in close(), which undoes the showing: modal state, resize
 * listener, disabled commands and parent. The panel object survives this, so it can be shown
 * again.
 */
#include "ui/views/AboutPanel.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

AboutPanel::AboutPanel (AboutPanelHost& h, std::unique_ptr<juce::Drawable> left, std::unique_ptr<juce::Drawable> right,
                        const juce::String& version, const juce::String& linkText, const juce::URL& linkAddress)
    : host (h),
      shadower (juce::DropShadow (juce::Colour (0x99000000), 10, { 0, 0 })),
      leftPicture (std::move (left)),
      rightPicture (std::move (right)),
      link (linkText, linkAddress),
      closeButton (0, "Close")
{
    shadower.setOwner (this);
    // The panel takes the keyboard focus when it is shown, so that Escape and Return reach it;
    // none of its children wants the focus (a focused link would open on Return).
    setWantsKeyboardFocus (true);

    versionLabel.setText ("Version " + version, juce::dontSendNotification);
    versionLabel.setFont (juce::Font ("Helvetica", 13.5f, juce::Font::plain).withExtraKerningFactor (0.02f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f0));
    versionLabel.setJustificationType (juce::Justification::centredTop);
    versionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (versionLabel);

    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xffdcdcdc));
    link.setJustificationType (juce::Justification::centredRight);
    link.setWantsKeyboardFocus (false);
    addAndMakeVisible (link);

    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    // Comes last because setting the size triggers resized(), which positions the children set up
    // above.
    setSize (460, 210);
}

AboutPanel::~AboutPanel()
{
    // Covers a panel destroyed while it is still shown; after close() there is nothing left to
    // remove. The host and its component must therefore outlive the panel.
    host.getAboutHostComponent().removeComponentListener (this);
}

juce::Rectangle<float> AboutPanel::rightPictureBox() const
{
    float height = 0.0f;
    if (rightPicture != nullptr)
    {
        const auto bounds = rightPicture->getDrawableBounds();
        // Scales the height to a fixed width of 250: a drawing of 2650 x 600 gets about 56.6. A
        // missing or zero-width picture leaves the height at 0 and avoids a division by zero.
        if (bounds.getWidth() > 0.0f)
            height = 250.0f * bounds.getHeight() / bounds.getWidth();
    }
    return { 170.0f, 55.0f, 250.0f, height };
}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xff2a2a2a, m));

    if (leftPicture != nullptr)
        leftPicture->drawWithin (g, leftPictureBox(), juce::RectanglePlacement::centred, 1.0f);
    if (rightPicture != nullptr)
        rightPicture->drawWithin (g, rightPictureBox(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (scaled (0xff232323, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void AboutPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    versionLabel.setBounds (170, h - 90, 260, 30);
    link.setBounds (w - 132, h - 28, 120, 22);
    closeButton.setBounds (w / 2 - 32, h - 34, 64, 24);
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is compared, so Escape and Return also close the panel with modifiers
    // held. Returning false lets other keys travel on.
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::escapeKey && code != juce::KeyPress::returnKey)
        return false;
    close();
    return true;
}

void AboutPanel::inputAttemptWhenModal()
{
    close();
}

void AboutPanel::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Mere moves of the editor are ignored, because a child's position is relative to its parent
    // and stays centred.
    if (wasResized && getParentComponent() != nullptr)
        centreWithSize (getWidth(), getHeight());
}

void AboutPanel::close()
{
    exitModalState (0);
    auto& editor = host.getAboutHostComponent();
    editor.removeComponentListener (this);
    host.setCommandsDisabled (false);
    // Removing the child does not delete it; ownership stays where it was.
    editor.removeChildComponent (this);
}

} // namespace harlune
