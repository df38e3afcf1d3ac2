/*
 * Sets up the track panel's controls and handles its timers, delayed note selection and the
 * clip-order menu. User actions arrive through button callbacks and timers, change the selection
 * or the arrangement, and then refresh the note cache, the overlay layout and the picture as
 * needed. The clip order is shared with the document, so it is changed under the document lock.
 * While the clip-order menu is in use, savedClipOrder keeps the order it opened with: hover
 * previews go back to it, and the final choice starts from it and then clears it.
 */
#include "ui/trackpanel/TrackPanel.h"

#include "ui/trackpanel/ClipOrderMenuItem.h"

#include "foundation/Rounding.h"
#include "foundation/SignalHelpers.h"

#include <optional>

namespace harlune
{

namespace
{
    std::optional<bool> macOS26Override;

}

// The override belongs to the process, not to one panel, and the constructor copies the answer, so
// it has to be set before the panel is built.
void TrackPanel::setMacOS26ForTesting (bool value)
{
    macOS26Override = value;
}

bool TrackPanel::isRunningOnMacOS26()
{
    // Only one operating system reports this version; everywhere else the answer is no.
    return macOS26Override.value_or (false);
}

TrackPanel::TrackPanel (TrackPanelEditor& e, Arrangement& a, juce::Viewport& v, juce::PropertiesFile& s)
    : mainComponent (e), arrangement (a), viewport (v), settings (s),
      labelFont ("Helvetica", 12.0f, juce::Font::plain),
      displayWindow (makeHannWindow (48, false))
{
    // 1. Controls with their ranges, looks and texts.
    verticalZoomSlider.setRange (0.0, 1000.0, 0.01);
    verticalZoomSlider.setTooltip ("Vertical Zoom (Pitch)\n(Mouse wheel for fine tuning)");
    verticalZoomSlider.setLookAndFeel (&zoomSliderLookAndFeel);
    horizontalZoomSlider.setRange (0.0, 1000.0, 0.001);
    horizontalZoomSlider.setTooltip ("Horizontal Zoom (Time)\n(Mouse wheel for fine tuning)");
    horizontalZoomSlider.setLookAndFeel (&zoomSliderLookAndFeel);
    amplitudeZoomSlider.setRange (0.0, 1000.0, 0.1);
    amplitudeZoomSlider.setTooltip ("Amplitude Zoom\n(Mouse wheel for fine tuning)");
    amplitudeZoomSlider.setLookAndFeel (&magZoomSliderLookAndFeel);
    magnitudeRangeSlider.setRange (0.0, 100.0, 1.0);
    magnitudeRangeSlider.setMinAndMaxValues (0.0, 100.0, juce::dontSendNotification);
    magnitudeRangeSlider.setLookAndFeel (&overtoneMagSliderLookAndFeel);
    backgroundBalanceSlider.setRange (-100.0, 100.0, 1.0);
    backgroundBalanceSlider.setLookAndFeel (&crossFaderLookAndFeel);
    for (auto* slider : { &verticalZoomSlider, &horizontalZoomSlider, &amplitudeZoomSlider, &magnitudeRangeSlider,
                          &backgroundBalanceSlider })
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    verticalAutoZoomLabel.setText ("Vertical Auto Zoom on:", juce::dontSendNotification);
    verticalAutoZoomLabel.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::plain));
    lasso.setLookAndFeel (&lassoLookAndFeel);
    lasso.setColour (juce::LassoComponent<int>::lassoFillColourId, juce::Colour (0x33323232));
    lasso.setColour (juce::LassoComponent<int>::lassoOutlineColourId, juce::Colour (0xFFE6E6E6));

    // 2. Starting zoom: the plug-ins open a little wider.
    const bool plugin = mainComponent.isPlugin();
    // onValueChange is assigned further down, so these notifications are asynchronous: by the time
    // the message loop delivers them, zoomSlidersChanged is in place and gets called for the
    // starting values. A synchronous one would find no callback yet.
    horizontalZoomSlider.setValue (plugin ? 350.0 : 450.0, juce::sendNotificationAsync);
    verticalZoomSlider.setValue (plugin ? 250.0 : 350.0, juce::sendNotificationAsync);
    amplitudeZoomSlider.setValue (500.0, juce::sendNotificationAsync);

    // 3. Callbacks.
    for (auto* slider : { &horizontalZoomSlider, &verticalZoomSlider, &amplitudeZoomSlider })
        slider->onValueChange = [this] { zoomSlidersChanged (false); };
    verticalZoomButton.onClick = [this] { verticalAutoZoom(); };
    autoPitchCorrectButton.onClick = [this] { showAutoPitchCorrectPanel(); };
    trackChooserButton.onClick = [this] { showTrackSwitcher(); };
    overviewButton.onClick = [this] { overviewButtonClicked(); };
    viewOrderButton.onClick = [this] { showClipOrderMenu(); };

    // 4. Children.
    addAndMakeVisible (horizontalZoomSlider);
    addAndMakeVisible (verticalZoomSlider);
    addAndMakeVisible (amplitudeZoomSlider);
    addAndMakeVisible (verticalZoomButton);
    addAndMakeVisible (magnitudeRangeSlider);
    addAndMakeVisible (backgroundBalanceSlider);
    addAndMakeVisible (autoPitchCorrectButton);
    if (plugin)
        addAndMakeVisible (trackChooserButton);
    addAndMakeVisible (overviewButton);
    addAndMakeVisible (magSwitchButton);
    magnitudeRangeSlider.setVisible (false);
    magSwitchButton.setVisible (false);
    addChildComponent (lasso);
    addChildComponent (editControlBar);
    addChildComponent (harmonizerControlBar);
    autoPitchCorrectPanel.setBounds (0, 0, 290, 235);

    // 5.
    repaint();
    updateSize();

    // 6. The clip-order button and the auto-zoom option toggles.
    addAndMakeVisible (viewOrderButton);
    clipOrderMenu.setLookAndFeel (&popupMenuLookAndFeel);
    for (size_t i = 0; i < optionToggles.size(); ++i)
    {
        auto& toggle = optionToggles[i];
        toggle.setButtonText (verticalAutoZoomOptionNames[i]);
        toggle.setLookAndFeel (&sideBarButtonLookAndFeel);
        toggle.onClick = [this] { verticalAutoZoomOptionClicked(); };
        // The list holds plain pointers into optionToggles, so those elements must not move or be
        // replaced while the list is in use.
        verticalAutoZoomOptions.push_back (&toggle);
    }

    // 7.
    trackChooserButton.setVisible (plugin && mainComponent.hasTrackSwitcherTracks());
    updateTimelineLength();
    updateSize();
    repaint();

    // 8.
    viewOrderButton.setVisible (! arrangement.overlapRegions.empty());

    // 9.
    settings.addChangeListener (this);
    readVerticalAutoZoomOptions();

    // 10.
    isMacOS26 = isRunningOnMacOS26();
}

TrackPanel::~TrackPanel()
{
    settings.removeChangeListener (this);
    stopTimer (deferredSelectionTimer);
    stopTimer (autoCycleHighlightTimer);
    stopTimer (previewHighlightTimer);
    stopTimer (keyZoomTimer);

    // Rows of an open clip-order menu hold a reference to this panel and call it on pointer
    // movement, so the menu has to close before the panel goes.
    juce::PopupMenu::dismissAllActiveMenus();
    // JUCE components do not own their look and feel, so each is detached here, before member
    // destruction can take a look and feel away from a control still pointing to it.
    clipOrderMenu.setLookAndFeel (nullptr);
    for (auto* slider : { &verticalZoomSlider, &horizontalZoomSlider, &amplitudeZoomSlider, &magnitudeRangeSlider,
                          &backgroundBalanceSlider })
        slider->setLookAndFeel (nullptr);
    for (auto& toggle : optionToggles)
        toggle.setLookAndFeel (nullptr);
    lasso.setLookAndFeel (nullptr);
}

//==================================================================================================

void TrackPanel::moved()
{
    layoutOverlayControls();
    layoutEditControlBars();
    placeHarmonizerControlBar();

    // Handles 7 and 8 are the ones whose timers set a highlight range; with the pointer elsewhere,
    // a move drops it. A negative start means there is no highlight, which spares the repaint.
    if (hoveredHandle != 7 && hoveredHandle != 8 && highlightRange.first >= 0.0f)
    {
        highlightRange = { -1.0f, -1.0f };
        repaint();
    }
    lastMoveTimeMs = mainComponent.getClock().nowMs();
}

void TrackPanel::parentSizeChanged()
{
    layoutOverlayControls();
    layoutEditControlBars();
    placeHarmonizerControlBar();
}

void TrackPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &settings)
        readVerticalAutoZoomOptions();
}

void TrackPanel::refTracksChanged()
{
    trackChooserButton.setVisible (mainComponent.isPlugin() && mainComponent.hasTrackSwitcherTracks());
    updateTimelineLength();
    updateSize();
    repaint();
}

//==================================================================================================
// Timers

void TrackPanel::timerCallback (int timerId)
{
    switch (timerId)
    {
        case deferredSelectionTimer:
            // These timers repeat until stopped, so the one-shot cases stop theirs first; the key
            // zoom timer is left running and makes a step per tick.
            stopTimer (deferredSelectionTimer);
            applyDeferredSelection();
            repaint();
            break;

        case autoCycleHighlightTimer:
            stopTimer (timerId);
            // The pointer may have left the handle since the timer was started, so the hover is
            // checked again; an empty range leaves the highlight as it is.
            if (hoveredHandle == 8)
                if (const auto range = getCycleTimeRange(); range.second > range.first)
                    highlightRange = range;
            repaint();
            break;

        case previewHighlightTimer:
            stopTimer (timerId);
            if (hoveredHandle == 7 && ! mainComponent.isNotePreviewPlaying())
            {
                const auto span = getPreviewNoteRange (false);
                if (const auto* clip = arrangement.getClip (span.clipId); clip != nullptr && span.firstNote >= 0)
                {
                    const auto r = getPreviewTimeRange (span.firstNote, span.lastNote, span.startFrame, span.endFrame, span.clipId, true);
                    const float start = clip->timeAtFrame (r.startFrame), end = clip->timeAtFrame (r.endFrame);
                    if (end > start)
                        highlightRange = { start, end };
                }
            }
            repaint();
            break;

        case keyZoomTimer:
            keyZoomStep();
            break;

        default:
            break;
    }
}

void TrackPanel::applyDeferredSelection()
{
    // The index may be -1, or out of date if the notes were rebuilt during the delay.
    if (hoveredNote < 0 || hoveredNote >= (int) noteBounds.size())
        return;

    // The press position decides, not the present pointer: if the pointer has moved on to a note
    // that does not contain the press, nothing is selected.
    const juce::Point<int> press (roundHalfEven ((double) mouseDownPosition.x), roundHalfEven ((double) mouseDownPosition.y));
    if (! noteBounds[(size_t) hoveredNote].contains (press))
        return;

    // The modifiers stored for the click count, not the keys held when the timer fires. Shift is
    // tested first, so Shift with Command adds and does not toggle.
    const juce::ModifierKeys modifiers (pendingClickModifiers);
    if (modifiers.isShiftDown())
        selection.addToSelection (hoveredNote);
    else if (modifiers.isCommandDown())
    {
        if (selection.isSelected (hoveredNote))
            selection.deselect (hoveredNote);
        else
            selection.addToSelection (hoveredNote);
    }
    else
        selection.selectOnly (hoveredNote);
}

//==================================================================================================
// Button actions

void TrackPanel::openAutoPitchCorrectPanel()
{
    // Setting the count also resets the sliders, so this comes before the panel appears.
    autoPitchCorrectPanel.setSelectedNoteCount (selection.getNumSelected());
    addAndMakeVisible (autoPitchCorrectPanel);
    autoPitchCorrectPanel.setWantsKeyboardFocus (true);
    if (isShowing())
        autoPitchCorrectPanel.grabKeyboardFocus();
    layoutOverlayControls();
    repaint();
}

void TrackPanel::showTrackSwitcher()
{
    if (! mainComponent.isPlugin())
        return;
    if (mainComponent.isMouseButtonDownOnEditor() || mainComponent.getOpenInformationWindowCount() != 0)
        return;
    mainComponent.showTrackSwitcher();
}

void TrackPanel::overviewButtonClicked()
{
    const bool show = overviewButton.getToggleState();
    mainComponent.setShowOverview (show);
    settings.setValue ("ShowOverview", show);
    // The horizontal scroll bar gives way to the overview; the last two arguments keep scrolling
    // possible in both directions without bars.
    viewport.setScrollBarsShown (true, ! show, true, true);
}

void TrackPanel::buildClipOrderMenu()
{
    clipOrderMenu.clear();
    // Hovering a row shows its clip on top; leaving the row, or the menu's result, starts again
    // from the order the menu opened with.
    savedClipOrder = arrangement.clipOrder;

    // The set gives a clip that lies in several overlap groups a single row and sorts the rows by
    // id.
    std::set<int32_t> ids;
    for (const auto& group : arrangement.overlapRegionClips)
        ids.insert (group.begin(), group.end());

    for (const auto id : ids)
    {
        const auto* clip = arrangement.getClip (id);
        const auto name = clip != nullptr ? clip->name : juce::String();
        juce::PopupMenu::Item item (name);
        // PopupMenu returns 0 when it is dismissed without a choice, so ids are shifted by one:
        // clip 0 becomes item 1, and changeClipOrder takes the 1 off again.
        item.itemID = (int) id + 1;
        item.customComponent = new ClipOrderMenuItem (*this, id, name);
        clipOrderMenu.addItem (std::move (item));
    }
}

void TrackPanel::showClipOrderMenu()
{
    buildClipOrderMenu();

    // The menu answers later, when the panel may already be deleted; the safe pointer is null
    // then.
    juce::Component::SafePointer<TrackPanel> safeThis (this);
    clipOrderMenu.showMenuAsync (juce::PopupMenu::Options()
                                     .withTargetComponent (&viewOrderButton)
                                     .withMinimumWidth (viewOrderButton.getWidth())
                                     .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards),
                                 [safeThis] (int result) {
                                     if (safeThis != nullptr)
                                         safeThis->changeClipOrder (result);
                                 });
}

void TrackPanel::changeClipOrder (int result)
{
    if (result <= 0)
    {
        // "Reset": the hidden ranges follow the document's clip order again.
        restoreSavedClipOrder();
        savedClipOrder.reset();
        return;
    }

    // Hovering may already have changed the order, so the choice is applied to the order the menu
    // opened with.
    if (savedClipOrder.has_value())
    {
        const juce::ScopedLock lock (arrangement.getEditor().getDocumentLock());
        arrangement.clipOrder = *savedClipOrder;
    }
    // Cleared so that a late mouse exit from a row, which calls restoreSavedClipOrder, cannot put
    // the old order back over the choice.
    savedClipOrder.reset();
    changeClipOrder ((int32_t) (result - 1), true);
}

void TrackPanel::restoreSavedClipOrder()
{
    {
        const juce::ScopedLock lock (arrangement.getEditor().getDocumentLock());
        if (savedClipOrder.has_value())
            arrangement.clipOrder = *savedClipOrder;
        // Hidden ranges follow from the clip order, so they are recomputed here even when no order
        // was saved.
        arrangement.updateHiddenRanges();
    }
    rebuildNoteCache();
    layoutOverlayControls();
    repaint();
}

void TrackPanel::changeClipOrder (int32_t clipId, bool)
{
    {
        const juce::ScopedLock lock (arrangement.getEditor().getDocumentLock());
        arrangement.bringClipToFront (clipId);
    }
    rebuildNoteCache();
    layoutOverlayControls();

    if (const auto* clip = arrangement.getClip (currentClipId))
    {
        // Both ends of a range count: frames 10 to 20 and a hidden range 20 to 30 meet at frame
        // 20, since max (10, 20) <= min (20, 30).
        const auto overlapsHidden = [clip] (int first, int last) {
            return std::any_of (clip->hiddenRanges.begin(), clip->hiddenRanges.end(),
                                [first, last] (const FrameRange& r) { return std::max (first, r.first) <= std::min (last, r.last); });
        };
        // A pending edit that now lies partly under another clip is discarded. For a drawing, the
        // first and last points stand for its whole stretch, which relies on the curve being in
        // frame order.
        if (editMode == temporaryNoteMode && hasTemporaryNote)
        {
            if (const auto* a = arrangement.getSource (clip->sourceId); a != nullptr && overlapsHidden (a->temporaryNote.start, a->temporaryNote.end))
                discardPendingEdit();
        }
        else if (editMode == pitchDrawingMode && ! drawnCurve.empty()
                 && overlapsHidden (drawnCurve.front().first, drawnCurve.back().first))
            discardPendingEdit();
    }

    // Notes marked as hidden leave the selection, so later actions on the selection do not reach
    // notes covered by another clip.
    for (size_t k = 0; k < noteHidden.size(); ++k)
        if (noteHidden[k])
            selection.deselect ((int) k);
    repaint();
}

} // namespace harlune
