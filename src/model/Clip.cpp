/*
 * Maps timeline seconds to the frames of an analysed source and back, using position, offset, rate
 * and the source's timeShift. The source is looked up by id on each call, with a fallback when
 * there is none. The update methods store derived values, and the end time is built from both
 * frames, so it comes last.
 */
#include "model/Clip.h"

#include "model/Arrangement.h"
#include "model/TrackAnalysis.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

Clip::Clip (Arrangement& o, int32_t source, double pos, double end, double off, double r, const juce::String& n)
    : owner (o), sourceId (source), position (pos), endTime (end), hostEndTime (end), offset (off), rate (r), name (n)
{
    // The frames come first because updateEndTime overwrites endTime from them. Run earlier, with
    // both frames still 0, it would lose the end passed in.
    updateFirstFrame();
    updateLastFrame();
    updateEndTime();
}

const TrackAnalysis* Clip::findSource() const
{
    return owner.getSource (sourceId);
}

int32_t Clip::nearestFrame (const std::vector<float>& t, float x) noexcept
{
    const int n = (int) t.size();
    if (n == 0)
        return -1;

    if (n >= 2)
    {
        // Each step tests the interval from mid to mid + 1, so mid stops at n - 2. In a table of
        // 0, 1, 2 the value 1.5 gives frame 2.
        int lo = 0, hi = n - 2;
        while (lo <= hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (t[(size_t) mid] <= x && x <= t[(size_t) mid + 1])
                return std::abs (t[(size_t) mid + 1] - x) > std::abs (t[(size_t) mid] - x) ? mid : mid + 1;

            if (t[(size_t) mid] > x)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }

    return t[0] > x ? 0 : n - 1;
}

double Clip::getClipEnd() const
{
    return owner.isHostBound() ? hostEndTime : endTime;
}

void Clip::updateFirstFrame()
{
    const auto* source = findSource();
    firstFrame = source == nullptr ? 0 : nearestFrame (source->frameTimes, (float) offset);
}

void Clip::updateLastFrame()
{
    const auto e = (float) getClipEnd();
    lastFrame = frameAtTime (e);
    // The nearest frame can lie past the end, hence the step back; -1 from an empty table stays.
    if (timeAtFrame (lastFrame) > e && lastFrame > 0)
        --lastFrame;
}

int32_t Clip::frameAtTime (float time) const
{
    const auto* source = findSource();
    if (source == nullptr)
        return 0;

    const auto r = (float) rate;
    // With position 10, rate 2, offset 1 and no shift, time 14 becomes (14 - 10) / 2 + 1 = 3, and
    // timeAtFrame turns 3 back into 14.
    const auto x = (float) (((double) time - position) / (double) r + offset - (double) source->timeShift);
    return nearestFrame (source->frameTimes, x);
}

float Clip::timeAtFrame (int32_t frame) const
{
    const auto* source = findSource();
    if (source == nullptr || source->frameTimes.empty())
        return 0.0f;

    const int n = (int) source->frameTimes.size();
    int i = std::max (0, (int) frame);
    if (i >= n)
        i = n - 1;

    const float shifted = source->frameTimes[(size_t) i] + source->timeShift;
    return (float) (position + (double) (float) rate * ((double) shifted - offset));
}

float Clip::endTimeFromFrames() const
{
    const auto* source = findSource();
    if (source == nullptr || source->frameTimes.empty())
        return 0.0f;

    // The stored frames may come from a file: keep them inside the table.
    const int n = (int) source->frameTimes.size();
    const auto first = (size_t) juce::jlimit (0, n - 1, (int) firstFrame);
    const auto last = (size_t) juce::jlimit (0, n - 1, (int) lastFrame);
    const auto& t = source->frameTimes;
    const float span = (float) rate * (t[last] - t[first] + source->timeShift);
    return (float) (position + (double) span);
}

void Clip::updateEndTime()
{
    endTime = endTimeFromFrames();
    const auto* source = findSource();
    const double s = source == nullptr ? 0.0 : (double) source->timeShift;
    // getClipEnd is read after endTime is set, so outside a host-bound document sourceEnd follows
    // the new end.
    sourceEnd = offset + getClipEnd() - position - s;
}

float Clip::getStartOffset() const
{
    const auto* source = findSource();
    if (source == nullptr || source->frameTimes.empty())
        return 0.0f;
    return (float) rate * source->timeShift;
}

double Clip::getStartTime() const
{
    const auto* source = findSource();
    if (source == nullptr)
        return position;
    return position + (double) (float) rate * (double) source->timeShift;
}

} // namespace harlune
