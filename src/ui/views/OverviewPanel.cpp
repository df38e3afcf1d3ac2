/*
 * Keeps a frame and a play head in step with the track panel, and turns mouse input into scrolling
 * and zooming of that panel. The mouse code never sets the frame itself: it moves or zooms the
 * track panel, whose move or resize comes back through componentMovedOrResized, where the frame is
 * measured anew. Change notifications render the image only while the panel is showing; outside
 * row mode, becoming visible or being resized catches up. A drag works from the values mouseDown
 * stored, so that call has to come first.
 */
#include "ui/views/OverviewPanel.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/trackpanel/VerticalAutoZoomOptions.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"

#include <cmath>

namespace harlune
{

namespace
{
    constexpr float edgeZone = 5.0f;   // pixels outside the frame (and at most inside) that grab an edge
}

OverviewPanel::OverviewPanel (OverviewEditor& e, TrackPanel& panel, juce::Viewport& trackViewport,
                              OverviewRowSettings* row)
    : editor (e),
      trackPanel (panel),
      viewport (trackViewport),
      rowSettings (row),
      brightness (row == nullptr ? BrightnessManager::getInstance() : nullptr)
{
    addAndMakeVisible (playHead);
    trackPanel.addComponentListener (this);
    viewport.addComponentListener (this);
    trackPanel.notesChangedBroadcaster.addChangeListener (this);
    if (brightness != nullptr)
        brightness->addChangeListener (this);
}

OverviewPanel::~OverviewPanel()
{
    // The track panel and the viewport are held by reference, so both must still exist here.
    trackPanel.removeComponentListener (this);
    viewport.removeComponentListener (this);
    trackPanel.notesChangedBroadcaster.removeChangeListener (this);
    // The brightness manager may have gone first (the shared objects are released at shut-down).
    if (brightness != nullptr && BrightnessManager::getInstance() == brightness)
        brightness->removeChangeListener (this);
}

void OverviewPanel::setInteractive (bool shouldBeInteractive)
{
    interactive = shouldBeInteractive;
    repaint();
}

OverviewPanel::ViewSettings OverviewPanel::readViewSettings() const
{
    if (rowSettings != nullptr)
        return { rowSettings->isPitchTrackView(), rowSettings->isScaleChosen(), rowSettings->getScaleHighlight(),
                 rowSettings->getNotesPitchRange(), rowSettings->getLevelReference() };

    // Outside row mode a scale counts as chosen when the track panel's pitch set is not empty.
    return { trackPanel.pitchTrackView, ! trackPanel.scalePitchSet.empty(), trackPanel.scalePitchSet,
             trackPanel.getNotesPitchRange(), trackPanel.arrangement.maxSourceAmplitude };
}

//==================================================================================================
// Frame and play head

void OverviewPanel::updateFrame()
{
    const auto panelWidth = (float) trackPanel.getWidth();
    // A track panel without width keeps the previous frame, because the division below needs a
    // width above zero.
    if (! (panelWidth > 0.0f))
        return;

    const auto w = (float) getWidth();
    // Scrolling right makes the track panel's x negative, so its negation is the hidden width on
    // the left. Example: with this panel 500 wide and a track panel 2000 wide at x -400, of which
    // 800 are visible, the frame is 100 to 300.
    const auto scrolled = (float) -trackPanel.getX();
    frame = { w * scrolled / panelWidth, w * (scrolled + (float) viewport.getViewWidth()) / panelWidth };
}

void OverviewPanel::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Scrolling changes which part is framed but not the miniature, so a repaint is enough and
    // nothing is rendered.
    updateFrame();
    repaint();
}

void OverviewPanel::placePlayHead()
{
    const float t = trackPanel.playheadTime;
    const float length = trackPanel.timelineLength;
    // Without a timeline, or with a time that is not a number, the play head stays where it is.
    if (std::isnan (t) || ! (length > 0.0f))
        return;

    // Time 30 on a timeline of 120 gives x 125 in a panel 500 wide. In row mode a line at x 0
    // keeps 4 pixels free above and below instead of 1.
    const int x = roundHalfAwayFromZero ((float) getWidth() * t / length);
    if (rowSettings != nullptr && x == 0)
        playHead.setBounds (x, 4, 30, getHeight() - 8);
    else
        playHead.setBounds (x, 1, 30, getHeight() - 2);
}

void OverviewPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (isShowing())
    {
        if (rowSettings == nullptr)
        {
            // The flag is cleared only together with a rendering, so a change announced while the
            // panel is hidden stays marked. The null test keeps a null source from matching a null
            // brightness.
            const bool dirty = trackPanel.overviewDirty;
            if (dirty || (source != nullptr && source == brightness))
            {
                trackPanel.overviewDirty = false;
                renderOverview();
                repaint();
            }
        }
        else if (! editor.getRecordingLevels().isEmpty())
        {
            // In row mode the presence of recording levels alone triggers a rendering here;
            // overviewDirty is neither read nor cleared.
            renderOverview();
            repaint();
        }
    }
    placePlayHead();
}

void OverviewPanel::renderIfShowing()
{
    // In row mode these events leave the image as it is, and paint stretches it to the current
    // size.
    if (rowSettings == nullptr && isShowing())
    {
        renderOverview();
        repaint();
    }
}

void OverviewPanel::visibilityChanged() { renderIfShowing(); }
void OverviewPanel::parentHierarchyChanged() { renderIfShowing(); }
void OverviewPanel::resized()
{
    // The frame is measured in panel pixels, so it follows the panel's own width too.
    updateFrame();
    renderIfShowing();
}

//==================================================================================================
// Mouse

bool OverviewPanel::isNearLeftEdge (float x) const
{
    // The inner grab zone shrinks to a quarter of the frame once the frame is narrower than 20
    // pixels, so at least half of it stays free for dragging. A frame 8 wide gives 2 pixels inside
    // at each edge.
    const float inside = std::min (edgeZone, (frame.second - frame.first) * 0.25f);
    return frame.first - edgeZone < x && x < frame.first + inside;
}

bool OverviewPanel::isNearRightEdge (float x) const
{
    const float inside = std::min (edgeZone, (frame.second - frame.first) * 0.25f);
    return frame.second - inside < x && x < frame.second + edgeZone;
}

void OverviewPanel::mouseMove (const juce::MouseEvent& e)
{
    if (! interactive)
        return;
    const float x = e.position.x;
    setMouseCursor (isNearLeftEdge (x) || isNearRightEdge (x) ? juce::MouseCursor::LeftRightResizeCursor
                                                              : juce::MouseCursor::NormalCursor);
}

void OverviewPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! interactive)
        return;
    dragStartTrackX = trackPanel.getX();
    const float x = e.position.x;
    dragMode = isNearLeftEdge (x) ? -1 : isNearRightEdge (x) ? 1 : 0;
    // The live frame changes with each step of the drag, so the drag is computed from this copy.
    dragStartFrame = frame;
    // Acting on the press itself lets a plain click outside the frame centre the view without any
    // drag.
    mouseDrag (e);
}

void OverviewPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! interactive)
        return;

    const auto w = (float) getWidth();
    const float length = trackPanel.timelineLength;
    if (! (w > 0.0f))
        return;

    // Clamping the pointer keeps a zoomed edge within the timeline when the drag leaves the panel.
    const float x = juce::jlimit (0.0f, w, e.position.x);
    const float downX = e.mouseDownPosition.x;
    const auto panelWidth = (float) trackPanel.getWidth();

    if (dragMode == 1)
    {
        // The opposite edge stays where it was at the press. Example: panel 500 wide, timeline 100
        // long, frame 100 to 300; dragging the right edge to 400 shows 20 to 80.
        trackPanel.zoomToTimeRange (dragStartFrame.first / w * length, x / w * length);
    }
    else if (dragMode == -1)
    {
        trackPanel.zoomToTimeRange (x / w * length, dragStartFrame.second / w * length);
    }
    else if (dragStartFrame.first < downX && downX < dragStartFrame.second)
    {
        // The view follows the pointer by the same fraction of the timeline.
        const int newX = dragStartTrackX + (int) (panelWidth * (-(x - downX) / w));
        // Dragging 50 pixels right in a panel 500 wide moves a track panel of width 2000 by -200.
        trackPanel.setTopLeftPosition (newX, trackPanel.getY());
    }
    else
    {
        // A press outside the frame centres it on the pointer.
        const int newX = (int) (panelWidth * (-(x - (dragStartFrame.second - dragStartFrame.first) / 2.0f) / w));
        // With a frame 200 wide and the pointer at 400 in a panel 500 wide, a track panel of width
        // 2000 goes to x -1200, which puts the frame at 300 to 500.
        trackPanel.setTopLeftPosition (newX, trackPanel.getY());
        dragStartTrackX = newX;
    }

    trackPanel.verticalAutoZoomIfEnabled (rowSettings != nullptr ? VerticalAutoZoomOption::trackSwitcher
                                                                 : VerticalAutoZoomOption::overview);
}

void OverviewPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (rowSettings != nullptr)
        return;

    auto sideways = wheel;
    // Vertical wheel movement is added to the sideways movement and then zeroed, so an ordinary
    // wheel scrolls along the timeline.
    sideways.deltaX += wheel.deltaY;
    sideways.deltaY = 0.0f;
    viewport.mouseWheelMove (e.getEventRelativeTo (&viewport), sideways);
    trackPanel.verticalAutoZoomIfEnabled (VerticalAutoZoomOption::overview);
}

//==================================================================================================
// Painting: the frame over the scaled image

void OverviewPanel::paint (juce::Graphics& g)
{
    const float f = brightnessFactor();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const bool row = rowSettings != nullptr;

    if (! row)
    {
        g.setColour (scaled (0xff1c1c1c, f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
        g.setColour (scaled (0xff1a1a1a, f));
        g.drawRoundedRectangle (getLocalBounds().toFloat(), 7.0f, 1.3f);
    }

    const float inset = row ? 0.5f : 1.5f;
    const float corner = row ? 7.0f : 6.0f;
    const juce::Rectangle<float> frameArea (frame.first + 0.5f, inset, frame.second - frame.first - 1.0f, h - 2.0f * inset);
    if (interactive)
    {
        // The frame's fill goes under the image and its outline over it, so clips and notes stay
        // visible inside the frame.
        g.setGradientFill (juce::ColourGradient (scaled (0xff101010, f), 0.0f, 0.0f, scaled (0xff0e0e0e, f), 0.0f, h, false));
        g.fillRoundedRectangle (frameArea, corner);
    }

    // The factor is 0.5 for an image rendered at the current size; after a resize an older image
    // is stretched until the next rendering.
    if (image.isValid() && w > 0.0f && h > 0.0f)
        g.drawImageTransformed (image, juce::AffineTransform::scale (w / (float) image.getWidth(), h / (float) image.getHeight()));

    if (interactive)
    {
        g.setColour (juce::Colour (0xffb9b9b9));
        g.drawRoundedRectangle (frameArea, corner, 1.8f);
    }
}

} // namespace harlune
