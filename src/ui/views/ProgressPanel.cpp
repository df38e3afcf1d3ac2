/*
 * Lays out a caption above a progress bar and shows the bar only while the panel itself is visible
 * in a parent. Both visibility and parent changes lead to the same check, so the order of adding
 * and showing does not matter.
 */
#include "ui/views/ProgressPanel.h"

#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

ProgressPanel::ProgressPanel (double& progress, const juce::String& captionText, const juce::String& text)
    : barLookAndFeel (text),
      secondText (text),
      shadower (juce::DropShadow (juce::Colour (0x99000000), 10, { 0, 0 }))
{
    shadower.setOwner (this);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font ("Helvetica", 16.0f, juce::Font::plain));
    caption.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f0));

    bar = std::make_unique<juce::ProgressBar> (progress);
    bar->setLookAndFeel (&barLookAndFeel);

    addAndMakeVisible (caption);
    // The bar starts hidden. It must exist before setSize, which calls resized and positions it.
    addChildComponent (*bar);
    setSize (400, 100);
}

void ProgressPanel::updateBarVisibility()
{
    bar->setVisible (isVisible() && getParentComponent() != nullptr);
}

void ProgressPanel::visibilityChanged()
{
    updateBarVisibility();
}

void ProgressPanel::parentHierarchyChanged()
{
    updateBarVisibility();
}

ProgressPanel::~ProgressPanel()
{
    // Leaving the parent triggers parentHierarchyChanged, which uses the bar, so this comes before
    // the bar is destroyed.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // The bar has to let go of the look-and-feel before that member is destroyed.
    bar->setLookAndFeel (nullptr);
    bar.reset();
}

void ProgressPanel::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    g.fillAll (scaled (0xff2e2e2e, m));
    g.setColour (scaled (0xff232323, m));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void ProgressPanel::resized()
{
    const int w = getWidth();
    caption.setBounds (30, 20, w - 60, 20);
    bar->setBounds (30, 54, w - 60, 20);
}

} // namespace harlune
