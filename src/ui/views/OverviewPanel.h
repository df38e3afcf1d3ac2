#pragma once

#include "ui/views/OverviewSources.h"
#include "ui/views/PlayHeadComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <utility>

namespace harlune
{

class BrightnessManager;
class TrackPanel;

/** A miniature of one editor's whole document: every clip's level envelope, the notes as small
    bars at their pitch, the harmony timeline's active ranges and a transfer recording's level
    curve, with a frame over the part of the timeline the track panel shows and a play-head line.
    Dragging the frame scrolls the track panel, dragging a frame edge zooms it, a click outside
    the frame centres the view there and the wheel scrolls sideways.

    The miniature is rendered into an image (twice the panel's size) when something changes;
    paint only scales that image into place. In row mode a track switcher shows the panel in one
    of its rows and hands it the view settings it keeps for all rows.

    Split by concern: OverviewPanel.cpp (frame, mouse, notifications, paint), OverviewRendering.cpp.

    Threads: message thread only. */
class OverviewPanel : public juce::Component,
                      public juce::ComponentListener,
                      public juce::ChangeListener
{
public:
    /** Listens to the track panel's and the viewport's moves and resizes, to the track panel's
        notes-changed broadcaster and, outside row mode, to the brightness. rowSettings, when
        given, puts the panel in row mode. */
    OverviewPanel (OverviewEditor& editor, TrackPanel& trackPanel, juce::Viewport& trackViewport,
                   OverviewRowSettings* rowSettings = nullptr);
    ~OverviewPanel() override;

    /** Renders the miniature into a new image. A panel without area, or a timeline of no length,
        renders nothing and keeps the previous image. */
    void renderOverview();

    /** Analysis frames per rendering step, so that one step is about one panel pixel: at least 1. */
    static int framesPerStep (double framesPerSecond, float length, float panelWidth);

    /** Measures the frame and places the play head again from the track panel as it stands (a
        track switcher's row refresh). */
    void refreshFrameAndPlayHead()
    {
        updateFrame();
        placePlayHead();
    }

    /** Whether the frame is drawn and the mouse acts. */
    void setInteractive (bool shouldBeInteractive);
    bool isInteractive() const noexcept { return interactive; }
    bool isRowMode() const noexcept { return rowSettings != nullptr; }
    /** Always 0 here; the editor's layout reads it. */
    int getMargin() const noexcept { return margin; }

    /** The frame: left and right edge of the visible part of the timeline, in panel pixels. */
    std::pair<float, float> getFrame() const noexcept { return frame; }
    const juce::Image& getImage() const noexcept { return image; }
    const PlayHeadComponent& getPlayHead() const noexcept { return playHead; }

    //==============================================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The track panel or the viewport moved or was resized: the frame follows. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    /** Re-renders when due, then moves the play head. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    friend struct OverviewPanelProbe;

    /** The view settings a rendering draws with. */
    struct ViewSettings
    {
        bool pitchTrackView = false;
        bool scaleChosen = false;
        std::set<int> scaleHighlight;
        std::pair<float, float> pitchRange;
        float levelReference = 0.0f;
    };

    ViewSettings readViewSettings() const;
    void updateFrame();
    void placePlayHead();
    void renderIfShowing();
    bool isNearLeftEdge (float x) const;
    bool isNearRightEdge (float x) const;

    // Rendering steps (OverviewRendering.cpp); W, H the image size, L the timeline length.
    void renderClipEnvelopes (juce::Graphics& g, float W, float H, float L, float fb) const;
    void renderHarmonyBand (juce::Graphics& g, float W, float L) const;
    void renderNotes (juce::Graphics& g, float W, float H, float L, float fn, const ViewSettings& view) const;
    void renderRecordingLevels (juce::Graphics& g, float W, float H, float L, float fb) const;

    OverviewEditor& editor;
    TrackPanel& trackPanel;
    juce::Viewport& viewport;
    OverviewRowSettings* const rowSettings;
    BrightnessManager* const brightness;   // the one listened to (null in row mode or without one)

    int dragStartTrackX = 0;
    std::pair<float, float> dragStartFrame;
    const int margin = 0;
    int dragMode = 0;                      // -1 left edge, 1 right edge, 0 the whole frame
    std::pair<float, float> frame;
    juce::Image image;
    PlayHeadComponent playHead;
    bool interactive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverviewPanel)
};

} // namespace harlune
