#pragma once

#include "ui/editor/EditorPanels.h"
#include "ui/views/FrequencyBar.h"
#include "ui/views/NoteBar.h"
#include "ui/views/OvertonePanel.h"
#include "ui/views/OverviewPanel.h"
#include "ui/views/TimeBar.h"

#include <functional>

namespace harlune
{

class MainComponent;

// The views around the track panel as an editor (MainComponent) holds them: each is the editor's
// narrow panel interface over one view, and, where the view asks the editor something, the
// view's editor interface over the MainComponent. The panel factory builds them.
//
// Threads: message thread only.

/** The time ruler: a TimeBar over the editor's modes, play position and time ranges. */
class TimeRulerView final : public TimeRulerPanel,
                            private TimeBarEditor
{
public:
    TimeRulerView (MainComponent& editor, TrackPanel& trackPanel, juce::Viewport& trackViewport);

    TimeBar& getBar() noexcept { return bar; }

    // TimeRulerPanel
    juce::Component& getComponent() override { return bar; }
    juce::ChangeBroadcaster& getChangeBroadcaster() override { return bar; }
    void setPlayTime (float seconds) override { bar.playPosition = seconds; }
    float takeMarkerRequest() override;
    std::pair<float, float> getCycleRange() const override { return bar.cycleRange; }
    void setCycleRange (std::pair<float, float> range) override { bar.cycleRange = bar.dragRange = range; }
    bool isCycleEnabled() const override { return bar.cycleEnabled; }
    void setCycleEnabled (bool enabled) override { bar.cycleEnabled = enabled; }
    void setMarkerAt (float start, float end) override { bar.setMarkerAt (start, end); }

private:
    // TimeBarEditor
    bool hasCycleMode() const override;
    bool isHostBound() const override;
    float getMainTrackTime() const override;
    bool isPlaybackRunning() const override;
    HostKind getHostKind() const override;
    std::vector<std::pair<float, float>> getTimeRanges() const override;
    void moveTimeRangeEdge (int rangeIndex, float time, bool isStart, bool commit) override;
    void cutTimeRange (bool commit, float start, float end) override;

    MainComponent& editor;
    TimeBar bar;

    JUCE_DECLARE_NON_COPYABLE (TimeRulerView)
};

/** The editor's transfer recording's level curve as an overview draws it; being written while
    the editor records. */
RecordingLevels recordingLevelsOf (const MainComponent& editor);

/** The overview of the editor's document, interactive. */
class OverviewView final : public OverviewPanelView,
                           private OverviewEditor
{
public:
    /** recordingLevels gives the transfer recording's curve to draw (recordingLevelsOf the
        editor); an empty function draws none. */
    OverviewView (std::function<RecordingLevels()> recordingLevels, TrackPanel& trackPanel, juce::Viewport& trackViewport);

    OverviewPanel& getPanel() noexcept { return panel; }
    juce::Component& getComponent() override { return panel; }
    void renderOverview() override
    {
        if (! panel.isRowMode() && panel.isShowing())
        {
            panel.renderOverview();
            panel.repaint();
        }
    }

private:
    RecordingLevels getRecordingLevels() const override { return recordingLevels ? recordingLevels() : RecordingLevels {}; }

    const std::function<RecordingLevels()> recordingLevels;
    OverviewPanel panel;

    JUCE_DECLARE_NON_COPYABLE (OverviewView)
};

/** One view as a plain editor panel (the rulers and the overtone pane). */
template <typename View>
class PlainView final : public EditorPanel
{
public:
    template <typename... Args>
    explicit PlainView (Args&... args) : view (args...) {}

    View& getView() noexcept { return view; }
    juce::Component& getComponent() override { return view; }

private:
    View view;
};

using NoteRulerView = PlainView<NoteBar>;
using OvertonePaneView = PlainView<OvertonePanel>;
using FrequencyRulerView = PlainView<FrequencyBar>;

} // namespace harlune
