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

// Takes the tempo records of a finished recording into the map (the grid is the caller's to
// rebuild). Nothing for an empty list. Otherwise the map counts as initialised and merged; a
// placeholder first record drops the whole list; with more than one recorded record, the listed
// records timed in [first recorded, last recorded) make way; then the recorded ones go in, the list
// is ordered by time (equal times keep their order) and of neighbours with the same tempo and
// signature only the earlier stays.
void mergeRecordedTempos (TimeMap& map, const std::vector<TempoRecord>& recorded);

} // namespace harlune
