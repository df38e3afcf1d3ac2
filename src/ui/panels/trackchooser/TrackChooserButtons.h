#pragma once

#include "ui/widgets/DefaultToggleButton.h"
#include "ui/widgets/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The drop shadow around the track switcher, a sibling of it in the plug-in window: an image of
    the component's size, redrawn on resize, with the shadow of the rectangle 28 px inside the
    bounds. */
class TrackChooserShadowComponent : public juce::Component
{
public:
    static constexpr int inset = 28;

    TrackChooserShadowComponent();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (TrackChooserShadowComponent)
};

/** A sort button of the track switcher: a text toggle, drawn as a light rounded panel while on or
    hovered. */
class ToggleLabelButton : public DefaultToggleButton
{
public:
    explicit ToggleLabelButton (const juce::String& text);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

/** The "Reference Tracks" button: a label button with a down-pointing triangle. */
class TrackChooserRefMenuButton : public LabelButton
{
public:
    TrackChooserRefMenuButton();

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace harlune
