/*
 * Places the controls that float over the track panel and decides which of them show in each edit
 * mode. The controls use panel coordinates while the panel itself moves when scrolled, so
 * positions are worked out from the panel's offset and must be set again after each scroll or
 * resize to stay fixed in the view. updateModeControls switches the mode's own controls and calls
 * the two methods that place the control bars.
 */
#include "ui/trackpanel/TrackPanel.h"

#include "foundation/Rounding.h"

namespace harlune
{

void TrackPanel::layoutOverlayControls()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The visible area in panel coordinates.
    const int L = parent->getX() - getX();
    // With the panel at -300, -200 in a parent 800 wide at 0, 0, the view starts at L = 300, T =
    // 200 and ends at R = 1100.
    const int T = -getY();
    const int R = L + parent->getWidth();
    const int B = parent->getY() - getY() + parent->getHeight();

    autoPitchCorrectButton.setBounds (R - 30, T + 6, 22, 22);
    // Shares its place with the auto pitch correct button; updateModeControls shows the two in
    // different modes.
    magSwitchButton.setBounds (R - 30, T + 6, 22, 22);
    horizontalZoomSlider.setBounds (R - 189, B - 28, 145, 20);
    verticalZoomSlider.setBounds (R - 32, B - 170, 20, 100);
    amplitudeZoomSlider.setBounds (R - 32, B - 250, 20, 70);
    magnitudeRangeSlider.setBounds (-getX() + 50, T + 7, 120, 18);
    verticalZoomButton.setBounds (R - 34, B - 61, 24, 22);
    backgroundBalanceSlider.setBounds (R - 190 + (editMode != pitchAmplitudeMode ? 30 : 0),
                                       T + 7 + (editMode == harmonyMode ? 20 : 0), 150, 20);
    viewOrderButton.setBounds ((R - getX()) / 2 - 50, B - 28, 100, 18);
    overviewButton.setBounds (R - 34, B - 30, 24, 22);
    trackChooserButton.setBounds (-getX() + 6, editMode == harmonyMode ? T + 26 : T + 6, 22, 22);
    if (autoPitchCorrectPanel.isVisible() && autoPitchCorrectPanel.getParentComponent() == this)
        autoPitchCorrectPanel.setBounds (R - autoPitchCorrectPanel.getWidth() - 6, T + 6,
                                         autoPitchCorrectPanel.getWidth(), autoPitchCorrectPanel.getHeight());

    // The vertical sliders give way to a short view, the topmost first.
    const int limit = autoPitchCorrectButton.isVisible() ? autoPitchCorrectButton.getBottom() : T;
    // In a view 260 high with the button showing, limit is T + 28: the amplitude slider would
    // start at T + 10 and hides, the zoom slider at T + 90 stays.
    verticalZoomSlider.setVisible (verticalZoomSlider.getY() >= limit);
    amplitudeZoomSlider.setVisible (amplitudeZoomSlider.getY() >= limit);
    backgroundBalanceSlider.setVisible (mainComponent.hasBackgroundTrack());
}

void TrackPanel::layoutEditControlBars()
{
    // Both modes share one bar. Here it is centred between the first values of the first and last
    // range: 2 and 4 seconds at 100 pixels per second give 300, so the bar starts at 277.
    if (editMode == overtoneMagnitudeMode && ! magnitudeRanges.empty())
    {
        const float centre = (magnitudeRanges.front()[0] + magnitudeRanges.back()[0]) / 2.0f * pixelsPerSecond;
        editControlBar.setBounds (roundHalfAwayFromZero (centre) - 23, 10 - getY(), 46, 24);
        editControlBar.setVisible (true);
        return;
    }

    if (editMode == pitchDrawingMode && ! pitchDrawPoints.empty())
    {
        const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
        editControlBar.setBounds (parentWidth / 2 - getX() - 25, 10 - getY(), 48, 26);
        editControlBar.setVisible (true);
        return;
    }

    editControlBar.setVisible (false);
}

void TrackPanel::updateModeControls()
{
    layoutEditControlBars();
    placeHarmonizerControlBar();
    magnitudeRangeSlider.setVisible (editMode == overtoneMagnitudeMode);
    magSwitchButton.setVisible (editMode == overtoneMagnitudeMode);
    autoPitchCorrectButton.setVisible (editMode == pitchAmplitudeMode);
}

void TrackPanel::placeHarmonizerControlBar()
{
    if (editMode != harmonyMode)
    {
        harmonizerControlBar.setVisible (false);
        return;
    }

    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    harmonizerControlBar.setBounds (parentWidth / 2 - getX() - 59, 28 - getY(), 86, 24);
    harmonizerControlBar.setVisible (true);
}

// Parts inside a control count too, since a mouse event may come from a child component rather
// than from the control itself.
bool TrackPanel::isViewControl (const juce::Component* c) const
{
    const juce::Component* controls[] = { &verticalZoomSlider, &horizontalZoomSlider, &amplitudeZoomSlider,
                                          &verticalZoomButton, &overviewButton };
    for (const auto* control : controls)
        if (c == control || control->isParentOf (c))
            return true;
    return false;
}

} // namespace harlune
