/*
 * Lays out beat, downbeat and bar times for a constant tempo and answers position questions over
 * such lines. findNearestLine is the base of the snapping, the range snapping and the bar label:
 * they take its index and step by one line where the time lies on the wrong side. The line vectors
 * must be sorted ascending, because the search halves them. Nothing is kept between calls.
 */
#include "ui/trackpanel/BeatGridQueries.h"

#include "foundation/Rounding.h"

#include <cmath>

namespace harlune
{

BeatGrid buildOwnBeatGrid (double tempoBpm, int beatsPerBar, int beatUnit, float timelineLength)
{
    const double bpm = tempoBpm < 0.1 ? 120.0 : tempoBpm;
    const int n = beatsPerBar == 0 ? 4 : beatsPerBar;
    const float u = beatUnit == 0 ? 4.0f : (float) beatUnit;
    // Seconds per beat: 120 bpm with a unit of 8 gives 60 / 120 x 4 / 8 = 0.25.
    const float g = (60.0f / (float) bpm) * 4.0f / u;

    BeatGrid grid;
    // 120 bpm in 4/4 over 10 seconds gives 4 + 20 = 24, so beats 0 to 24 are made.
    const double count = (double) n + std::floor ((double) timelineLength / (double) g);
    if (! (count >= 0.0) || ! std::isfinite (count))
        return grid;

    const auto last = (int64_t) count;
    grid.beats.reserve ((size_t) last + 1);
    grid.downbeats.reserve ((size_t) last + 1);
    for (int64_t j = 0; j <= last; ++j)
    {
        // Multiplying the index keeps rounding errors from adding up along the grid.
        const float t = (float) j * g;
        grid.beats.push_back (t);
        const bool barStart = j % n == 0;
        grid.downbeats.push_back (barStart);
        if (barStart)
            grid.bars.push_back (t);
    }
    return grid;
}

std::vector<float> makeGridLines (const std::vector<float>& beats, int gridResolution)
{
    if (gridResolution == 1)
        return beats;

    std::vector<float> lines;
    // Resolution 3 gives 4 lines per beat; resolution 0 gives 0.5, cut to 0, hence no lines.
    const int k = detail::saturatingTruncate<int> (std::ldexp (1.0, gridResolution - 1));
    if (k <= 0 || beats.size() < 2)
        return lines;

    lines.reserve ((beats.size() - 1) * (size_t) k);
    const float fraction = 1.0f / (float) k;
    for (size_t i = 1; i < beats.size(); ++i)
    {
        const float step = (beats[i] - beats[i - 1]) * fraction;
        float t = beats[i - 1];
        for (int m = 0; m < k; ++m)
        {
            lines.push_back (t);
            t += step;
        }
    }
    return lines;
}

int findNearestLine (const std::vector<float>& v, float t)
{
    const int n = (int) v.size();
    if (n < 2 || ! (t >= v.front() && t <= v.back()))
        return -1;

    int lo = 0, hi = n - 2;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const float a = v[(size_t) mid], b = v[(size_t) mid + 1];
        if (a <= t && t <= b)
            return (t - a) < (b - t) ? mid : mid + 1;
        if (a > t)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

float snapToLines (const std::vector<float>& v, float time, int direction)
{
    if (v.empty())
        return 0.0f;

    const int n = (int) v.size();
    int i = findNearestLine (v, time);
    // The time is outside the lines or there is just one line, so the closer end is taken.
    if (i < 0)
        i = time < v.front() ? 0 : n - 1;

    switch (direction)
    {
        case SnapDirection::atOrBefore:        if (i > 0 && time < v[(size_t) i]) --i; break;
        case SnapDirection::atOrAfter:         if (i + 1 < n && v[(size_t) i] < time) ++i; break;
        case SnapDirection::lineBeforeNearest: if (i > 0) --i; break;
        case SnapDirection::lineAfterNearest:  if (i + 1 < n) ++i; break;
        default: break;
    }
    return v[(size_t) i];
}

std::pair<float, float> snapRangeToLines (const std::vector<float>& v, float start, float end)
{
    const int n = (int) v.size();
    if (n < 2)
        return { 0.0f, 0.0f };

    int i = findNearestLine (v, start);
    int j = findNearestLine (v, end);
    if (i < 0 || j < 0)
        return { 0.0f, 0.0f };

    // A start up to 0.03 s before its nearest line stays on that line instead of widening the
    // range by a whole step; the end gets the same tolerance.
    if (i > 0 && start + 0.03f < v[(size_t) i])
        --i;
    if (j + 1 < n && v[(size_t) j] < end - 0.03f)
        ++j;

    if (i == j)
    {
        if (v[(size_t) i] - start <= end - v[(size_t) i] || i < 1)
            j = std::min (i + 1, n - 1);
        else
            --i;
    }
    return { v[(size_t) i], v[(size_t) j] };
}

juce::String formatBarBeat (const BeatGrid& grid, float time, int beatsPerBar)
{
    int b = findNearestLine (grid.bars, time);
    int k = findNearestLine (grid.beats, time);
    if (b < 0 || k < 0)
        return {};

    // The nearest beat may lie ahead of the time, but the label counts from the beat already
    // reached.
    if (k > 0 && time < grid.beats[(size_t) k])
        --k;

    int steps = 0;
    while (k > 0 && (size_t) k < grid.downbeats.size() && ! grid.downbeats[(size_t) k])
    {
        --k;
        ++steps;
    }
    const int beat = steps + 1;

    if (b > 0 && time < grid.bars[(size_t) b])
        --b;
    const int bar = b + 1;

    if (beatsPerBar < 10)
        return juce::String (bar) + "." + juce::String (beat);
    return juce::String (bar) + "." + juce::String::formatted ("%02i", beat);
}

} // namespace harlune
