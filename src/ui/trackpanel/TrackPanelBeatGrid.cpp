/*
 * Supplies the bar and beat lines the panel works with, and snaps times to them or formats them as
 * positions. Both snapping methods build a new grid on every call, so they follow the current
 * tempo source and resolution, while formatting uses the grid its caller passes in.
 */
#include "ui/trackpanel/TrackPanel.h"

#include "ui/trackpanel/BeatGridQueries.h"

#include "model/TimeMapRegistry.h"

namespace harlune
{

BeatGrid TrackPanel::buildBeatGrid()
{
    BeatGrid grid;
    if (! hostTempoActive || ! mainComponent.isPlugin())
        grid = buildOwnBeatGrid (tempoBpm, beatsPerBar, beatUnit, timelineLength);
    else if (mainComponent.isHostBound())
        grid = mainComponent.getHostDocumentBeatGrid();
    else
        grid = TimeMapRegistry::getInstance().copyGrid (mainComponent.getTimeMapKey(), timelineLength);

    // The extra lines are derived from the beats, so this must follow the choice of grid above.
    grid.extra = makeGridLines (grid.beats, gridResolution);
    return grid;
}

float TrackPanel::snapToBeatGrid (float time, bool bars, int direction)
{
    const auto grid = buildBeatGrid();
    return snapToLines (bars ? grid.bars : grid.extra, time, direction);
}

std::pair<float, float> TrackPanel::snapRangeToBeatGrid (float start, float end, bool bars)
{
    const auto grid = buildBeatGrid();
    return snapRangeToLines (bars ? grid.bars : grid.extra, start, end);
}

juce::String TrackPanel::formatTimePosition (const BeatGrid& grid, float time) const
{
    return formatBarBeat (grid, time, beatsPerBar);
}

} // namespace harlune
