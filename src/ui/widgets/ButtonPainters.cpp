/*
 * Paints button backgrounds and supplies the colours, strokes and curves for the icons on them. A
 * background painter picks its colours by state, fills the shape with a gradient or a flat colour
 * and then strokes the outline on top. The edit and raised backgrounds multiply their colours by
 * the current brightness factor, while the toggle and transport ones use the palette's colours as
 * they are returned. For curve icons, the sample functions yield 20 heights that curvePath turns
 * into a path for stroking.
 */
#include "ButtonPainters.h"

#include "ui/widgets/BrightnessManager.h"

#include <cmath>

namespace harlune::ButtonPainters
{

void fillGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                   juce::Point<float> end, float corner)
{
    // The gradient starts at the graphics origin, not at the area's corner, so the area is
    // expected to begin at (0, 0). Past the end point the bottom colour simply continues.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, end.x, end.y, false));
    g.fillRoundedRectangle (area, corner);
}

void drawToggleBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool active)
{
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (active)
    {
        fillGradient (g, bounds, paletteColour (PaletteIndex::activeBackgroundTop),
                      paletteColour (PaletteIndex::activeBackgroundBottom), shortFadeEnd(), 1.0f);
        // The inner panel is inset by 3 px at the sides and 2 px above and below: a 30 x 24 button
        // gets one of 24 x 20.
        const juce::Rectangle<float> panel (3.0f, 2.0f, w - 6.0f, h - 4.0f);
        g.setColour (juce::Colour (0xFF646464));
        g.fillRoundedRectangle (panel, 2.0f);
        g.setColour (juce::Colour (0xFF6C6C6C));
        g.drawRoundedRectangle (panel, 2.0f, 0.7f);
    }
    else
    {
        fillGradient (g, bounds, paletteColour (PaletteIndex::backgroundTop),
                      paletteColour (PaletteIndex::backgroundBottom), shortFadeEnd(), 1.0f);
    }

    g.setColour (paletteColour (PaletteIndex::outline));
    g.drawRoundedRectangle (bounds, 3.0f, 1.6f);
}

void drawEditBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed)
{
    const auto m = brightnessFactor();

    if (pressed)
    {
        g.setColour (scaled (paletteColour (PaletteIndex::editPressed), m));
        g.fillRoundedRectangle (bounds, 3.5f);
    }
    else
    {
        fillGradient (g, bounds, scaled (paletteColour (PaletteIndex::editTop), m),
                      scaled (paletteColour (PaletteIndex::editBottom), m), { 0.0f, bounds.getHeight() }, 3.5f);
    }

    g.setColour (scaled (paletteColour (PaletteIndex::editOutline), m));
    g.drawRoundedRectangle (bounds, 3.5f, 1.0f);
}

void drawTransportBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool down, bool circle)
{
    const auto top = paletteColour (down ? PaletteIndex::activeBackgroundTop : PaletteIndex::backgroundTop);
    const auto bottom = paletteColour (down ? PaletteIndex::activeBackgroundBottom : PaletteIndex::backgroundBottom);
    // Both shapes share this gradient. It has to be used for the fill before setColour replaces it
    // for the outline.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 4.0f, 20.0f, false));

    if (circle)
    {
        // One pixel of inset keeps the whole 1 px outline, half of which lies outside the ellipse,
        // within the bounds.
        const auto ellipse = bounds.reduced (1.0f);
        g.fillEllipse (ellipse);
        g.setColour (paletteColour (PaletteIndex::outline));
        g.drawEllipse (ellipse, 1.0f);
        return;
    }

    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (paletteColour (PaletteIndex::outline));
    g.drawRoundedRectangle (bounds, 3.0f, 1.6f);
}

namespace
{
    // The table rows below fill these fields by position, so a new or moved field means changing
    // every row. normalFullHeight lets the normal gradient run down to the button's height;
    // otherwise it ends at shortFadeEnd, as the active one does for each variant that has one.
    struct RaisedColours
    {
        juce::uint32 activeTop, activeBottom, normalTop, normalBottom, outline;
        bool normalFullHeight;
        float fillCorner, outlineCorner, outlineWidth;
    };

    RaisedColours raisedColours (Raised variant)
    {
        switch (variant)
        {
            case Raised::raised:          return { 0xFF2D2D2D, 0xFF282828, 0xFF373737, 0xFF2D2D2D, 0xFF282828, true, 1.0f, 3.0f, 1.6f };
            case Raised::raisedLight:     return { 0xFF2D2D2D, 0xFF282828, 0xFF3C3C3C, 0xFF373737, 0xFF282828, false, 1.0f, 3.0f, 1.6f };
            case Raised::overlay:         return { 0xFF2D2D2D, 0xFF282828, 0xFF323232, 0xFF282828, 0xFF282828, true, 1.0f, 3.0f, 1.6f };
            case Raised::overviewOverlay: return { 0xFF2D2D2D, 0xFF282828, 0xFF323232, 0xFF282828, 0xFF232323, true, 1.0f, 3.0f, 1.6f };
            case Raised::clipOrder:       return { 0xFF282828, 0xFF232323, 0xFF2B2B2B, 0xFF282828, 0xFF242424, true, 5.0f, 5.0f, 1.0f };
            case Raised::zoom:            return { 0xFF272727, 0xFF232323, 0xFF2E2E2E, 0xFF282828, 0xFF232323, true, 2.5f, 2.5f, 1.6f };
            case Raised::bell:            return { 0xFF2D2D2D, 0xFF232323, 0xFF2D2D2D, 0xFF232323, 0xFF282828, true, 1.0f, 3.0f, 1.6f };
            case Raised::tab:             return { 0xFF414141, 0xFF373737, 0xFF323232, 0xFF282828, 0xFF282828, true, 1.0f, 0.0f, 1.6f };
        }
        // Reached only by a value outside the enumerators. The recursion ends after one call,
        // because Raised::raised has its own case.
        return raisedColours (Raised::raised);
    }
}

void drawRaisedBackground (juce::Graphics& g, juce::Rectangle<float> bounds, Raised variant, bool active)
{
    const auto m = brightnessFactor();
    const auto c = raisedColours (variant);
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    // The bell keeps its normal gradient in every state.
    if (active && variant != Raised::bell)
        fillGradient (g, bounds, scaled (c.activeTop, m), scaled (c.activeBottom, m), shortFadeEnd(), c.fillCorner);
    else
        fillGradient (g, bounds, scaled (c.normalTop, m), scaled (c.normalBottom, m),
                      c.normalFullHeight ? juce::Point<float> (0.0f, h) : shortFadeEnd(), c.fillCorner);

    g.setColour (scaled (c.outline, m));

    // The edges are drawn from (0, 0) to w and h, so the bounds must start at the origin. Each
    // stroke is centred on its edge, which leaves half of its 1.6 px inside.
    if (variant == Raised::tab)
    {
        // A tab has no bottom edge: it opens into the page below it.
        line (g, 0.0f, 0.0f, w, 0.0f, c.outlineWidth);
        line (g, 0.0f, 0.0f, 0.0f, h, c.outlineWidth);
        line (g, w, 0.0f, w, h, c.outlineWidth);
        return;
    }

    g.drawRoundedRectangle (bounds, c.outlineCorner, c.outlineWidth);
}

// Where a rule looks at the disabled state, that state wins over highlighting. The mode rule
// ignores it, the cycle rule ignores highlighting, and the selector rule treats a button that is
// on like a highlighted one.
juce::Colour iconColour (Rule rule, const juce::Button& button, bool highlighted)
{
    const auto disabled = isDisabled (button);
    const auto on = button.getToggleState();
    const auto normal = paletteColour (PaletteIndex::iconNormal);

    switch (rule)
    {
        case Rule::transport:
            if (disabled) return paletteColour (PaletteIndex::iconDisabled);
            return highlighted ? paletteColour (PaletteIndex::iconHighlighted) : normal;

        case Rule::mode:
            return highlighted ? paletteColour (PaletteIndex::iconHighlighted) : normal;

        case Rule::cycle:
            // A disabled cycle button still shows whether it is on, by a grey of its own.
            if (disabled) return on ? juce::Colour (0xFFA0A0A0) : paletteColour (PaletteIndex::iconDisabled);
            return normal;

        case Rule::selector:
            if (disabled) return juce::Colour (0xFF8C8C8C);
            return (highlighted || on) ? juce::Colour (0xFFC8C8C8) : normal;
    }

    return normal;
}

void stroke (juce::Graphics& g, const juce::Path& path, float width)
{
    // Butt ends stop exactly at the path's end points, and mitred joints keep corners sharp.
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
{
    juce::Path path;
    path.startNewSubPath (x1, y1);
    path.lineTo (x2, y2);
    stroke (g, path, width);
}

// The text takes the colour already set in g, so the caller sets it first. The font stays changed
// afterwards.
void drawTextIcon (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, float fontHeight)
{
    g.setFont (juce::Font ("Helvetica", fontHeight, juce::Font::plain));
    g.drawText (text, bounds, juce::Justification::centred, true);
}

juce::Path curvePath (const std::vector<float>& samples, float x0, float step, float top, float h)
{
    juce::Path path;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto x = x0 + static_cast<float> (i) * step;
        // Sample 1 lies at top and sample 0 at h - top, since y grows downwards. With h = 20 and
        // top = 4, the samples 0, 0.5 and 1 give y = 16, 10 and 4. No samples give an empty path.
        const auto y = top + (h - 2.0f * top) * (1.0f - samples[i]);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

std::vector<float> logisticSamples()
{
    std::vector<float> v (20);
    // Dividing by 19 makes the exponent's range end exactly at 8 for the last sample, so the curve
    // climbs from about 0.0003 to 0.9997, symmetric about 0.5.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 1.0f / (1.0f + std::exp (-(-8.0f + 16.0f * static_cast<float> (i) / 19.0f)));
    return v;
}

std::vector<float> sinSquaredSamples()
{
    std::vector<float> v (20);
    for (size_t i = 0; i < v.size(); ++i)
    {
        // These angles cover the rising half of a 40-point Hann window: sample 0 is 0 and sample
        // 19, at 19 pi / 39, is about 0.998, just short of the peak.
        const auto s = std::sin (static_cast<float> (i) * juce::MathConstants<float>::pi / 39.0f);
        v[i] = s * s;
    }
    return v;
}

std::vector<float> hannSamples()
{
    std::vector<float> v (20);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * static_cast<float> (i) / 20.0f));
    return v;
}

// The middle point b is the tip. Joint and ends are rounded here, unlike those of stroke, and the
// colour is the one already set in g.
void drawChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    g.strokePath (path, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace harlune::ButtonPainters
