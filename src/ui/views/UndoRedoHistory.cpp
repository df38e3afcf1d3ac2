#include "ui/views/UndoRedoHistory.h"

#include "ui/widgets/BrightnessManager.h"

#include "model/Arrangement.h"

#include <algorithm>

namespace harlune
{

UndoRedoHistory::UndoRedoHistory (UndoRedoHistoryOwner& o, juce::ToggleButton& button, Arrangement& d)
    : owner (o), historyButton (button), document (d)
{
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (10);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xE6AAAAAA));
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);
    setWantsKeyboardFocus (true);
    setSize (220, headerHeight + footerHeight + rowHeight);
}

UndoRedoHistory::~UndoRedoHistory()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void UndoRedoHistory::rebuildList()
{
    numRows = document.getNumUndoSteps();
    currentRow = numRows - document.getUndoIndex() - 1;
    hoveredRow = -1;
    hoverNewer = hoverOlder = clearHoverNewer = clearHoverOlder = false;

    const int listHeight = std::max (1, numRows) * rowHeight;
    setSize (getWidth(), headerHeight + footerHeight + std::min (listHeight, 15 * rowHeight));
    list.setSize (getWidth() - 2, listHeight);
    repaint();
}

void UndoRedoHistory::hide()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    historyButton.setToggleState (false, juce::dontSendNotification);
}

void UndoRedoHistory::resized()
{
    viewport.setBounds (1, headerHeight, getWidth() - 2, getHeight() - headerHeight - footerHeight);
}

void UndoRedoHistory::paint (juce::Graphics& g)
{
    g.fillAll (scaled (0xFF303030, brightnessFactor()));
}

void UndoRedoHistory::mouseDown (const juce::MouseEvent& e)
{
    // As a global listener this sees every click; one inside the popup is the popup's own.
    auto* clicked = e.eventComponent;
    if (clicked == this || isParentOf (clicked) || getParentComponent() == nullptr)
        return;

    const bool onButton = clicked == &historyButton || historyButton.isParentOf (clicked);
    getParentComponent()->removeChildComponent (this);
    owner.hideUndoRedoHistory (onButton);
}

} // namespace harlune
