#pragma once

#include "ui/widgets/ButtonPalette.h"

#include <vector>

namespace harlune
{

/** The shared drawing of the button family: backgrounds, icon colour rules and the small path
    helpers the icons are built from. Coordinates are button pixels; w and h its size. */
namespace ButtonPainters
{
    /** True when the button or any of its ancestors is disabled. */
    inline bool isDisabled (const juce::Component& c) { return ! c.isEnabled(); }

    /** Fills (0, 0, w, h) as a rounded rectangle with a two-stop linear gradient from (0, 0). */
    void fillGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                       juce::Point<float> end, float corner);

    /** End point of the short slanted fade over the top 20 pixels. */
    inline juce::Point<float> shortFadeEnd() noexcept { return { 4.0f, 20.0f }; }

    /** The toggle background (DefaultToggleButton::drawBackground): active = on or down. */
    void drawToggleBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool active);

    /** The edit background (DefaultEditButton::drawBackground). */
    void drawEditBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed);

    /** The transport background; the play button's variant fills and outlines an ellipse. */
    void drawTransportBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool down, bool circle);

    /** The variants of the raised background. */
    enum class Raised { raised, raisedLight, overlay, overviewOverlay, clipOrder, zoom, bell, tab };

    /** Draws a raised variant; `active` is the state in which the variant uses its active
        gradient (on or down for most, down only for zoom, on only for tab, never for bell). */
    void drawRaisedBackground (juce::Graphics& g, juce::Rectangle<float> bounds, Raised variant, bool active);

    /** Icon colour rules. */
    enum class Rule { transport, mode, cycle, selector };
    juce::Colour iconColour (Rule rule, const juce::Button& button, bool highlighted);

    /** Strokes with mitred joints and butt ends (the icons' default). */
    void stroke (juce::Graphics& g, const juce::Path& path, float width);

    /** A straight line of the given width, mitred and butt-ended. */
    void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float width);

    /** Draws a short text icon ("+", "-", "x" and the like): "Helvetica", centred in the bounds,
        shortened with an ellipsis when too long. */
    void drawTextIcon (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, float fontHeight);

    /** A polyline through twenty samples (0 to 1): x = x0 + i × step, y = top + (h − 2 top)(1 − v). */
    juce::Path curvePath (const std::vector<float>& samples, float x0, float step, float top, float h);

    /** The samples of the three curve icons. */
    std::vector<float> logisticSamples();
    std::vector<float> sinSquaredSamples();

    /** The 20-point periodic Hann window of the magnitude switch's bells. */
    std::vector<float> hannSamples();

    /** A chevron (a → b → c), width 1.25, rounded joints and ends. */
    void drawChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c);
}

} // namespace harlune
