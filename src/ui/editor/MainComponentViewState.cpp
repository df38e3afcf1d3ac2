// The view state that goes with an editor from one window to another, and the editor's side of
// leaving a window.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"

namespace harlune
{

// Builds a plain snapshot that applyViewState can replay in another window. The track panel and
// the side bar viewport are read here, and sideBar then adds its own part to the same record.
ViewState MainComponent::captureViewState (MainComponent& editor)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& panel = *editor.trackPanel;
    ViewState state;
    state.trackPanelX = panel.getX();
    state.trackPanelY = panel.getY();
    state.horizontalZoom = panel.getHorizontalZoomSlider().getValue();
    state.amplitudeZoom = panel.getAmplitudeZoomSlider().getValue();
    state.verticalZoom = panel.getVerticalZoomSlider().getValue();
    state.editMode = panel.editMode;
    state.lineView = panel.pitchTrackView;
    state.colourRelativeToNote = editor.arrangement.colourRelativeToNote;
    state.showScaleColours = panel.showScaleColours;
    state.sideBarShown = editor.sideBarShown;
    state.overviewShown = panel.getOverviewButton().getToggleState();
    state.sideBarScroll = editor.sideBarViewport.getViewPositionY();
    editor.sideBar->captureViewState (state);
    return state;
}

// Replays a captured state in a fixed order: zoom, position, view, side bar, edit mode, and one
// layout pass at the end.
void MainComponent::applyViewState (const ViewState& state)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    auto& panel = *trackPanel;
    controlBar->hideUndoRedoHistory();
    // The three sliders are set silently so that the single zoomSlidersChanged call below sees all
    // new values at once, not a mix of old and new. The panel position follows the zoom, so the
    // stored position has the last word.
    panel.getHorizontalZoomSlider().setValue (state.horizontalZoom, juce::dontSendNotification);
    panel.getAmplitudeZoomSlider().setValue (state.amplitudeZoom, juce::dontSendNotification);
    panel.getVerticalZoomSlider().setValue (state.verticalZoom, juce::dontSendNotification);
    panel.zoomSlidersChanged (true);
    panel.setTopLeftPosition (state.trackPanelX, state.trackPanelY);

    // Line view is the opposite of note view. With lineView true while note view is on, the test
    // reads true != false and the button is clicked with false; when they already agree nothing is
    // clicked.
    if (state.lineView != ! controlBar->isNoteViewOn())
        controlBar->clickViewButton (! state.lineView);
    panel.showScaleColours = state.showScaleColours;
    if (state.sideBarShown != sideBarShown)
        controlBar->setSideBarButton (state.sideBarShown, juce::sendNotification);
    // toggleOverview takes no target value, so it may run only when the states differ; otherwise
    // it would undo a matching one.
    if (state.overviewShown != panel.getOverviewButton().getToggleState())
        panel.toggleOverview();
    sideBar->applyViewState (state);
    controlBar->setEditMode (state.editMode);
    sideBarViewport.setViewPosition (0, state.sideBarScroll);
    resized();
}

void MainComponent::prepareToLeaveWindow()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    endNotePreview();
    controlBar->hideUndoRedoHistory();
    sideBar->closeDetectedScalesChooser();
    sideBar->closePreviewAutoCycleChooser();
    // The panel is closed only while this editor is its parent; if it is not showing here there is
    // no overlay to close.
    if (shortcutsPanel->getComponent().getParentComponent() == this)
        closeOverlayPanel (shortcutsPanel->getComponent());
    juce::PopupMenu::dismissAllActiveMenus();
}

} // namespace harlune
