#pragma once

#include "model/FrameRange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace harlune
{

class Arrangement;
class TrackAnalysis;

/** One placed stretch of an analysed source on the document's timeline: maps timeline time to
    the source's analysis frames and back, and carries the frame ranges that clips above it hide.

    Threads: no lock of its own; read and changed under the rules of its Arrangement. */
class Clip
{
public:
    Clip (Arrangement& owner, int32_t sourceId, double position, double endTime, double offset, double rate,
          const juce::String& name);

    /** Recomputes firstFrame from offset. */
    void updateFirstFrame();
    /** Recomputes lastFrame from the clip end: the last frame that starts at or before it. */
    void updateLastFrame();
    /** Recomputes endTime and sourceEnd. */
    void updateEndTime();

    /** The frame nearest the analysis time of a timeline time; -1 for an empty frame table, 0 when
        the source is missing. */
    int32_t frameAtTime (float time) const;
    /** The timeline time of a frame (clamped into the table); 0 without a source or frames. */
    float timeAtFrame (int32_t frame) const;
    /** The timeline time of lastFrame measured from firstFrame. */
    float endTimeFromFrames() const;
    /** Distance from position to the clip's start time. */
    float getStartOffset() const;
    /** The clip's start time on the timeline. */
    double getStartTime() const;
    /** hostEndTime in a host-bound document, endTime otherwise. */
    double getClipEnd() const;

    /** The nearest frame of x in an ascending frame table (equal distances give the later frame). */
    static int32_t nearestFrame (const std::vector<float>& frameTimes, float x) noexcept;

    Arrangement& owner;
    int32_t sourceId;
    double position;
    double endTime;
    double hostEndTime;
    double offset;
    double sourceEnd = 0.0;
    double rate;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    juce::String name;
    std::vector<FrameRange> hiddenRanges;

private:
    const TrackAnalysis* findSource() const;
};

} // namespace harlune
