#pragma once

#include "model/TempoRecord.h"

#include <vector>

namespace harlune
{

// The beats and bars of a timeline, in seconds.
struct BeatGrid
{
    std::vector<float> beats;    // every beat, ascending, up to the first at or after the length
    std::vector<float> bars;     // the beats that start a bar
    std::vector<bool> downbeats; // one per beat: set where the beat starts a bar
    std::vector<float> extra;    // further times; the grids built here leave it empty

    bool operator== (const BeatGrid&) const = default;
};

// The grid of tempo records (ordered by time) over length seconds: 120 beats per minute in 4/4
// without records, an empty grid for a length of 0 or less. A beat lasts 4 / denominator quarter
// notes, every numerator-th beat starts a bar, and a change of signature makes the next beat
// start a bar. A tempo of 0 or below counts as 120, a numerator or denominator of 0 or below as 4,
// so that host data can never make the grid infinite.
BeatGrid buildBeatGrid (const std::vector<TempoRecord>& records, float length);

} // namespace harlune
