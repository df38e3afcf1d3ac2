// The history popup's list: hovering, selecting and painting.

#include "ui/views/UndoRedoHistory.h"

#include "ui/widgets/BrightnessManager.h"

#include <cmath>

namespace harlune
{

UndoRedoHistoryComponent::UndoRedoHistoryComponent (UndoRedoHistory& o)
    : font (juce::Font ("Helvetica", 10.5f, juce::Font::plain).withExtraKerningFactor (0.04f)), owner (o)
{
    setSize (126, 25);
}

// The usable height is shared evenly among the entries and rounded to the nearest line. With 3
// entries in a list 66 px high, y = 45 gives (45 - 2) / 60 * 3 = 2.15, hence position 2. An empty
// list returns before the division, and a point half a row or more above the top line gives -1.
int UndoRedoHistoryComponent::positionAt (float y) const
{
    const int n = getNumEntries();
    if (n == 0)
        return -1;
    const double p = (double) (y - topMargin) / (double) (getHeight() - topMargin - bottomMargin) * n;
    const int rounded = (int) std::round (p);
    return rounded < 0 ? -1 : rounded;
}

void UndoRedoHistoryComponent::updateHoverFlags()
{
    // Positions count the undone steps from the top, so a hover line below the current one means
    // undo and one above it means redo. Equal positions leave both flags false.
    undoHover = hoverPosition != -1 && hoverPosition > currentPosition;
    redoHover = hoverPosition != -1 && hoverPosition < currentPosition;
    owner.undoHighlighted = undoHover;
    owner.redoHighlighted = redoHover;
}

void UndoRedoHistoryComponent::applyHover()
{
    // The local copies keep target and distance fixed even if the owner's call changes the
    // members. From current 1 to hover 3 it undoes 2 steps, from 3 to 1 it redoes 2; equal
    // positions only clear the hover.
    const int h = hoverPosition, c = currentPosition;
    if (h == -1)
        return;
    if (h > c)
        owner.owner.undoHistorySteps (h - c);
    else if (h < c)
        owner.owner.redoHistorySteps (c - h);
    currentPosition = h;
    hoverPosition = -1;
}

void UndoRedoHistoryComponent::hoverAt (float y)
{
    hoverPosition = positionAt (y);
    updateHoverFlags();
    owner.repaint();
    repaint();
}

void UndoRedoHistoryComponent::mouseMove (const juce::MouseEvent& e)
{
    // A set flag swallows one move, so the hover position stays as it was until the move after it.
    if (skipNextMove)
    {
        skipNextMove = false;
        return;
    }
    hoverAt (e.position.y);
}

void UndoRedoHistoryComponent::mouseExit (const juce::MouseEvent&)
{
    hoverPosition = -1;
    updateHoverFlags();
    owner.repaint();
    repaint();
}

void UndoRedoHistoryComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() >= 2)
    {
        // The first click of the pair has already moved the document.
        owner.hide();
        return;
    }
    applyHover();
    undoHover = redoHover = false;
    owner.undoHighlighted = owner.redoHighlighted = false;
    owner.repaint();
    // The hover is worked out again, now against the position just applied. With the pointer still
    // on that line both are equal, so no bracket is drawn until it moves on.
    hoverAt (e.position.y);
}

void UndoRedoHistoryComponent::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const float w = (float) getWidth();

    // 1.
    g.fillAll (scaled (0xFF282828, m));

    // 2. The bracket from the current line to the hover line.
    const float c = (float) (topMargin + rowHeight * currentPosition) - 0.5f;
    if (hoverPosition != -1 && hoverPosition != currentPosition)
    {
        // The half pixel lets a 1 px stroke fill one pixel row: position 1 lies at 2 + 20 - 0.5 =
        // 21.5 and covers 21 to 22.
        const float f = (float) (topMargin + rowHeight * hoverPosition) - 0.5f;
        const bool redo = f < c;
        const float d = redo ? 3.0f : -3.0f;   // from the hover line towards the current one
        juce::Path bracket;
        bracket.startNewSubPath (5.5f, c);
        bracket.lineTo (5.5f, f + d);
        // Quarter circles as segments of 0.05 rad, points (centre x + 3 sin a, centre y - 3 cos a).
        auto corner = [&bracket] (float cx, float cy, float from, float to)
        {
            // The undo corners run towards smaller angles and need a negative step. The loop stops
            // short of the end angle; the last segment lands on it.
            const float step = to > from ? 0.05f : -0.05f;
            for (float a = from; step > 0 ? a < to : a > to; a += step)
                bracket.lineTo (cx + 3.0f * std::sin (a), cy - 3.0f * std::cos (a));
            bracket.lineTo (cx + 3.0f * std::sin (to), cy - 3.0f * std::cos (to));
        };
        const float pi = juce::MathConstants<float>::pi;
        if (redo)
        {
            corner (8.5f, f + 3.0f, -0.5f * pi, 0.0f);
            bracket.lineTo (w - 8.5f, f);
            corner (w - 8.5f, f + 3.0f, 0.0f, 0.5f * pi);
        }
        else
        {
            corner (8.5f, f - 3.0f, -0.5f * pi, -pi);
            bracket.lineTo (w - 8.5f, f);
            corner (w - 8.5f, f - 3.0f, pi, 0.5f * pi);
        }
        bracket.lineTo (w - 5.5f, c);
        g.setColour (juce::Colour (redo ? 0xFF6464F0 : 0xFFDC5064));
        g.strokePath (bracket, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // 3.
    g.setFont (font);
    const int n = getNumEntries();
    if (n == 0)
    {
        g.setColour (juce::Colour (0xFF8C8C8C));
        g.drawText ("History Empty", 0, topMargin, getWidth(), rowHeight, juce::Justification::centred, false);
        return;
    }

    // 4.
    g.setColour (juce::Colour (0xFFC8C8C8));
    g.drawLine (3.0f, c, w - 3.0f, c, 1.0f);

    // 5. Row r shows entry n - 1 - r.
    const int h = hoverPosition;
    for (int r = 0; r < n; ++r)
    {
        // Rows above the current line are undone steps. With 4 entries, current 2 and hover 1, row
        // 0 stays grey and row 1 turns blue, as redo would restore it. With hover 3, row 2 turns
        // red, as undo would remove it.
        juce::uint32 colour = 0xFFF0F0F0;
        if (r < currentPosition)
            colour = (h == -1 || r < h) ? 0xFF787878 : 0xFF6464F0;
        else if (r < h)
            colour = 0xFFDC5064;
        g.setColour (juce::Colour (colour));
        const auto& [label, time] = entries[(size_t) (n - 1 - r)];
        const int y = topMargin + rowHeight * r;
        g.drawText (label, 10, y, getWidth() - 20, rowHeight, juce::Justification::centredLeft, true);
        g.drawText (time, 10, y, getWidth() - 20, rowHeight, juce::Justification::centredRight, true);
    }
}

} // namespace harlune
