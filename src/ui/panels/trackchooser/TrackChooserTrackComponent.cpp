/*
 * Paints one row of the track switcher and turns mouse input into calls on the chooser. Painting
 * has two passes: background, drag handle and overview frame go under the children, the name tab
 * and key badges over them. The row also listens to its overview, so handlers check eventComponent
 * or convert positions to row coordinates first. A reorder drag starts in mouseDown, moves the row
 * in mouseDrag and ends in mouseUp, with the dragging flag linking the three. The handle and the
 * narrower overview that makes room for it exist only while the chooser sorts in the custom order.
 */
#include "ui/panels/trackchooser/TrackChooserTrackComponent.h"

#include "ui/editor/MainComponent.h"
#include "ui/panels/trackchooser/TrackChooser.h"
#include "ui/views/EditorViews.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    // Start values fall as the number rises: number 3 gives 131069, while -1 gives 131073.
    constexpr int64_t lastUsedBase = 131072;

    juce::Font nameFont() { return juce::Font ("Helvetica", 12.5f, juce::Font::plain); }
    juce::Font badgeFont() { return juce::Font ("Helvetica", 13.0f, juce::Font::plain); }

    /** A box whose left corners are rounded by one radius and right corners by another. */
    juce::Path roundedBox (juce::Rectangle<float> r, float left, float right)
    {
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        juce::Path p;
        // Runs clockwise from the end of the top left corner, with each square corner as the
        // control point of its curve. The radii are not limited here: left + right must fit in the
        // width and twice the larger one in the height, or the edges would run backwards.
        p.startNewSubPath (x + left, y);
        p.lineTo (x + w - right, y);
        p.quadraticTo (x + w, y, x + w, y + right);
        p.lineTo (x + w, y + h - right);
        p.quadraticTo (x + w, y + h, x + w - right, y + h);
        p.lineTo (x + left, y + h);
        p.quadraticTo (x, y + h, x, y + h - left);
        p.lineTo (x, y + left);
        p.quadraticTo (x, y, x + left, y);
        p.closeSubPath();
        return p;
    }
}

RecordingLevels TrackChooserTrackComponent::getRecordingLevels() const
{
    return recordingLevelsOf (editor);
}

// Members initialise in declaration order, so chooser and editor are bound before overview
// receives *this, through which it can reach getRecordingLevels().
TrackChooserTrackComponent::TrackChooserTrackComponent (TrackChooser& c, MainComponent& e, int32_t n)
    : number (n),
      lastUsed (lastUsedBase - n),
      chooser (c),
      editor (e),
      overview (*this, e.getTrackPanel(), e.trackViewport, &c)
{
    // Row, overview and toggle all decline the focus, so clicking them leaves it with the
    // component that has it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    overview.setWantsKeyboardFocus (false);
    overview.setMouseClickGrabsKeyboardFocus (false);
    // Brings the overview's mouse events to the handlers below, in the overview's own coordinates;
    // false leaves out events of components nested inside it.
    overview.addMouseListener (this, false);

    referenceToggle.setTooltip ("Enable Track as Reference");
    referenceToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffdcdcdc));
    referenceToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xffdcdcdc));
    referenceToggle.setWantsKeyboardFocus (false);
    referenceToggle.setMouseClickGrabsKeyboardFocus (false);
    referenceToggle.onClick = [this] { referenceToggleClicked(); };

    addAndMakeVisible (overview);
    addAndMakeVisible (referenceToggle);
}

TrackChooserTrackComponent::~TrackChooserTrackComponent()
{
    // The overview is a member and is destroyed after this body, so both ends still exist here.
    overview.removeMouseListener (this);
}

bool TrackChooserTrackComponent::isCustomOrder() const
{
    // Asked on each call rather than stored. The bounds set in resized() depend on it too, so a
    // change of sorting needs a new layout as well as a repaint.
    return chooser.getSorting() == TrackChooser::Sorting::custom;
}

void TrackChooserTrackComponent::referenceToggleClicked()
{
    // Goes through the tracks of all the chooser's rows, not just this one.
    for (auto& [track, row] : chooser.getRows())
        track->updateRefTracks();
    editor.markDocumentChanged (-1, false);
}

juce::String TrackChooserTrackComponent::getShortcutText() const
{
    if (shortcutIndex < 0)
        return {};
    // Relies on consecutive key codes: with '1' as the first key, index 6 gives "7".
    return juce::KeyPress (chooser.getShortcutScheme().firstKeyCode + shortcutIndex).getTextDescription();
}

int TrackChooserTrackComponent::badgeWidthFor (const juce::String& text)
{
    // The modifier is written as a word here ("Ctrl"), so a badge grows to fit its text.
    const int minimum = text.length() >= 2 ? 30 : 27;
    // A text 18.2 px wide needs 19 + 10 = 29 px, which the minimum for two characters raises to
    // 30.
    return std::max (minimum, (int) std::ceil (badgeFont().getStringWidthFloat (text)) + 10);
}

//==================================================================================================
// Mouse

void TrackChooserTrackComponent::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent == &overview)
    {
        // previewTrack comes first in the condition so that it runs on each move, even when the
        // flag is already set; the flag limits the repaint to the first success.
        if (chooser.previewTrack (&editor) && ! hoverOverview)
        {
            hoverOverview = true;
            repaint();
        }
        // Here e.x is relative to the overview and must not be compared with handleWidth.
        return;
    }

    const bool wasHovering = hoverHandle;
    hoverHandle = isCustomOrder() && e.x < handleWidth;
    if (hoverHandle != wasHovering)
        repaint();
}

void TrackChooserTrackComponent::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &overview)
    {
        // The highlight appears only if the chooser accepts the preview.
        if (chooser.previewTrack (&editor))
            hoverOverview = true;
    }
    else
    {
        hoverOverview = false;
    }
    repaint();
}

void TrackChooserTrackComponent::mouseExit (const juce::MouseEvent&)
{
    // Reached from the row and from the overview. When the pointer crosses from the row into the
    // overview, the mouseEnter that follows can set the flag again.
    hoverOverview = false;
    repaint();
}

void TrackChooserTrackComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (this).getPosition();
    mouseDownPosition = at;
    // Dragging begins with the press, not the first movement, so a plain click on the handle never
    // selects the track.
    if (e.eventComponent == this && isCustomOrder() && at.x < handleWidth)
    {
        toFront (false);
        dragging = true;
        repaint();
    }
}

void TrackChooserTrackComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Repeats mouseDrag about every 100 ms while the button is held, so dragReorder keeps being
    // called even when the pointer rests.
    beginDragAutoRepeat (100);

    const int pointerY = e.getEventRelativeTo (this).y;
    // The pointer in parent coordinates, worked out before the row moves because pointerY is
    // relative to the old position. A row at 100 grabbed at 10 with the pointer now at 35 gives
    // contentY 135 and newY 125.
    const int contentY = getY() + pointerY;
    const int limit = (getParentComponent() != nullptr ? getParentHeight() : 0) + 1 - getHeight();
    // The row may stick out of its parent by one pixel at either end. The lower bound is applied
    // last, so it wins when the parent is shorter than the row.
    const int newY = std::max (-1, std::min (limit, getY() + pointerY - mouseDownPosition.y));
    setTopLeftPosition (getX(), newY);
    chooser.dragReorder (contentY);
}

void TrackChooserTrackComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        // Cleared first, so isDragging() is already false while the rows are laid out again.
        dragging = false;
        chooser.positionRows();
        repaint();
    }
    else if (e.getEventRelativeTo (this).x < getWidth() - toggleZone)
    {
        // A release on the row or its overview selects, except in the strip at the right kept for
        // the toggle: in a row 300 px wide, x must be below 276.
        chooser.selectTrack (chooser.getCurrentWindow(), &editor, 0);
        if (chooser.isShownViaButton())
            chooser.hide (nullptr);
    }

    // Checked after both branches, so a pending hide waits until the drag or selection is
    // finished.
    if (chooser.isHidePending())
    {
        chooser.clearHidePending();
        chooser.hide (nullptr);
    }
}

//==================================================================================================
// Layout and painting

void TrackChooserTrackComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // At width 300 the overview spans 26 to 273 beside the handle, or 4 to 274 without it; the
    // toggle starts at 275 in both cases.
    if (isCustomOrder())
        overview.setBounds (26, 3, w - 53, h - 6);
    else
        overview.setBounds (4, 3, w - 30, h - 6);
    referenceToggle.setBounds (w - 25, h / 2 - 8, 20, 17);
}

void TrackChooserTrackComponent::paint (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    const auto bounds = getLocalBounds().toFloat();

    if (hoverOverview && ! dragging)
    {
        // The pale box is filled whole and then covered by a dark one 2 px smaller on each side,
        // which leaves a pale border.
        g.setColour (juce::Colour (0xe6b9b9b9));
        g.fillRoundedRectangle (bounds, 10.0f);
        g.setColour (scaled (0xff242424u, m));
        g.fillRoundedRectangle (bounds.reduced (2.0f), 10.0f);
    }
    else
    {
        g.setColour (scaled (0xff242424u, m));
        g.fillRoundedRectangle (bounds, 10.0f);
        g.setColour (scaled (0xff222222u, m));
        g.drawRoundedRectangle (bounds, 10.0f, 1.0f);
    }

    if (isCustomOrder())
        paintHandle (g);
    paintOverviewFrame (g);

    if (dragging)
    {
        g.setColour (scaled (0xff242424u, m));
        g.drawRoundedRectangle (bounds, 10.0f, 1.5f);
    }
}

void TrackChooserTrackComponent::paintHandle (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    if (hoverHandle)
    {
        juce::Path tab;
        tab.startNewSubPath (0.5f, 10.5f);
        tab.quadraticTo (0.5f, 0.5f, 10.5f, 0.5f);
        tab.lineTo (22.5f, 0.5f);
        tab.lineTo (22.5f, h - 0.5f);
        tab.lineTo (10.5f, h - 0.5f);
        tab.quadraticTo (0.5f, h - 0.5f, 0.5f, h - 10.0f);
        tab.closeSubPath();
        g.setColour (juce::Colour (0x1ac8c8c8));
        g.fillPath (tab);
    }

    g.setColour (juce::Colour (hoverHandle ? 0xe6dcdcdcu : 0xa6dcdcdcu));
    // One grip line per full 14 px of height, evenly spaced: height 60 gives four lines, at y 10,
    // 22, 34 and 46. Below 14 px none is drawn.
    const int n = getHeight() / 14;
    for (int k = 1; k <= n; ++k)
    {
        const float y = (float) k * h / (float) (n + 1) - 2.0f;
        g.fillRect (juce::Rectangle<float> (6.5f, y, 8.5f, 1.0f));
    }
}

void TrackChooserTrackComponent::paintOverviewFrame (juce::Graphics& g)
{
    const auto m = brightnessFactor();
    const auto o = overview.getBounds().toFloat();
    juce::Path frame;
    if (isCustomOrder())
    {
        frame.addRoundedRectangle (o, 4.0f);
    }
    else
    {
        // From 1 px left of the overview to 1 px left of its right edge.
        frame = roundedBox ({ o.getX() - 1.0f, o.getY(), o.getWidth(), o.getHeight() }, 8.0f, 4.0f);
    }
    g.setColour (scaled (0xff1c1c1cu, m));
    g.fillPath (frame);
    g.setColour (scaled (0xff181818u, m));
    g.strokePath (frame, juce::PathStrokeType (1.0f));
}

void TrackChooserTrackComponent::paintOverChildren (juce::Graphics& g)
{
    const auto o = overview.getBounds();
    const auto font = nameFont();

    // A fully transparent colour, which is also the initial value, means no tab; the name is still
    // drawn.
    if (juce::Colour (colour).getAlpha() != 0)
    {
        const auto track = juce::Colour (colour);
        const float nameWidth = font.getStringWidthFloat (name);
        const auto tab = juce::Rectangle<float> ((float) o.getX(), (float) o.getY(), nameWidth + 12.0f, 21.0f);
        const float corner = isCustomOrder() ? 4.0f : 8.0f;
        // A radial gradient centred above and to the left of the row. Its radius grows with the
        // name, so the track colour fades out over the length of the tab.
        g.setGradientFill (juce::ColourGradient (track.withAlpha ((juce::uint8) 0xd9), -10.0f, -90.0f,
                                                 juce::Colour (0xd91e1e1e), 20.0f + nameWidth, 90.0f, true));
        g.fillRoundedRectangle (tab, corner);
        g.setColour (juce::Colour ((juce::uint8) (track.getRed() / 4), (juce::uint8) (track.getGreen() / 4),
                                   (juce::uint8) (track.getBlue() / 4), (juce::uint8) 0x59));
        g.drawRoundedRectangle (tab, corner, 0.8f);
    }

    g.setColour (juce::Colour (0xfffafafa));
    g.setFont (font);
    g.drawText (name, juce::Rectangle<int> (o.getX() + 5, 5, o.getWidth(), 20), juce::Justification::centredLeft, true);

    const auto text = getShortcutText();
    // Without a track key the modifier badge is left out as well.
    if (text.isEmpty())
        return;

    const auto& scheme = chooser.getShortcutScheme();
    const int badgeWidth = badgeWidthFor (text);
    // Placed from the right: at width 300 a badge of 30 px spans 238 to 268.
    const auto badge = juce::Rectangle<float> ((float) (getWidth() - toggleZone - badgeWidth - 8), 8.0f,
                                               (float) badgeWidth, 18.0f);
    auto drawBadge = [&g] (juce::Rectangle<float> box, const juce::String& label)
    {
        g.setColour (juce::Colour (0xff505050));
        g.fillRoundedRectangle (box, 3.5f);
        g.setColour (juce::Colour (0xfff0f0f0));
        g.setFont (badgeFont());
        g.drawText (label, box, juce::Justification::centred, false);
    };
    drawBadge (badge, text);
    if (scheme.modifierFlags != 0)
    {
        const int modifierWidth = badgeWidthFor (scheme.modifierSymbol);
        // Sits 4 px to the left of the key badge, so a modifier badge of 34 px beside one starting
        // at 238 spans 200 to 234.
        drawBadge (badge.withX (badge.getX() - 4.0f - (float) modifierWidth).withWidth ((float) modifierWidth),
                   scheme.modifierSymbol);
    }
}

} // namespace harlune
