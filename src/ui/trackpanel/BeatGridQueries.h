#pragma once

#include "model/BeatGrid.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace harlune
{

// The questions the track panel, the time bar and the undo history ask of a beat grid: the
// project's own grid, grid lines between beats, the line nearest a time, snapping and the
// bar-and-beat label. Pure functions of their arguments; any thread.

namespace SnapDirection
{
    inline constexpr int nearest = 0;
    inline constexpr int atOrBefore = 1;
    inline constexpr int atOrAfter = 2;
    inline constexpr int lineBeforeNearest = 3;
    inline constexpr int lineAfterNearest = 4;
}

/** The project's own grid over a timeline: beats of (60 / bpm) x 4 / unit seconds from 0, a bar
    every beatsPerBar beats, running one bar past the timeline's end. A tempo below 0.1 counts as
    120, a numerator or denominator of 0 as 4. */
BeatGrid buildOwnBeatGrid (double tempoBpm, int beatsPerBar, int beatUnit, float timelineLength);

/** The grid lines of a resolution: the beats themselves at resolution 1, else 2^(resolution - 1)
    lines per beat from each beat up to (not including) the last one; none with fewer than two
    beats or fewer than one line per beat. */
std::vector<float> makeGridLines (const std::vector<float>& beats, int gridResolution);

/** The index of the line nearest t among sorted lines, the later one on a tie; -1 when t lies
    outside [first, last] or there are fewer than two lines. */
int findNearestLine (const std::vector<float>& lines, float t);

/** A line near the time, chosen by direction (SnapDirection); 0 for no lines. */
float snapToLines (const std::vector<float>& lines, float time, int direction);

/** The range widened to whole lines, never collapsed to one line while the grid has room;
    (0, 0) with fewer than two lines or an end outside the lines. */
std::pair<float, float> snapRangeToLines (const std::vector<float>& lines, float start, float end);

/** "bar.beat" of a time ("3.2"; the beat as two digits from 10 beats per bar: "3.07"); empty
    before the first bar line or after the last. */
juce::String formatBarBeat (const BeatGrid& grid, float time, int beatsPerBar);

} // namespace harlune
