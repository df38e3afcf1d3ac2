/*
 * Paints the linear sliders, each look from back to front: panel or background track first, then
 * the value track where there is one, and the thumb or range markers last. The pixel positions
 * arrive ready from the framework, and trackFor turns them into the points that the looks stroke
 * and centre their thumbs on. Colours come from slider.findColour or from constants, and the
 * brightness factor is read again at every paint instead of being stored. The side bar look also
 * builds the slider's text box and styles labels and text editors.
 */
#include "SliderLookAndFeels.h"

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/MenuDrawing.h"

namespace harlune
{

namespace
{
    // The start is the minimum end of the track (left or bottom), the end its maximum end, and
    // value lies between them at the slider position.
    struct Track
    {
        juce::Point<float> start, end, value;
        float width;
    };

    // The track geometry shared by the zoom, overtone and cross-fader looks.
    Track trackFor (const juce::Slider& slider, int x, int y, int width, int height, float sliderPos)
    {
        const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
        const auto fw = static_cast<float> (width), fh = static_cast<float> (height);

        // The track is a quarter of the cross dimension thick, at most 6 pixels: a height of 20
        // gives 5, a height of 40 gives 6.
        if (slider.isHorizontal())
            return { { fx, fy + fh / 2 }, { fx + fw, fy + fh / 2 }, { sliderPos, fy + fh / 2 }, juce::jmin (6.0f, 0.25f * fh) };

        // Since y grows downwards, a vertical track starts at the bottom edge, so the value part
        // rises from there to sliderPos.
        return { { fx + fw / 2, fy + fh }, { fx + fw / 2, fy }, { fx + fw / 2, sliderPos }, juce::jmin (6.0f, 0.25f * fw) };
    }

    // The rounded caps reach half the width beyond both points: a 6 pixel track covers 3 more
    // pixels at each end.
    void strokeTrack (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width, juce::Colour colour)
    {
        juce::Path path;
        path.startNewSubPath (from);
        path.lineTo (to);
        g.setColour (colour);
        g.strokePath (path, { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // These are defaults held by the look. A colour set on a slider itself wins, because the
    // drawing code asks the slider first.
    void setSliderColours (juce::LookAndFeel& laf, juce::uint32 thumb, juce::uint32 background)
    {
        laf.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
        laf.setColour (juce::Slider::backgroundColourId, juce::Colour (background));
    }

    // The dark rounded panel of the overtone slider and the cross-fader.
    void drawRangePanel (juce::Graphics& g, const juce::Slider& slider, float m)
    {
        // The panel covers the whole component, not just the slider area, so it also lies behind
        // the icons beside the cross-fader's track.
        const auto bounds = slider.getLocalBounds().toFloat();
        g.setColour (scaled (0xE6282828, m));
        g.fillRoundedRectangle (bounds, 4.0f);
        g.setColour (scaled (0x40232323, m));
        g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
    }

    // The outline is centred on the path's edge and drawn second, so its inner half covers the
    // fill and its outer half enlarges the shape: a width of 0.8 adds 0.4 on each side.
    void fillOutlined (juce::Graphics& g, const juce::Path& path, juce::Colour fill, juce::Colour outline, float width)
    {
        g.setColour (fill);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (width));
    }
}

// ---- ZoomSliderLookAndFeel

ZoomSliderLookAndFeel::ZoomSliderLookAndFeel()
{
    setSliderColours (*this, 0xFFBEBEBE, 0xFF1E1E1E);
    // Background and value track share one colour, so the thumb alone shows the position unless a
    // slider sets a track colour of its own.
    setColour (juce::Slider::trackColourId, juce::Colour (0xFF1E1E1E));
}

juce::Rectangle<float> ZoomSliderLookAndFeel::thumbArea (juce::Slider& slider, juce::Point<float> valuePoint)
{
    // The framework's radius serves as a full side length, not as half of one: on a horizontal
    // slider 10 gives a thumb 6 wide and 10 high.
    const auto r = static_cast<float> (getSliderThumbRadius (slider));
    const auto size = slider.isHorizontal() ? juce::Point<float> (0.6f * r, r) : juce::Point<float> (r, 0.6f * r);
    return juce::Rectangle<float> (size.x, size.y).withCentre (valuePoint);
}

void ZoomSliderLookAndFeel::drawPanelAndTracks (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider)
{
    const auto m = brightnessFactor();
    const auto w = static_cast<float> (slider.getWidth());
    const auto h = static_cast<float> (slider.getHeight());

    // The panel is measured from the component, while the tracks below use the rectangle passed
    // in, which the slider's layout may have made smaller.
    g.setColour (scaled (0xFF282828, m));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (scaled (0xBF232323, m));
    // The half-pixel inset keeps the 1 pixel outline inside the component, and jmax stops the size
    // from going negative when the slider has no width or height yet.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 1.0f);

    const auto t = trackFor (slider, x, y, width, height, sliderPos);
    // The background track must come first, as the value track is stroked over its lower part.
    strokeTrack (g, t.start, t.end, t.width, scaled (slider.findColour (juce::Slider::backgroundColourId), m));
    strokeTrack (g, t.start, t.value, t.width, scaled (slider.findColour (juce::Slider::trackColourId), m));
}

void ZoomSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    drawPanelAndTracks (g, x, y, width, height, sliderPos, slider);

    juce::Path thumb;
    // trackFor gets the same arguments as in drawPanelAndTracks, so the thumb's centre falls
    // exactly on the end of the value track.
    thumb.addRoundedRectangle (thumbArea (slider, trackFor (slider, x, y, width, height, sliderPos).value), 4.0f);
    // The thumb's fill and outline are not scaled, so it keeps its shade while panel and tracks
    // follow the brightness.
    fillOutlined (g, thumb, slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xFF282828), 0.8f);
}

// ---- MagZoomSliderLookAndFeel

MagZoomSliderLookAndFeel::MagZoomSliderLookAndFeel()
{
    // The base constructor has already run, so these values replace its own; only the thumb colour
    // really differs.
    setSliderColours (*this, 0xFFB4B4B4, 0xFF1E1E1E);
    setColour (juce::Slider::trackColourId, juce::Colour (0xFF1E1E1E));
}

void MagZoomSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                 float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    drawPanelAndTracks (g, x, y, width, height, sliderPos, slider);

    const auto r = static_cast<float> (getSliderThumbRadius (slider));
    juce::Path thumb;
    // Here too the radius is the full extent: 10 gives a circle 10 pixels across.
    thumb.addEllipse (juce::Rectangle<float> (r, r).withCentre (trackFor (slider, x, y, width, height, sliderPos).value));
    fillOutlined (g, thumb, slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xFF282828), 0.8f);
}

// ---- OvertoneMagSliderLookAndFeel

OvertoneMagSliderLookAndFeel::OvertoneMagSliderLookAndFeel()
{
    setSliderColours (*this, 0xFFAAAAAA, 0xFF141414);
    setColour (juce::Slider::trackColourId, juce::Colour (0xFF191414));
}

void OvertoneMagSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                                     juce::Slider& slider)
{
    drawRangePanel (g, slider, brightnessFactor());

    // The tracks of this slider keep their own colours whatever the brightness.
    const auto t = trackFor (slider, x, y, width, height, sliderPos);
    strokeTrack (g, t.start, t.end, t.width, slider.findColour (juce::Slider::backgroundColourId));
    strokeTrack (g, t.start, t.value, t.width, slider.findColour (juce::Slider::trackColourId));

    const auto fh = static_cast<float> (height);
    // This is half the height of a triangle. A slider area 20 high gives 7, so each triangle is 14
    // high and 10 long.
    const auto d = 0.35f * fh;
    const auto ky = t.value.y;
    juce::Path lower, upper;
    // The flat side stands on the value and the tip points away from the range. With a height of
    // 20 and a minimum at x = 40, the tip is at x = 30 and the flat side at x = 40. Both positions
    // are taken as x coordinates, so this drawing needs a horizontal slider.
    lower.addTriangle (minSliderPos - fh / 2, ky, minSliderPos, ky - d, minSliderPos, ky + d);
    upper.addTriangle (maxSliderPos + fh / 2, ky, maxSliderPos, ky - d, maxSliderPos, ky + d);
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);
    fillOutlined (g, lower, thumb, juce::Colour (0xFF191919), 1.0f);
    fillOutlined (g, upper, thumb, juce::Colour (0xFF191919), 1.0f);
}

// ---- CrossFaderLookAndFeel

CrossFaderLookAndFeel::CrossFaderLookAndFeel()
{
    // No track colour is needed, as drawLinearSlider strokes only the background track and leaves
    // the balance to the thumb.
    setSliderColours (*this, 0xFFAAAAAA, 0xFF141414);
}

juce::Slider::SliderLayout CrossFaderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // The margins of 22 pixels hold the two icons and keep the thumb's travel out of them: a
    // slider 200 wide runs from x = 22 to 178. Being equal, they also keep the centre mark in the
    // middle of the component. Below a width of 44 the area becomes empty instead of negative. The
    // text box bounds stay empty.
    layout.sliderBounds = { 22, 0, juce::jmax (0, slider.getWidth() - 44), slider.getHeight() };
    return layout;
}

void CrossFaderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto m = brightnessFactor();
    drawRangePanel (g, slider, m);

    // The singer: shoulders as an upper half circle over a bar, and a head.
    g.setColour (juce::Colour (0xFFAAAAAA));
    juce::Path shoulders;
    shoulders.startNewSubPath (15.0f, 14.0f);
    // The angle runs from a quarter turn down to minus a quarter turn, so x goes from 15 to 5
    // while y rises from 15.5 to 10.5 and returns. Steps of 0.05 end just short of the last angle,
    // at about -1.53, so the lineTo after the loop supplies the exact corner.
    for (auto a = juce::MathConstants<float>::halfPi; a > -juce::MathConstants<float>::halfPi; a -= 0.05f)
        shoulders.lineTo (10.0f + 5.0f * std::sin (a), 15.5f - 5.0f * std::cos (a));
    shoulders.lineTo (5.0f, 15.5f);
    shoulders.lineTo (5.0f, 14.0f);
    shoulders.closeSubPath();
    g.fillPath (shoulders);
    g.fillRect (5.0f, 14.0f, 10.0f, 2.0f);
    // The head is centred over the shoulders at x = 10 and ends at y = 10, half a pixel above
    // their top.
    g.fillEllipse (7.0f, 4.0f, 6.0f, 6.0f);

    // Two beamed notes at the right end.
    const auto c = static_cast<float> (slider.getWidth()) - 14.0f;
    // Only x follows the slider's width, the heights are fixed. At a width of 200, c is 186 and
    // the notes span 185.5 to 195, inside the right margin set by getSliderLayout.
    g.fillEllipse (c - 0.5f, 12.5f, 3.5f, 3.5f);
    g.fillEllipse (c + 5.5f, 11.0f, 3.5f, 3.5f);
    g.drawLine (c + 2.5f, 14.0f, c + 2.5f, 6.0f, 1.0f);
    g.drawLine (c + 8.5f, 12.0f, c + 8.5f, 4.5f, 1.0f);
    g.drawLine (c + 2.5f, 7.0f, c + 8.5f, 5.0f, 2.0f);

    // The centre mark, above and below the track.
    const auto cx = static_cast<float> (x) + static_cast<float> (width) / 2;
    g.setColour (juce::Colour (0xFFB4B4B4));
    // The gap from y = 6 to 14 leaves room for the track: in an area 20 high that is 5 thick and
    // covers 7.5 to 12.5.
    g.drawLine (cx, 1.0f, cx, 6.0f, 1.0f);
    g.drawLine (cx, 14.0f, cx, static_cast<float> (height) - 1.0f, 1.0f);

    // Track and thumb follow the mark, so the thumb covers the gap when it stands in the centre.
    const auto t = trackFor (slider, x, y, width, height, sliderPos);
    strokeTrack (g, t.start, t.end, t.width, scaled (slider.findColour (juce::Slider::backgroundColourId), m));

    const auto r = static_cast<float> (getSliderThumbRadius (slider));
    juce::Path thumb;
    thumb.addRoundedRectangle (juce::Rectangle<float> (0.6f * r, r).withCentre (t.value), 4.0f);
    fillOutlined (g, thumb, slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xFF191919), 0.8f);
}

// ---- SideBarSliderLookAndFeel

void SideBarSliderLookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Passes the wheel turn to the nearest enabled ancestor, with the event converted to that
    // component's coordinates. When the slider is disabled, the turn goes on to the first enabled
    // component above it; with none, it is dropped.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (p->isEnabled())
        {
            p->mouseWheelMove (e.getEventRelativeTo (p), wheel);
            return;
        }
    }
}

std::unique_ptr<juce::AccessibilityHandler> SideBarSliderLookAndFeel::SliderLabelComp::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::ignored);
}

void SideBarSliderLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // Scaling happens only while painting and the editor's stored colour stays as it was, so
    // repeated brightness changes do not add up.
    g.fillAll (scaled (editor.findColour (juce::TextEditor::backgroundColourId), brightnessFactor()));
}

void SideBarSliderLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    MenuDrawing::drawLabel (*this, g, label);
}

juce::Font SideBarSliderLookAndFeel::getLabelFont (juce::Label&)
{
    // The same font is returned for every label, whatever font the label itself was given.
    return juce::Font ("Helvetica", 11.5f, juce::Font::plain).withExtraKerningFactor (0.04f);
}

void SideBarSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                 float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                                 juce::Slider& slider)
{
    // The framework's version-4 slider, with the bar and track colours × m.
    const auto m = brightnessFactor();
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width), fh = static_cast<float> (height);

    // Bar styles have no thumb and return early. A horizontal bar fills from the left edge to
    // sliderPos, a vertical one from sliderPos down to the bottom: with y = 0, a height of 100 and
    // a position of 30, it is 70 high.
    if (slider.isBar())
    {
        g.setColour (scaled (slider.findColour (juce::Slider::trackColourId), m));
        g.fillRect (slider.isHorizontal() ? juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                                          : juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + (fh - sliderPos)));
        return;
    }

    const auto isTwoVal = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const auto isThreeVal = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    const auto horizontal = slider.isHorizontal();
    const auto t = trackFor (slider, x, y, width, height, sliderPos);

    strokeTrack (g, t.start, t.end, t.width, scaled (slider.findColour (juce::Slider::backgroundColourId), m));

    // With a single value these defaults stand: the value track runs from the start to sliderPos.
    // The thumbPoint is set and read only for three-value styles.
    juce::Point<float> minPoint = t.start, maxPoint = t.value, thumbPoint;
    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : minSliderPos };
        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : fw * 0.5f, horizontal ? fh * 0.5f : sliderPos };
        maxPoint = { horizontal ? maxSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : maxSliderPos };
    }

    // Two-value styles colour the span from minimum to maximum, three-value styles only that from
    // the minimum to the current value.
    strokeTrack (g, minPoint, isThreeVal ? thumbPoint : maxPoint, t.width, scaled (slider.findColour (juce::Slider::trackColourId), m));

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    // A two-value slider has no current value to mark, so it gets only the pointers below.
    if (! isTwoVal)
    {
        const auto thumbWidth = static_cast<float> (getSliderThumbRadius (slider));
        g.setColour (thumbColour);
        g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (isThreeVal ? thumbPoint : maxPoint));
    }

    if (isTwoVal || isThreeVal)
    {
        // The track is at most a quarter of the cross size, so sr equals t.width, half a pointer's
        // size, and each pointer is centred on its value.
        const auto sr = juce::jmin (t.width, (horizontal ? fh : fw) * 0.4f);
        if (horizontal)
        {
            // The minimum's pointer sits above the track and points down, the maximum's sits below
            // and points up, so both stay visible when the values meet. With y = 0 and a height of
            // 40 they cover 8 to 20 and 20 to 32; jmax and jmin keep them inside the area.
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + fh * 0.5f - t.width * 2.0f), t.width * 2.0f, thumbColour, 2);
            drawPointer (g, maxSliderPos - t.width, juce::jmin (fy + fh - t.width * 2.0f, fy + fh * 0.5f), t.width * 2.0f, thumbColour, 4);
        }
        else
        {
            // The vertical case puts the minimum's pointer left of the track, pointing right, and
            // the maximum's on the other side, pointing left.
            drawPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - t.width * 2.0f), minSliderPos - t.width, t.width * 2.0f, thumbColour, 1);
            drawPointer (g, juce::jmin (fx + fw - t.width * 2.0f, fx + fw * 0.5f), maxSliderPos - sr, t.width * 2.0f, thumbColour, 3);
        }
    }
}

// The caller, the slider, takes ownership of the returned label. Its colours are copied from the
// slider now, not looked up later.
juce::Label* SideBarSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SliderLabelComp();
    const auto isBar = slider.getSliderStyle() == juce::Slider::LinearBar || slider.getSliderStyle() == juce::Slider::LinearBarVertical;

    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // On a bar the text lies over the fill, so the label needs a transparent background to let the
    // bar show.
    label->setColour (juce::Label::backgroundColourId, isBar ? juce::Colours::transparentBlack
                                                             : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // The text editor colours are set on the label because it hands its explicitly set colours to
    // the editor it opens. On a bar that editor is about 70 % opaque (0xB2 of 0xFF), elsewhere
    // fully opaque whatever alpha the slider's colour has.
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (static_cast<juce::uint8> (isBar ? 0xB2 : 0xFF)));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

} // namespace harlune
