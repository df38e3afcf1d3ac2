// The handles around the hovered note (edge handles with their icons, the preview-sound and
// auto-cycle buttons below it) and the readout bubble of a handle drag.

#include "ui/trackpanel/TrackPanel.h"

#include "ui/widgets/BrightnessManager.h"

#include "ui/widgets/Icons.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // The value none asks handleShape for a plain rectangle.
    enum class Corner { topLeft, topRight, bottomLeft, bottomRight, none };

    /** A rectangle with one corner rounded by an arc of straight segments every 0.05 rad. */
    juce::Path handleShape (juce::Rectangle<float> r, Corner corner, float radius)
    {
        juce::Path p;
        // An empty rectangle takes this way out too, so no arc with a radius of zero is built.
        if (corner == Corner::none || r.isEmpty())
        {
            p.addRectangle (r);
            return p;
        }

        // The radius is limited to the shorter side, so the arc cannot reach beyond the rectangle.
        const float rad = std::min ({ radius, r.getWidth(), r.getHeight() });
        const float l = r.getX(), t = r.getY(), rt = r.getRight(), b = r.getBottom();
        const float pi = juce::MathConstants<float>::pi;
        // Angles: 0 straight up, growing clockwise (the framework's convention).
        switch (corner)
        {
            // Each case starts at a square corner and runs clockwise through the arc, whose start
            // angle matches the end of the line before it. Here -pi / 2 points left from the arc's
            // centre, which is exactly (l, t + rad). A changed angle or order would make the
            // outline cross itself.
            case Corner::topLeft:
                p.startNewSubPath (l, b);
                p.lineTo (l, t + rad);
                addArcSegments (p, l + rad, t + rad, rad, rad, -pi / 2.0f, 0.0f);
                p.lineTo (rt, t);
                p.lineTo (rt, b);
                break;
            case Corner::topRight:
                p.startNewSubPath (l, t);
                p.lineTo (rt - rad, t);
                addArcSegments (p, rt - rad, t + rad, rad, rad, 0.0f, pi / 2.0f);
                p.lineTo (rt, b);
                p.lineTo (l, b);
                break;
            case Corner::bottomRight:
                p.startNewSubPath (rt, t);
                p.lineTo (rt, b - rad);
                addArcSegments (p, rt - rad, b - rad, rad, rad, pi / 2.0f, pi);
                p.lineTo (l, b);
                p.lineTo (l, t);
                break;
            case Corner::bottomLeft:
                p.startNewSubPath (rt, b);
                p.lineTo (l + rad, b);
                addArcSegments (p, l + rad, b - rad, rad, rad, pi, 1.5f * pi);
                p.lineTo (l, t);
                p.lineTo (rt, t);
                break;
            case Corner::none:
                break;
        }
        p.closeSubPath();
        return p;
    }
}

// In the reduced form the six edge handles and their icons are left out, and the round buttons sit
// 14 pixels closer to the note.
void TrackPanel::paintNoteHandles (juce::Graphics& g, bool reduced)
{
    const float b = brightnessFactor();
    const auto area = hoverArea.toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float t = w / 3.0f, cx = x + w / 2.0f;
    const float S = handleStripHeight, G = handleSideGap, A = handleSize;

    const auto fill = scaled (0xCC282828, b);
    const auto hoveredFill = juce::Colour (0xD9787878);
    const auto icon = juce::Colour (0xFFE6E6E6);

    if (! reduced)
    {
        // 1. The six edge handles, all fills first, then all outlines.
        struct Handle { int number; juce::Rectangle<float> r; Corner corner; };
        // The numbers are compared with hoveredHandle, so they have to stay with their rectangles,
        // while the order in the list is free. The outer handles are G narrower than a third: with
        // w = 120 and G = 2 the three span 0 to 38, 40 to 80 and 82 to 120.
        const Handle handles[] {
            { 1, { x, y, t - G, S }, Corner::topLeft },
            { 0, { x + t, y, t, S }, Corner::none },
            { 2, { x + 2.0f * t + G, y, t - G, S }, Corner::topRight },
            { 5, { x, y + h - S, t - G, S }, Corner::bottomLeft },
            { 3, { x + t, y + h - S, t, S }, Corner::none },
            { 4, { x + 2.0f * t + G, y + h - S, t - G, S }, Corner::bottomRight },
        };
        std::vector<juce::Path> shapes;
        for (const auto& handle : handles)
            shapes.push_back (handleShape (handle.r, handle.corner, S));

        // Filling first means that no fill can paint over the outline of a neighbour. The index
        // links a shape to its handle, as both lists have the same order.
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            g.setColour (handles[i].number == hoveredHandle ? hoveredFill : fill);
            g.fillPath (shapes[i]);
        }
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            g.setColour (scaled (handles[i].number == hoveredHandle ? 0xD9303030 : 0xA6252525, b));
            g.strokePath (shapes[i], juce::PathStrokeType (0.8f));
        }

        // 2. Their icons.
        const float yT = y + S / 2.0f;
        const float yB = y + std::max (0.0f, h - S) + S / 2.0f;
        // An outer handle is G narrower than a third, so its middle lies half of G further out
        // than the middle of that third; 0.4 * G comes close to it.
        const float xL = x + t / 2.0f - 0.4f * G;
        const float xR = x + 2.5f * t + 0.4f * G;
        g.setColour (icon);
        // The equality holds when both are off or both are on, because Shift swaps what the handle
        // edits. With the mode off and Shift held, or the mode on without Shift, the ring is
        // drawn.
        if (sibilantsEditingMode == shiftKeyDown)
            g.fillEllipse (cx - 3.5f, yB - 3.5f, 7.0f, 7.0f); // the handle edits the amplitude
        else
            g.drawEllipse (cx - 3.25f, yB - 3.25f, 6.5f, 6.5f, 1.8f); // it edits the sibilants
        g.drawLine (cx - 5.0f, yT, cx + 5.0f, yT, 1.6f);
        g.drawLine (xL - 4.0f, yT + 3.0f, xL + 4.0f, yT - 3.0f, 1.6f);
        g.drawLine (xR - 4.5f, yT - 3.0f, xR + 4.5f, yT + 3.0f, 1.6f);
        g.drawLine (xL, yB - 4.0f, xL, yB + 4.0f, 1.6f);
        g.drawLine (xR - 4.5f, yB - 2.0f, xR + 4.5f, yB - 2.0f, 1.6f);
        g.drawLine (xR - 4.5f, yB + 2.0f, xR + 4.5f, yB + 2.0f, 1.6f);
    }

    // 3. The round buttons below the note, as far as the host lets them work.
    const float y0 = y + h - A + (reduced ? 14.0f : 28.0f);
    const auto host = mainComponent.getHostKind();
    const bool plugin = mainComponent.isPlugin();
    const bool hostBound = mainComponent.isHostBound();
    // The preview button is left out in GarageBand, and in Logic Pro unless the plugin is bound to
    // the host. The auto-cycle button needs the standalone program or a bound host, so either
    // button can appear alone.
    const bool hostLimited = (plugin && host == HostKind::garageBand) || (plugin && host == HostKind::logicPro && ! hostBound);
    const bool autoCycle = ! plugin || hostBound;

    // The icon colour is set last, since the icon is drawn by the caller right after the box.
    const auto drawBox = [&] (float bx, int number) {
        g.setColour (hoveredHandle == number ? hoveredFill : fill);
        g.fillRoundedRectangle (bx, y0, A, A, 5.0f);
        g.setColour (scaled (0xA6252525, b));
        g.drawRoundedRectangle (bx, y0, A, A, 5.0f, 1.0f);
        g.setColour (icon);
    };

    const bool preview = ! hostLimited;
    if (preview)
    {
        // Two buttons stand 4 pixels apart around the centre, one alone is centred. With cx = 100
        // and A = 24 they cover 74 to 98 and 102 to 126, a single one 88 to 112.
        const float x7 = autoCycle ? cx - A - 2.0f : cx - A / 2.0f;
        drawBox (x7, 7);
        drawLoopIcon (g, x7 + A / 2.0f - 5.0f, y0 + A / 2.0f - 4.5f);
    }
    if (autoCycle)
    {
        const float x8 = preview ? cx + 2.0f : cx - A / 2.0f;
        drawBox (x8, 8);
        drawCycleIcon (g, x8 + A / 2.0f, y0 + A / 2.0f);
    }
}

void TrackPanel::paintDragReadout (juce::Graphics& g, int noteIndex, bool raised)
{
    juce::Rectangle<int> note;
    // Index -1 stands for the temporary note; another index outside the list draws nothing.
    if (noteIndex == -1)
        note = temporaryNoteBounds;
    else if (noteIndex >= 0 && noteIndex < (int) noteBounds.size())
        note = noteBounds[(size_t) noteIndex];
    else
        return;

    // The bubble has two fixed widths, so it does not change size with each digit while dragging;
    // it changes only when the text reaches 11 characters.
    const float lw = dragReadout.length() < 11 ? 64.0f : 82.0f;
    // The bubble is 22 high, so it ends 8.5 pixels above the note, or 26.5 when raised.
    const float top = (float) note.getY() - 30.5f - (raised ? 18.0f : 0.0f);
    const float left = (float) note.getX() + (float) note.getWidth() / 2.0f - lw / 2.0f;
    const juce::Rectangle<float> bubble (left, top, lw, 22.0f);

    g.setColour (scaled (0xE6242424, brightnessFactor()));
    g.fillRoundedRectangle (bubble, 8.0f);
    g.setColour (juce::Colour (0xFFD7D7D7));
    g.setFont (labelFont);
    g.drawText (dragReadout, bubble, juce::Justification::centred, true);
}

} // namespace harlune
