#pragma once

#include "platform/HostKind.h"

#include <utility>
#include <vector>

namespace harlune
{

/** What the time bar asks of the editor it belongs to: which of its two modes applies, the
    playback position for the marker rule, and the editor's time ranges (the host-timeline ranges
    a plug-in without a host document has recorded), which the bar shows and edits in time-range
    mode. The editor's link (EditorViewLinks) answers for a MainComponent; tests use a fake.

    Threads: message thread only. */
class TimeBarEditor
{
public:
    virtual ~TimeBarEditor() = default;

    /** True for an editor with a standalone host or a host document binding: the bar sets the
        marker and the cycle range. Otherwise it shows and edits the time ranges. */
    virtual bool hasCycleMode() const = 0;
    /** True when the editor is bound to a host document (the play position comes from the host). */
    virtual bool isHostBound() const = 0;
    /** The play position of the editor's first track in seconds; -1 without one. */
    virtual float getMainTrackTime() const = 0;
    virtual bool isPlaybackRunning() const = 0;
    virtual HostKind getHostKind() const = 0;

    /** The working time ranges (seconds), which a drag edits and the bar paints. */
    virtual std::vector<std::pair<float, float>> getTimeRanges() const = 0;
    /** Moves the start (isStart) or the end of one range to the time, live or committed as one
        undo step. */
    virtual void moveTimeRangeEdge (int rangeIndex, float time, bool isStart, bool commit) = 0;
    /** Removes [start, end] from the ranges, committed as one undo step when commit is set. */
    virtual void cutTimeRange (bool commit, float start, float end) = 0;
};

} // namespace harlune
