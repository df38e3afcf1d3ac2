#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The track panel's horizontal and vertical zoom sliders: a dark rounded panel, a thin track and
    a small rounded thumb. */
class ZoomSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZoomSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    /** The thumb of a zoom slider centred on its value point: 0.6 R × R horizontally,
        R × 0.6 R vertically, R the framework's thumb radius. */
    juce::Rectangle<float> thumbArea (juce::Slider&, juce::Point<float> valuePoint);

protected:
    /** Steps shared by the zoom looks: panel, outline, background and value track. */
    void drawPanelAndTracks (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
};

/** The amplitude zoom slider: as the zoom sliders, with a round thumb. */
class MagZoomSliderLookAndFeel : public ZoomSliderLookAndFeel
{
public:
    MagZoomSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

/** The two-value overtone range slider: two triangles mark the range. */
class OvertoneMagSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OvertoneMagSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

/** The balance between the edited voice and the background track: a singer at the left, two
    notes at the right, a centre mark, and the thumb. */
class CrossFaderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CrossFaderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};

/** The sliders of the side bar, the pitch correction panel and the voice strips: the framework's
    look with brightness-following tracks, and labels and text boxes to match. */
class SideBarSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The slider's text box: wheel turns go to the slider, assistive technology skips it. */
    class SliderLabelComp : public juce::Label
    {
    public:
        SliderLabelComp() : juce::Label ({}, {}) {}

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
};

} // namespace harlune
