#pragma once

#include "model/BeatGrid.h"

#include <vector>

namespace harlune
{

// The musical timeline of one plug-in instance without host document: the tempo records taken
// from the host while it plays, and the grid derived from them.
struct TimeMap
{
    bool initialised = false; // has its first record (placeholder or merged)
    bool merged = false;      // recorded records were merged in
    std::vector<TempoRecord> records; // ordered by time
    BeatGrid grid;
    float length = 0.0f;      // seconds the grid must reach
};

// Seconds at quarter-note position q by the records: 0 without records; with one record, q at
// its tempo from 0 (0 for a tempo of 0 or below); with more, linear between the neighbouring
// records, then on at the last record's tempo after the last (no further advance when that tempo
// is 0 or below); 0 before the first record.
double secondsForQuarter (const std::vector<TempoRecord>& records, double q);

} // namespace harlune
