#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The bar of the progress panels; while the progress is unknown (negative) it shows the owner's
    indeterminateText instead of a percentage. */
class ProgressBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ProgressBarLookAndFeel (const juce::String& text = {}) : indeterminateText (text) {}

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    const juce::String indeterminateText;
};

/** The editor's horizontal divider: a dark bar with a light line while the mouse is on it. */
class ResizerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;
};

/** The track panel's selection lasso: rounded corners, its owner's fill and outline colours. */
class LassoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float cornerRadius = 4.0f;
    static constexpr float outlineWidth = 1.5f;

    void drawLasso (juce::Graphics&, juce::Component& lasso) override;
};

} // namespace harlune
