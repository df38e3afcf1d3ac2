/*
 * Places the editor's child components, paints its background and runs the short notice shown when
 * the editor grabs keyboard focus. resized() sets the fixed bands, then layOutPanes() divides the
 * rest between the upper area and an optional lower one. The notice lives in focusNoticeFade:
 * mouseEnter() sets it to 1, stepFocusNotice() lowers it on the timer's ticks, and
 * paintOverChildren() draws it while it is above 0.
 */
#include "ui/editor/MainComponent.h"

#include "foundation/Rounding.h"
#include "platform/FontMapping.h"
#include "ui/widgets/BrightnessManager.h"

namespace harlune
{

namespace
{
    constexpr int controlBarHeight = 90, rulerTop = 50, rulerBottom = 84, rulerWidth = 36, sideBarWidth = 240;

    /** An opacity as a colour's alpha byte. */
    juce::uint8 alphaByte (float a)
    {
        if (a <= 0.0f)
            return 0;
        if (a >= 1.0f)
            return 255;
        return (juce::uint8) roundHalfAwayFromZero (a * 255.0f);
    }
}

int MainComponent::overviewHeightFor (int editorHeight, bool shown)
{
    if (! shown)
        return 0;
    // An editor 800 high gets 104; 600 would give 78 and is raised to 90, 1300 would give 169 and
    // is cut to 160.
    return juce::jlimit (90, 160, roundHalfAwayFromZero (0.13 * editorHeight));
}

int MainComponent::sideBarContentHeight() const
{
    int base = standaloneProcessor != nullptr ? 1188 : 1150;
    if (hostBinding != nullptr)
        base += hostKind == HostKind::luna ? 52 : 26;
    return std::max (getHeight() - rulerTop, base);
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    controlBar->getComponent().setBounds (0, 0, w, controlBarHeight);

    // The side bar keeps its scroll position.
    int s = 0;
    sideBarViewport.setVisible (sideBarShown);
    if (sideBarShown)
    {
        // Read before the bounds change, since a viewport may move its view position when its own
        // size or its content's changes.
        const int scrollY = sideBarViewport.getViewPositionY();
        sideBar->getComponent().setBounds (0, 0, sideBarWidth, sideBarContentHeight());
        sideBarViewport.setBounds (w - sideBarWidth, rulerTop, sideBarWidth, h - rulerTop);
        sideBarViewport.setViewPosition (0, scrollY);
        s = sideBarWidth;
    }

    // All three start hidden; layOutPanes() shows again just those that the current flags ask for.
    overtoneViewport.setVisible (false);
    harmonyViewport.setVisible (false);
    frequencyRulerViewport.setVisible (false);
    layOutPanes (s);

    // Starts right of the note ruler and ends 10 short of the side bar: with w at 1200 and the bar
    // shown, 1200 - 240 - 46 = 914 wide.
    timeRulerViewport.setBounds (rulerWidth, rulerTop, w - s - 46, rulerBottom - rulerTop);

    trackPanel->updateSize();
    trackPanel->zoomSlidersChanged (false);
    overview->getComponent().repaint();

    for (auto* window : infoWindows)
        window->setCentrePosition (w / 2, h / 2);
}

void MainComponent::layOutPanes (int sideBarRoom)
{
    const juce::Rectangle<int> panes (0, rulerBottom, getWidth() - sideBarRoom, getHeight() - rulerBottom);
    const bool lowerShown = overtoneShown || harmonyShown;
    paneDivider->setVisible (lowerShown);
    lowerArea.setVisible (lowerShown);
    if (lowerShown)
    {
        juce::Component* items[] = { &upperArea, paneDivider.get(), &lowerArea };
        paneLayout.layOutComponents (items, 3, panes.getX(), panes.getY(), panes.getWidth(), panes.getHeight(), true,
                                     true);
    }
    else
    {
        upperArea.setBounds (panes);
    }

    // Taken after the split, so it holds the new size. The overtone view wins if both flags are
    // set.
    const auto lower = lowerArea.getLocalBounds();
    if (overtoneShown)
    {
        overtoneViewport.setBounds (rulerWidth, 0, lower.getWidth() - rulerWidth, lower.getHeight());
        frequencyRulerViewport.setBounds (0, 0, rulerWidth, lower.getHeight());
        overtoneViewport.setVisible (true);
        frequencyRulerViewport.setVisible (true);
    }
    else if (harmonyShown)
    {
        harmonyViewport.setBounds (lower);
        harmonyViewport.setVisible (true);
        const int scrollY = harmonyViewport.getViewPositionY();
        const int n = harmonyPane->getNumVoices();
        // Three voices with the add button need 3 * 46 + 74 = 212; a taller viewport stretches the
        // pane to its own height.
        const int content = n * 46 + (harmonyPane->isAddVoiceButtonVisible() ? 74 : 44);
        auto& pane = harmonyPane->getComponent();
        pane.setBounds (0, 0, harmonyViewport.getWidth(), std::max (harmonyViewport.getHeight(), content));
        // setBounds() calls resized() only on a size change, so a changed voice count in a pane of
        // equal size needs this explicit call.
        pane.resized();
        harmonyViewport.setViewPosition (0, scrollY);
    }

    // The upper area: note ruler, track view and the overview below them.
    const int v = overviewHeightFor (getHeight(), overviewShown);
    const auto upper = upperArea.getLocalBounds();
    trackViewport.setBounds (rulerWidth, 0, upper.getWidth() - rulerWidth, upper.getHeight() - v);
    // With the overview hidden the track view's horizontal scroll bar lies below the ruler.
    noteRulerViewport.setBounds (0, 0, rulerWidth, upper.getHeight() - v - (overviewShown ? 0 : 10));
    overview->getComponent().setVisible (overviewShown);
    if (overviewShown)
        overview->getComponent().setBounds (5, upper.getHeight() - v + 5, upper.getWidth() - 15, v - 10);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (scaled (0xFF2E2E2E, brightnessFactor()));
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    if (focusNoticeFade <= 0.0f)
        return;
    const float b = brightnessFactor();
    // Full opacity until the fade falls to 0.2, then linear: 0.1 gives 0.5. Of the 1500 ms, the
    // last 300 are the visible fade-out.
    const float o = focusNoticeFade > 0.2f ? 1.0f : focusNoticeFade * 5.0f;
    const float w = (float) getWidth();

    const juce::Rectangle<float> box (w - 176.5f, 11.5f, 166.0f, 29.0f);
    g.setColour (scaled (juce::Colour (0x2A, 0x2A, 0x2A).withAlpha (alphaByte (o)), b));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (scaled (juce::Colour (0xE6, 0xE6, 0xE6).withAlpha (alphaByte (0.9f * o)), b));
    g.drawRoundedRectangle (box, 7.0f, 1.25f);
    g.setColour (juce::Colour (0xF0, 0xF0, 0xF0).withAlpha (alphaByte (o)));
    g.setFont (juce::Font ("Helvetica", 13.0f, juce::Font::plain));
    g.drawText ("Keyboard Focus Grabbed", juce::Rectangle<int> (getWidth() - 177, 12, 166, 30),
                juce::Justification::centred, true);
}

void MainComponent::visibilityChanged()
{
    if (overviewShown)
        overview->renderOverview();
}

void MainComponent::stepFocusNotice()
{
    if (focusNoticeFade <= 0.0f)
        return;
    focusNoticeFade = 1.0f - (float) (getClock().nowMs() - focusNoticeStart) / 1500.0f;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Ends the notice early once focus leaves the editor and its children. The value -1 makes
    // later steps return at once, while this step still repaints and so erases the box.
    if (focusNoticeFade <= 0.0f || (focused != this && ! isParentOf (focused)))
        focusNoticeFade = -1.0f;
    // The notice's box lies inside the control bar's bounds, so repainting that area is enough.
    const auto area = controlBar->getComponent().getBounds();
    if (! area.isEmpty())
        repaint (area);
}

void MainComponent::mouseEnter (const juce::MouseEvent&)
{
    if (standaloneProcessor != nullptr || ! sideBar->isMouseEnterKeyboardFocusOn())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == this || isParentOf (focused))
        return;
    auto* parent = getParentComponent();
    // Focus held by the parent or by a sibling component is left where it is.
    const bool sibling = focused != nullptr && parent != nullptr && focused->getParentComponent() == parent;
    if (! isShowing() || (focused != nullptr && focused == parent) || sibling)
        return;
    grabKeyboardFocus();
    // The grab can fail or land on a child, so the result is checked, children included, before
    // the notice starts.
    if (hasKeyboardFocus (true))
    {
        focusNoticeStart = getClock().nowMs();
        focusNoticeFade = 1.0f;
    }
}

} // namespace harlune
