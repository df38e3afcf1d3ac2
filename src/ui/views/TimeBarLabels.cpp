#include "ui/views/TimeBarLabels.h"

#include <cmath>

namespace harlune
{

int secondsLabelStep (float p)
{
    return p < 3.0f ? 60 : p < 7.5f ? 20 : p < 12.5f ? 10 : p < 50.0f ? 5 : 1;
}

std::vector<int> secondsLabelTimes (float a, float b, float p)
{
    std::vector<int> times;
    if (! (p > 0.0f))
        return times;

    const int step = secondsLabelStep (p);
    const int first = (int) std::floor (a / p);
    const int last = (int) std::ceil (b / p);
    for (int t = first - first % step; t <= last; t += step)
        times.push_back (t);
    return times;
}

int barLabelStep (const std::vector<float>& bars, float p)
{
    if (bars.size() < 2)
        return 1;
    const float s = (bars[1] - bars[0]) * p;
    return s < 5.0f ? 16 : s < 10.0f ? 8 : s < 20.0f ? 4 : s < 40.0f ? 2 : 1;
}

std::vector<BeatLabel> beatLabels (const BeatGrid& grid, float p, float a, float b)
{
    std::vector<BeatLabel> labels;
    int bar = 0, beatInBar = 1;
    float spacing = 0.0f;
    for (size_t i = 0; i < grid.beats.size(); ++i, ++beatInBar)
    {
        if (i + 1 < grid.beats.size())
            spacing = (grid.beats[i + 1] - grid.beats[i]) * p;
        const float x = grid.beats[i] * p;

        if (i < grid.downbeats.size() && grid.downbeats[i])
        {
            ++bar;
            beatInBar = 1;
        }
        else if (isNearPaintedRange (x, a, b) && spacing > 34.0f)
        {
            labels.push_back ({ x, juce::String (bar) + "." + juce::String (beatInBar) });
        }
    }
    return labels;
}

} // namespace harlune
