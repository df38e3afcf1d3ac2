/*
 * Puts the switcher into a plug-in window, sizes and orders its rows, and moves tracks into that
 * window on hover, selection or close. Having a parent component is what counts as shown, and
 * currentWindow has to be set before layoutRows, since the layout and the refresh give up without
 * it. layoutRows sizes the rows, has refreshRows fill the drawing values they share, then has
 * positionRows stack them in the sorted order. A preview moves a track without recording its use;
 * hide completes it through selectTrack.
 */
#include "ui/panels/trackchooser/TrackChooser.h"

#include "ui/editor/EditorHosts.h"
#include "ui/editor/MainComponent.h"

#include <algorithm>
#include <limits>

namespace harlune
{

namespace
{
    const char* const shownCountKey = "TrackSwitcherShownViaButtonCount";
    constexpr int rowGap = 3;
}

//==================================================================================================
// Showing and hiding

void TrackChooser::show (uint64_t key, PluginWindow* window, bool viaButton)
{
    auto* chooser = find (key);
    if (chooser == nullptr || window == nullptr || chooser->rows.empty() || chooser->getParentComponent() != nullptr)
        return;

    for (auto& [editor, row] : chooser->rows)
        editor->closeTransientPanels();

    chooser->currentWindow = window;
    chooser->previewedTrack = nullptr;
    chooser->shownViaButton = viaButton;
    chooser->hidePending = false;

    auto& windowComponent = window->getWindowComponent();
    // Added first, the shadow lies beneath the switcher, which is then added on top of it.
    chooser->shadow.setVisible (true);
    windowComponent.addAndMakeVisible (chooser->shadow);
    chooser->setVisible (true);
    windowComponent.addAndMakeVisible (*chooser);
    chooser->layoutRows();
    // The last false stops JUCE from deleting the switcher when its modal state ends, since the
    // registry owns it.
    chooser->enterModalState (true, nullptr, false);

    if (viaButton)
        chooser->countOpeningByButton();
}

void TrackChooser::countOpeningByButton()
{
    auto& settings = getSettings();
    shownCount = settings.getIntValue (shownCountKey, 0);
    // The count stops one above the limit: a stored 5 becomes 6, and 6 is not written again.
    if (shownCount <= shownCountLimit)
        settings.setValue (shownCountKey, ++shownCount);
    repaint();
}

bool TrackChooser::isMouseButtonDownOnContent() const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (source.isDragging() && under != nullptr && (under == &content || content.isParentOf (under)))
            return true;
    }
    return false;
}

void TrackChooser::hide (PluginWindow* window)
{
    if (getParentComponent() == nullptr)
        return;
    stopTimer();

    // A hide asked for while a button is held on a row waits for the mouse-up.
    if (isMouseButtonDownOnContent())
    {
        hidePending = true;
        return;
    }
    // Null hides the switcher wherever it is; a window other than its own leaves it open.
    if (window != nullptr && window != currentWindow)
        return;

    setVisible (false);
    if (isCurrentlyModal (false))
        exitModalState (0);
    if (currentWindow != nullptr)
    {
        // The track hovered last stays in the window and gets its last use stamped, which needs
        // currentWindow still set.
        if (previewedTrack != nullptr)
            selectTrack (currentWindow, previewedTrack, 0);
        auto& windowComponent = currentWindow->getWindowComponent();
        windowComponent.removeChildComponent (&shadow);
        windowComponent.removeChildComponent (this);
    }
    else if (auto* parent = getParentComponent())
    {
        parent->removeChildComponent (&shadow);
        parent->removeChildComponent (this);
    }
    currentWindow = nullptr;
    previewedTrack = nullptr;
}

//==================================================================================================
// Layout

void TrackChooser::layoutRows()
{
    if (currentWindow == nullptr || rows.empty())
        return;

    const auto& window = currentWindow->getWindowComponent();
    const int W = window.getWidth(), H = window.getHeight();
    const int n = (int) rows.size();

    // With H = 800, five rows get floor (637 / 5) = 127 px and a list of 650, so the panel is 708
    // high and nothing scrolls. Six rows would get 105, are held at 125, and their 768 px list
    // scrolls in a 710 px panel.
    const double fitting = std::floor ((double) (H - rowGap * n - 148) / (double) n);
    const int rowHeight = (int) juce::jlimit (125.0, 145.0, fitting);
    const int listHeight = n * (rowHeight + rowGap);
    const int panelHeight = std::min (listHeight + 58, H - 90);
    const int top = H / 2 - panelHeight / 2;
    const int left = currentWindow->getShownEditor() != nullptr ? 52 : 40;

    // W - 24 is the panel's W - 80 plus both insets, so the shadow's inner rectangle falls on the
    // panel.
    shadow.setBounds (left - TrackChooserShadowComponent::inset, top - TrackChooserShadowComponent::inset, W - 24,
                      panelHeight + 2 * TrackChooserShadowComponent::inset);
    setBounds (left, top, W - 80, panelHeight);

    const int viewHeight = panelHeight - 61;
    const int contentHeight = listHeight - rowGap;
    int viewWidth = W - 112, rowWidth = W - 112;
    if (contentHeight > viewHeight)
    {
        viewWidth += viewport.getScrollBarThickness();
        rowWidth = W - 118;
    }
    viewport.setBounds (16, 45, viewWidth, viewHeight);
    content.setSize (rowWidth, contentHeight);
    for (auto& [editor, row] : rows)
        row->setSize (rowWidth, rowHeight);

    refreshRows (*this);
    positionRows();
    // setBounds skips resized when the size stays the same, so it is called here in any case.
    resized();
}

void TrackChooser::positionRows()
{
    int y = 0, i = 0;
    const int highest = getShortcutScheme().highestIndex;
    for (auto* editor : collectTracksSorted (*this, false))
    {
        auto* row = rows.at (editor);
        // A dragged row stays under the pointer, yet its slot still counts in y, which keeps its
        // place free among the others.
        if (! row->isDragging())
            row->setTopLeftPosition (0, y);
        // Rows past the scheme's last key get -1. handleTrackShortcut indexes the same sorted
        // list, so the two must agree.
        row->shortcutIndex = i <= highest ? i : -1;
        row->repaint();
        y += row->getHeight() + rowGap;
        ++i;
    }
}

void TrackChooser::refreshRows (TrackChooser& chooser)
{
    if (chooser.getParentComponent() == nullptr || chooser.currentWindow == nullptr)
        return;

    auto& drawing = chooser.drawing;
    drawing = {};
    if (auto* shown = chooser.currentWindow->getShownEditor())
    {
        const auto view = MainComponent::captureViewState (*shown);
        drawing.pitchTrackView = view.lineView;
        drawing.scaleHighlight = view.showScaleColours;
        drawing.scalePitches = shown->getTrackPanel().scalePitchSet;
    }

    float peakSum = 0.0f;
    int peaks = 0;
    drawing.pitchRange = { std::numeric_limits<float>::max(), std::numeric_limits<float>::min() };
    for (auto& [editor, row] : chooser.rows)
    {
        const float peak = editor->getArrangement().maxSourceAmplitude;
        // Silent tracks are left out of the mean: peaks of 0.8, 0.4 and 0 give 0.6.
        if (peak > 0.0f)
        {
            peakSum += peak;
            ++peaks;
        }
        const auto range = editor->getTrackPanel().getNotesPitchRange();
        drawing.pitchRange.first = std::min (drawing.pitchRange.first, range.first);
        drawing.pitchRange.second = std::max (drawing.pitchRange.second, range.second);
    }
    if (peaks > 0)
        drawing.levelPeak = peakSum / (float) peaks;

    // A second pass, because the overviews draw with the mean peak and pitch range, which are
    // final only after the first.
    for (auto& [editor, row] : chooser.rows)
    {
        const auto info = readTrackInfo (*editor);
        row->name = info.name;
        row->colour = info.colour;
        auto& overview = row->getOverview();
        overview.renderOverview();
        overview.refreshFrameAndPlayHead();
        overview.repaint();
        row->repaint();
    }
}

void TrackChooser::relayoutFor (uint64_t key)
{
    if (auto* chooser = find (key))
        refreshRows (*chooser);
}

//==================================================================================================
// Selecting, previewing and dragging

void TrackChooser::selectTrack (PluginWindow* window, MainComponent* track, int zoomFlag)
{
    if (track == nullptr)
        return;
    if (auto* row = getRow (track))
        row->lastUsed = clock.nowMs();
    if (window != nullptr)
        window->moveTrackToThisEditor (track, true);
    track->getTrackPanel().verticalAutoZoomIfEnabled (zoomFlag + 1);
}

bool TrackChooser::previewTrack (MainComponent* track)
{
    if (clock.nowMs() - lastInteractionTime <= hoverGuardMilliseconds)
        return false;

    if (track != previewedTrack)
    {
        if (track != nullptr && currentWindow != nullptr)
        {
            currentWindow->moveTrackToThisEditor (track, true);
            track->getTrackPanel().verticalAutoZoomIfEnabled (1);
            // Restores the stacking after the move: the shadow first, then the switcher above it,
            // which also takes the keyboard focus.
            shadow.toFront (false);
            toFront (true);
        }
        for (auto& [editor, row] : rows)
        {
            row->getOverview().setInteractive (editor == track);
            row->repaint();
        }
    }
    previewedTrack = track;
    return true;
}

void TrackChooser::dragReorder (int contentY)
{
    std::vector<TrackChooserTrackComponent*> byTop;
    for (auto& [editor, row] : rows)
        byTop.push_back (row);
    std::stable_sort (byTop.begin(), byTop.end(),
                      [] (const auto* a, const auto* b) { return a->getY() < b->getY(); });

    // A row's rank by its top edge becomes its number. With tops 0, 148 and the third row dragged
    // to 140, the third gets 1 and the second 2; only these two documents are marked changed.
    bool changed = false;
    for (size_t i = 0; i < byTop.size(); ++i)
        if (byTop[i]->number != (int32_t) i)
        {
            byTop[i]->number = (int32_t) i;
            byTop[i]->getEditor().markDocumentChanged (-1, false);
            changed = true;
        }
    if (changed)
        positionRows();
    // Adding the content's negative scroll offset turns contentY into a viewport position: 500
    // scrolled by 200 is 300. The border of 0 scrolls only once the pointer has left the view.
    viewport.autoScroll (0, contentY + content.getY(), 0, 20);
}

} // namespace harlune
