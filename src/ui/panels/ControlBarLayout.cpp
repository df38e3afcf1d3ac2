// The control bar's layout, painting, and the window dragging of the standalone program.

#include "ui/panels/ControlBar.h"

#include "ui/widgets/BrightnessManager.h"

#include <cmath>

namespace harlune
{

// Places the controls at fixed offsets, paints the boxes behind them and, in the standalone
// program, lets the bar move and enlarge the main window. leftInset and recordRoom feed both
// resized and paint, and the boxes repeat the offsets of the button groups, so the two must be
// changed together. A window drag runs from mouseDown, which stores the start, through mouseDrag;
// mouseUp handles the double click with the help of userAreaForPoint.
void ControlBar::resized()
{
    const int L = leftInset();
    const int M = recordRoom();
    const int W = getWidth();

    if (hostFlag)
        menuButton.setBounds (12, 14, 24, 24);

    stopButton.setBounds (L + 30, 14, 30, 24);
    rewindButton.setBounds (L + 59, 14, 35, 24);
    // The play button spans L + 85 to L + 122 and overlaps its neighbours, which end at L + 94 and
    // begin at L + 116. The constructor adds it last of the five, so it lies in front.
    playButton.setBounds (L + 85, 9, 37, 35);
    forwardButton.setBounds (L + 116, 14, 37, 24);
    cycleButton.setBounds (L + 147, 14, 30, 24);
    recordButton.setBounds (L + 178, 14, 30, 24);

    // From here on M moves the groups right by 30 px when the record button has its place.
    modeLabel.setBounds (L + M + 170, 15, 32, 24);
    pitchAmplitudeButton.setBounds (L + M + 202, 14, 28, 24);
    timingButton.setBounds (L + M + 230, 14, 28, 24);
    pitchDrawingButton.setBounds (L + M + 258, 14, 28, 24);
    temporaryNoteButton.setBounds (L + M + 286, 14, 28, 24);
    harmonyButton.setBounds (L + M + 314, 14, 28, 24);

    viewLabel.setBounds (L + M + 370, 15, 32, 24);
    noteViewButton.setBounds (L + M + 402, 14, 28, 24);
    pitchTrackViewButton.setBounds (L + M + 430, 14, 28, 24);

    notesLabel.setBounds (L + M + 482, 15, 36, 24);
    notesButton.setBounds (L + M + 516, 14, 27, 24);

    editLabel.setBounds (L + M + 562, 15, 32, 24);
    historyButton.setBounds (L + M + 593, 13, 26, 24);

    // These two are measured from the right edge and ignore L and M.
    volumeSlider.setBounds (W - 180, 19, 120, 14);
    sideBarButton.setBounds (W - 38, 13, 26, 26);
}

void ControlBar::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (scaled (0xFF373737, m), 0.0f, 0.0f, scaled (0xFF2D2D2D, m), 0.0f, h, false));
    g.fillAll();
    g.drawLine (0.0f, h, w, h);

    // The boxes behind the button groups.
    const float L = (float) leftInset();
    const float M = (float) recordRoom();
    // The wider box takes in the record button, 30 px. The gap to the mode label is 28 px either
    // way: 240 - 212 with it, 210 - 182 without.
    const float transportWidth = recordRoom() == 70 ? 186.0f : 156.0f;
    g.setColour (scaled (0xFF2E2E2E, m));
    for (const auto& [x, width] : { std::pair { L + 26.0f, transportWidth }, std::pair { L + M + 200.0f, 144.0f },
                                   std::pair { L + M + 400.0f, 60.0f }, std::pair { L + M + 516.0f, 28.0f },
                                   std::pair { L + M + 592.0f, 28.0f } })
        g.fillRoundedRectangle (x, 12.0f, width, 28.0f, 6.0f);
}

//==================================================================================================
// The standalone main window's title area

void ControlBar::mouseDown (const juce::MouseEvent& e)
{
    if (noStandaloneProcessor)
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        windowDragStart = window->getPosition();
    // Only a press in the top 50 px starts a drag; each press decides this afresh.
    windowDragging = e.y < 50;
}

void ControlBar::mouseDrag (const juce::MouseEvent& e)
{
    if (noStandaloneProcessor || ! windowDragging)
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        // Screen coordinates are needed because the bar moves along with the window. The whole
        // offset is added to the stored start: from (100, 80), a mouse move of (40, 10) gives
        // (140, 90).
        const auto offset = e.getScreenPosition() - e.getMouseDownScreenPosition();
        window->setTopLeftPosition (windowDragStart + offset);
        window->repaint();
    }
}

void ControlBar::mouseUp (const juce::MouseEvent& e)
{
    if (noStandaloneProcessor || e.getNumberOfClicks() < 2)
        return;

    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;

    if (const auto area = userAreaForPoint (juce::Desktop::getInstance().getDisplays().displays, e.getScreenPosition()))
        window->setBounds (*area);
}

std::optional<juce::Rectangle<int>> ControlBar::userAreaForPoint (const juce::Array<juce::Displays::Display>& displays,
                                                                  juce::Point<int> point)
{
    // The hit test uses the total area, so a point on a taskbar still finds its display, while the
    // result leaves the taskbar out.
    for (const auto& d : displays)
        if (d.totalArea.contains (point))
            return d.userArea;

    std::optional<juce::Rectangle<int>> nearest;
    int nearestDistance = 0;
    for (const auto& d : displays)
    {
        const auto centre = d.totalArea.getCentre();
        // The distance is cut to whole pixels, so 10.2 and 10.9 count as a tie, which the later
        // display wins.
        const int distance = (int) std::hypot ((double) (centre.x - point.x), (double) (centre.y - point.y));
        if (! nearest || distance <= nearestDistance)
        {
            nearest = d.userArea;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace harlune
