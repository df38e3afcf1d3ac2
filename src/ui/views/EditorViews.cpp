/*
 * Passes the questions of the time ruler and the overview on to the main editor, and hands the
 * ruler's range edits back to it. Answers are fetched from the editor at the moment of the call
 * and no copy is kept here. A marker request travels the other way: it waits in the bar until it
 * is taken.
 */
#include "ui/views/EditorViews.h"

#include "ui/editor/MainComponent.h"

namespace harlune
{

TimeRulerView::TimeRulerView (MainComponent& e, TrackPanel& trackPanel, juce::Viewport& trackViewport)
    : editor (e), bar (*this, trackPanel, trackViewport)
{
}

// Taking a request resets it to -1, so it is delivered once and a repeated call gets -1 until the
// bar holds a new one.
float TimeRulerView::takeMarkerRequest()
{
    const float marker = bar.markerRequest;
    bar.markerRequest = -1.0f;
    return marker;
}

bool TimeRulerView::hasCycleMode() const { return editor.hasStandaloneHost() || editor.isHostBound(); }
bool TimeRulerView::isHostBound() const { return editor.isHostBound(); }
float TimeRulerView::getMainTrackTime() const { return editor.getMainTrackTime(); }
bool TimeRulerView::isPlaybackRunning() const { return editor.isTransportPlaying(); }
HostKind TimeRulerView::getHostKind() const { return editor.getHostKind(); }
std::vector<std::pair<float, float>> TimeRulerView::getTimeRanges() const { return editor.getWorkingRegions(); }

void TimeRulerView::moveTimeRangeEdge (int rangeIndex, float time, bool isStart, bool commit)
{
    // The order of the arguments differs from this method's. Bool and float convert silently, so a
    // swapped pair would still compile.
    editor.moveProcessingRegionBound (rangeIndex, isStart, commit, time);
}

void TimeRulerView::cutTimeRange (bool commit, float start, float end)
{
    editor.cutProcessingRegion (commit, start, end);
}

RecordingLevels recordingLevelsOf (const MainComponent& editor)
{
    const auto curve = editor.getRecordingLevelCurve();
    return { curve.values, curve.hopSamples, curve.sampleRate, curve.offsetSamples, editor.isRecording() };
}

OverviewView::OverviewView (std::function<RecordingLevels()> levels, TrackPanel& trackPanel, juce::Viewport& trackViewport)
    : recordingLevels (std::move (levels)), panel (*this, trackPanel, trackViewport)
{
    panel.setInteractive (true);
}

} // namespace harlune
