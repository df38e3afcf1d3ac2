/*
 * Paints icon buttons in a fixed sequence: background first where there is one, then the icon
 * colour on the graphics context, then the shapes in that colour. A background drawn later would
 * cover the icon. Shapes are placed by fixed insets from the edges, so a larger button stretches
 * the icon while its margins stay. The two curve icons are cached instead: the constructor gets
 * the samples, resized turns them into a path and paintButton strokes it. Keys named in the
 * tooltips are text only; no shortcut is bound here.
 */
#include "ControlBarButtons.h"

#include "ui/widgets/ButtonPainters.h"
#include "ui/widgets/Icons.h"

namespace harlune
{

using namespace ButtonPainters;

namespace
{
    // The filled arrowhead of the undo, redo and history icons.
    void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
    {
        // The head takes whatever colour g holds at the time, so callers set the icon colour
        // before calling.
        juce::Path head;
        head.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (head);
    }

    // The undo and redo arcs around the button's centre; angles clockwise from twelve o'clock.
    juce::Path undoArc (const juce::Button& b, float from, float to)
    {
        const auto w = static_cast<float> (b.getWidth());
        const auto h = static_cast<float> (b.getHeight());
        // The radii leave 8 pixels free at the sides and 6 at top and bottom. At 30 × 26 both are
        // 7, so the arc stays within x = 8 to 22 and y = 6 to 20.
        const auto rx = (w - 16) / 2, ry = (h - 12) / 2;
        juce::Path arc;
        // Cosine is subtracted because y grows downwards: angle 0 gives the top point and 1.57 the
        // rightmost one.
        arc.startNewSubPath (w / 2 + rx * std::sin (from), h / 2 - ry * std::cos (from));
        addArcSegments (arc, w / 2, h / 2, rx, ry, from, to);
        return arc;
    }
}

NoteModeButton::NoteModeButton() : DefaultToggleButton ("Note View")
{
    setTooltip ("Note View");
    // juce::Button asks for keyboard focus in its own constructor, so it has to be switched off
    // again here.
    setWantsKeyboardFocus (false);
}

void NoteModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // drawBackground adds the toggle state itself, so passing down is enough for a switched-on
    // button to look active.
    drawBackground (g, down);
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    // Width and height lose twice the insets of 6 and 8, which centres the outline: a 30 × 26
    // button gets one of 18 × 10.
    g.drawRoundedRectangle (6.0f, 8.0f, static_cast<float> (getWidth() - 12), static_cast<float> (getHeight() - 16), 5.0f, 1.3f);
}

LineModeButton::LineModeButton (ColourModeMenuOwner& menuOwner)
    : PressAndHoldButton<DefaultToggleButton> ("Pitch Track View"), owner (menuOwner), samples (logisticSamples())
{
    setTooltip ("Pitch Track View");
    setWantsKeyboardFocus (false);
}

void LineModeButton::resized()
{
    const auto w = static_cast<float> (getWidth());
    // At 34 × 26 the step is 1, so the twenty samples lie at x = 7 to 26; a sample of 1 lands at y
    // = 7 and a sample of 0 at y = 19.
    icon = curvePath (samples, 7.0f, (w - 14.0f) / 20.0f, 7.0f, static_cast<float> (getHeight()));
}

void LineModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A right press opens the menu and is no press of the button: no pressed look for it.
    drawBackground (g, down && ! isRightPress());
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    stroke (g, icon, 1.3f);

    if (highlighted)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        drawChevron (g, { w - 7, h - 8 }, { w - 9, h - 5.5f }, { w - 11, h - 8 });
    }
}

PitchShiftButton::PitchShiftButton() : DefaultToggleButton ("Pitch / Amplitude Mode")
{
    setTooltip ("Pitch / Amplitude Mode (Shortcut: 1)");
    setWantsKeyboardFocus (false);
}

void PitchShiftButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto c = static_cast<float> (getWidth()) / 2;
    const auto h = static_cast<float> (getHeight());
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    stroke (g, doubleArrow ({ c, h - 5 }, { c, 5 }, 4, 4), 1.3f);
}

TimeStretchButton::TimeStretchButton() : DefaultToggleButton ("Timing Mode")
{
    setTooltip ("Timing Mode (Shortcut: 2)");
    setWantsKeyboardFocus (false);
}

void TimeStretchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto w = static_cast<float> (getWidth());
    // Here c is half the height, the arrow's level; in PitchShiftButton it is half the width.
    const auto c = static_cast<float> (getHeight()) / 2;
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    stroke (g, doubleArrow ({ 6, c }, { w - 6, c }, 4, 4), 1.3f);
}

FreeDrawButton::FreeDrawButton() : DefaultToggleButton ("Pitch Drawing Mode"), samples (sinSquaredSamples())
{
    setTooltip ("Pitch Drawing Mode (Shortcut: 3)");
    setWantsKeyboardFocus (false);
}

void FreeDrawButton::resized()
{
    const auto w = static_cast<float> (getWidth());
    // At w = 63 the step is 2 and the samples lie at x = 10.5 to 48.5. Samples 0 and 1 map to y =
    // h − 8 and y = 8, the centre heights of the two rings in paintButton, so change the 8
    // together with the rings.
    icon = curvePath (samples, 10.5f, (w - 20.0f) / 21.5f, 8.0f, static_cast<float> (getHeight()));
}

void FreeDrawButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    stroke (g, icon, 1.3f);
    // drawEllipse takes the enclosing box: the rings are 4 across, centred at (9, h − 8) and (w −
    // 9, 8).
    g.drawEllipse (7, h - 10, 4, 4, 1.0f);
    g.drawEllipse (w - 11, 6, 4, 4, 1.0f);
}

FreeSelectionButton::FreeSelectionButton() : DefaultToggleButton ("Temporary Note Mode")
{
    setTooltip ("Temporary Note Mode (Shortcut: 4)");
    setWantsKeyboardFocus (false);
}

void FreeSelectionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    // Half-pixel positions put 1-pixel strokes on whole pixels at a scale of 1: the bar at 6.5
    // covers 6 to 7, the frame edge at 8.5 covers 8 to 9, and one pixel stays empty between them.
    g.drawRoundedRectangle (8.5f, 9.5f, w - 17, h - 19, 2.5f, 1.0f);
    line (g, 6.5f, 5, 6.5f, h - 5, 1.0f);
    line (g, w - 6.5f, 5, w - 6.5f, h - 5, 1.0f);
}

HarmonizerButton::HarmonizerButton() : DefaultToggleButton ("Harmony Mode")
{
    setTooltip ("Harmony Mode (Shortcut: 5)");
    setWantsKeyboardFocus (false);
}

void HarmonizerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    line (g, 8, 9.5f, w - 8, 9.5f, 1.3f);
    line (g, 8, h - 9.5f, w - 8, h - 9.5f, 1.3f);
}

NoteSeparationButton::NoteSeparationButton() : DefaultToggleButton ("Notes +/- Mode")
{
    setTooltip ("Notes +/- Mode (Shortcut: 9 or temporary N)");
    setWantsKeyboardFocus (false);
}

void NoteSeparationButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto c = static_cast<float> (getWidth()) / 2;
    const auto h = static_cast<float> (getHeight());
    juce::Path p;
    // Each bar is its own subpath, so no line joins them. The plus is 7 × 7 around (c + 0.5, 8.5):
    // at a width of 30 it runs from x = 12 to 19 and crosses at 15.5. The minus is measured from
    // the bottom edge and moves with the height.
    p.startNewSubPath (c - 3, 8.5f); p.lineTo (c + 4, 8.5f);
    p.startNewSubPath (c + 0.5f, 5); p.lineTo (c + 0.5f, 12);
    p.startNewSubPath (c - 3, h - 7.5f); p.lineTo (c + 4, h - 7.5f);
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    stroke (g, p, 1.3f);
}

void UndoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto c = static_cast<float> (getHeight()) / 2;
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    // The arc starts at nine o'clock (−1.57) and runs clockwise over the top to six o'clock
    // (3.14). The arrowhead sits at its start, with the tip at (8, c + 4) just below the first
    // point (8, c).
    stroke (g, undoArc (*this, -1.57f, 3.14f), 1.3f);
    fillTriangle (g, 5, c, 8, c + 4, 11, c);
}

void RedoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = static_cast<float> (getWidth());
    const auto c = static_cast<float> (getHeight()) / 2;
    g.setColour (iconColour (Rule::mode, *this, highlighted));
    // 7.85 is three o'clock plus a full turn. Starting above the end angle makes the arc run
    // anticlockwise over the top to six o'clock, mirroring undo; from 1.57 it would be just the
    // lower right quarter.
    stroke (g, undoArc (*this, 7.85f, 3.14f), 1.3f);
    fillTriangle (g, w - 5, c, w - 8, c + 4, w - 11, c);
}

UndoRedoButton::UndoRedoButton() : DefaultToggleButton ("Undo/Redo History")
{
    setTooltip ("Undo/Redo History (Shortcut: E)");
    setWantsKeyboardFocus (false);
}

void UndoRedoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBackground (g, down);
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (iconColour (Rule::mode, *this, highlighted));

    juce::Path p;
    // Each subpath is an L whose end lies one pixel inside its arrowhead, so no gap shows: the
    // first stops at h − 12.5, and its head reaches from h − 13.5 to the tip at h − 9.5.
    p.startNewSubPath (w - 8.5f, 7.5f); p.lineTo (8.5f, 7.5f); p.lineTo (8.5f, h - 12.5f);
    p.startNewSubPath (8.5f, h - 6.5f); p.lineTo (w - 8.5f, h - 6.5f); p.lineTo (w - 8.5f, 13.5f);
    stroke (g, p, 1.0f);
    // Each tip stops 3 pixels short of the other L's horizontal line, which keeps the two arrows
    // apart.
    fillTriangle (g, 8.5f, h - 9.5f, 5.5f, h - 13.5f, 11.5f, h - 13.5f);
    fillTriangle (g, w - 8.5f, 10.5f, w - 11.5f, 14.5f, w - 5.5f, 14.5f);
}

SideBarButton::SideBarButton() : DefaultToggleButton ("Show SideBar")
{
    setTooltip ("Show SideBar (Options, Shortcut: 0)");
    setWantsKeyboardFocus (false);
}

void SideBarButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // drawRaisedBackground and the icon colour need the combined state, which drawBackground works
    // out only for itself.
    const auto active = getToggleState() || down;
    drawBackground (g, down);
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::raisedLight, active);

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (active ? juce::Colour (0xFFE6E6E6) : paletteColour (PaletteIndex::iconNormal));
    g.drawRect (juce::Rectangle<float> (6, 7, w - 12, h - 14), 0.9f);
    // The divider is tied to the left edge: it covers x = 14.5 to 16.5 whatever the width.
    line (g, 15.5f, 9, 15.5f, h - 9, 2.0f);
}

void BurgerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    drawRaisedBackground (g, getLocalBounds().toFloat(), Raised::raisedLight, down);
    const auto w = static_cast<float> (getWidth());
    g.setColour (paletteColour (PaletteIndex::iconNormal));
    // These heights are fixed and do not follow getHeight(): the middle line is centred only in a
    // button 25 pixels high.
    for (auto y : { 7.5f, 12.5f, 17.5f })
        line (g, 6, y, w - 6, y, 1.3f);
}

} // namespace harlune
