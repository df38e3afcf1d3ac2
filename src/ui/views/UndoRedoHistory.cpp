// The history popup: building the list from the document, its size, closing, keys, the
// desktop-wide mouse-down and the popup's painting. The list itself is in
// UndoRedoHistoryComponent.cpp.

#include "ui/views/UndoRedoHistory.h"

#include "ui/trackpanel/TrackPanel.h"
#include "ui/widgets/BrightnessManager.h"

#include "foundation/Rounding.h"
#include "model/Arrangement.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** The time of a step in seconds, -1 when it has none. */
    float stepTime (const Arrangement& arrangement, const UndoStep& step)
    {
        const auto& first = step.records.front();
        if (first.kind == editHarmonyTimeline || first.kind == editAudioTransfer || first.kind == editDeleteNotes
            || first.kind == editProcessingRegion)
            return (first.valueBefore + first.valueAfter) * 0.5f;

        const auto* clip = arrangement.getClip (step.clipId);
        if (clip == nullptr)
            return -1.0f;
        for (const auto& r : step.records)
            if (r.id == clip->sourceId)
            {
                const auto end = (int32_t) std::min<int64_t> ((int64_t) r.startFrame + (int64_t) r.before.size(),
                                                              std::numeric_limits<int32_t>::max());
                return (clip->timeAtFrame (r.startFrame) + clip->timeAtFrame (end)) * 0.5f;
            }
        return -1.0f;
    }

    juce::String timeText (TrackPanel& panel, const BeatGrid& grid, float time)
    {
        if (time < 0.0f)
            return "-";
        if (panel.showBeats)
            return panel.formatTimePosition (grid, time);
        const int seconds = (int) std::floor (time);
        return juce::String::formatted ("%02i:%02i", seconds / 60, seconds % 60);
    }

    bool isOrContains (const juce::Component& control, const juce::Component* c)
    {
        return c == &control || control.isParentOf (c);
    }
}

UndoRedoHistory::UndoRedoHistory (UndoRedoHistoryOwner& o, juce::ToggleButton& button, TrackPanel& panel)
    : owner (o), trackPanel (panel), historyButton (button)
{
    memoryUsage = trackPanel.getUndoMemoryUsage();
    shadower.setOwner (this);

    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (10);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xE6AAAAAA));
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    clearButton.setButtonText ("Clear History");
    clearButton.setWantsKeyboardFocus (false);
    clearButton.onClick = [this] { clearHistory(); };
    addAndMakeVisible (clearButton);

    setWantsKeyboardFocus (true);
    setSize (list.getWidth() + 2, headerHeight + footerHeight + 1 + list.getHeight());
    viewport.setBounds (1, headerHeight, getWidth() - 1, list.getHeight());
    clearButton.setBounds (getWidth() / 2 - clearButtonWidth / 2, getHeight() - 24, clearButtonWidth, 18);
}

UndoRedoHistory::~UndoRedoHistory()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    viewport.setViewedComponent (nullptr, false);
}

//==================================================================================================
// Building

void UndoRedoHistory::rebuildList()
{
    auto& arrangement = trackPanel.arrangement;

    // 1., 2. (label, time) per step, oldest first; a step without records has neither.
    std::vector<std::pair<juce::String, float>> steps;
    for (int i = 0; i < arrangement.getNumUndoSteps(); ++i)
    {
        const auto& step = arrangement.getUndoStep (i);
        if (step.records.empty())
            steps.emplace_back (juce::String(), -1.0f);
        else
            steps.emplace_back (arrangement.getEditName (step.records.front().kind, step.records.front().temporary),
                                stepTime (arrangement, step));
    }
    const auto grid = trackPanel.buildBeatGrid();

    // 3., 4.
    std::vector<std::pair<juce::String, juce::String>> entries;
    for (const auto& [label, time] : steps)
        entries.emplace_back (label, timeText (trackPanel, grid, time));
    if (trackPanel.editMode == TrackPanel::pitchDrawingMode)
        for (const auto& drawing : trackPanel.drawingHistory)
            entries.emplace_back ("Pitch Draw Edit", timeText (trackPanel, grid, drawing.time));

    // 5.
    list.entries = std::move (entries);
    list.currentPosition = currentPositionFromDocument();
    list.hoverPosition = -1;
    list.undoHover = list.redoHover = false;
    undoHighlighted = redoHighlighted = false;

    // 6., 7.
    int textWidth = 0;
    for (const auto& [label, time] : list.entries)
        textWidth = std::max (textWidth, list.font.getStringWidth (label + time) + 26);
    const int count = list.getNumEntries();
    list.setBounds (0, 0, std::max (textWidth, 106) + 20, std::max (count * rowHeight + 2 + 4, 25));

    // 8.
    memoryUsage = trackPanel.getUndoMemoryUsage();

    // 9., 10.
    int h = std::min (list.getHeight() + headerHeight + footerHeight + 1, 324);
    if (auto& parent = owner.getHistoryParent(); h > parent.getHeight() - historyButton.getY() - 40)
        h = parent.getHeight() - historyButton.getY() - 39;
    const int v = h - (headerHeight + footerHeight + 1);
    const int w = v < list.getHeight() ? list.getWidth() + 10 + 4 : list.getWidth() + 2;
    viewport.setBounds (1, headerHeight, w - 1, v);
    setSize (w, h);
    clearButton.setBounds (w / 2 - clearButtonWidth / 2, h - 24, clearButtonWidth, 18);

    // 11.
    if (list.currentPosition != -1)
        scrollToPosition (list.currentPosition);
    repaint();
    list.repaint();
}

int UndoRedoHistory::currentPositionFromDocument() const
{
    int k = trackPanel.arrangement.getUndoIndex();
    if (trackPanel.editMode == TrackPanel::pitchDrawingMode && ! trackPanel.drawingHistory.empty()
        && trackPanel.drawingHistoryIndex != -1)
        k += trackPanel.drawingHistoryIndex + 1;
    return list.getNumEntries() - 1 - k;
}

void UndoRedoHistory::updatePosition()
{
    list.currentPosition = currentPositionFromDocument();
    list.updateHoverFlags();
    repaint();
    list.repaint();
    if (list.currentPosition != -1)
        scrollToPosition (list.currentPosition);
}

void UndoRedoHistory::scrollToPosition (int p)
{
    const int y = rowHeight * p;
    const int top = viewport.getViewPositionY();
    const int visible = viewport.getViewHeight();
    if (top < y && y < top + visible)
        return;
    viewport.setViewPosition (viewport.getViewPositionX(), y >= top + visible ? y - visible + rowHeight : y - rowHeight);
}

void UndoRedoHistory::clearHistory()
{
    trackPanel.discardPendingEdit();
    trackPanel.arrangement.clearUndoHistory();
    rebuildList();
}

//==================================================================================================
// Closing, keys and the desktop-wide mouse-down

void UndoRedoHistory::hide()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    owner.undoRedoHistoryClosed();
    historyButton.setToggleState (false, juce::dontSendNotification);
}

void UndoRedoHistory::inputAttemptWhenModal()
{
    hide();
}

bool UndoRedoHistory::keepsOpen (const juce::Component* c) const
{
    if (auto* overview = owner.getHistoryOverview(); overview != nullptr && isOrContains (*overview, c))
        return true;
    auto& view = trackPanel.viewport;
    return isOrContains (view.getVerticalScrollBar(), c) || isOrContains (view.getHorizontalScrollBar(), c)
        || trackPanel.isViewControl (c);
}

void UndoRedoHistory::mouseDown (const juce::MouseEvent& e)
{
    // As a global listener the popup hears every press; its own, and those on the view controls,
    // leave it open.
    auto* clicked = e.eventComponent;
    if (clicked == this || (clicked != nullptr && clicked->findParentComponentOfClass<UndoRedoHistory>() != nullptr)
        || keepsOpen (clicked))
        return;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    owner.hideUndoRedoHistory (clicked == &historyButton);
}

bool UndoRedoHistory::keyPressed (const juce::KeyPress& key)
{
    auto& h = list.hoverPosition;
    const int c = list.currentPosition;
    const int n = list.getNumEntries();

    if (key == juce::KeyPress::returnKey)
    {
        list.applyHover();
        list.skipNextMove = true;
        list.undoHover = list.redoHover = false;
        undoHighlighted = redoHighlighted = false;
        repaint();
        list.repaint();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        hide();
        return true;
    }
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        if (key == juce::KeyPress::upKey)
        {
            if (h == -1)
                h = c >= 1 ? c - 1 : -1;
            else if (h > 0)
                --h;
        }
        else
        {
            if (h == -1)
                h = c < n ? c + 1 : -1;
            else if (h < n)
                ++h;
        }
        list.updateHoverFlags();
        repaint();
        list.repaint();
        if (h != -1)
            scrollToPosition (h);
        return true;
    }
    return false;
}

//==================================================================================================
// Painting

juce::String UndoRedoHistory::formatMemory (int64_t m)
{
    if (m > 1073741824)
        return juce::String::formatted ("%.1f GB", (double) ((float) m / 1073741824.0f));
    if (m > 1048576)
        return juce::String::formatted ("%.1f MB", (double) ((float) m / 1048576.0f));
    if (m > 1024)
        return juce::String::formatted ("%.1f kB", (double) ((float) m / 1024.0f));
    return juce::String::formatted ("%i byte", (int) m);
}

void UndoRedoHistory::paint (juce::Graphics& g)
{
    const float m = brightnessFactor();
    const int w = getWidth(), h = getHeight();

    // 1.
    g.fillAll (scaled (0xFF2A2A2A, m));
    g.setColour (scaled (0xFF202020, m));
    g.drawRect (getLocalBounds(), 1);

    // 2.
    g.setColour (juce::Colour (0xFFFAFAFA));
    const float mid = (float) (w / 2) - 0.5f;
    g.drawLine (mid, 7.0f, mid, 19.0f, 1.0f);

    // 3.
    g.setFont (juce::Font ("Helvetica", 11.0f, juce::Font::plain).withExtraKerningFactor (0.06f));
    g.setColour (juce::Colour (undoHighlighted ? 0xFFDC5064 : 0xFFF0F0F0));
    g.drawText ("Undo", w / 2 - 46, 4, 40, 20, juce::Justification::centredRight, false);
    g.setColour (juce::Colour (redoHighlighted ? 0xFF6464F0 : 0xFFF0F0F0));
    g.drawText ("Redo", w / 2 + 5, 4, 40, 20, juce::Justification::centredLeft, false);

    // 4.
    g.setColour (scaled (0xFF1E1E1E, m));
    g.fillRect (0, h - footerHeight, w, 1);

    // 5.
    g.setFont (juce::Font ("Helvetica", 10.0f, juce::Font::plain));
    g.setColour (juce::Colour (0xFFDCDCDC));
    g.drawText ("Memory Usage: " + formatMemory (memoryUsage), 0, h - footerHeight + 3, w, 20,
                juce::Justification::centred, false);
}

} // namespace harlune
