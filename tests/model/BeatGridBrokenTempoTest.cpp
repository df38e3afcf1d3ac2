// A host document whose tempo record holds 0 or a negative tempo: the grid is laid out at 120
// beats per minute, both where a lone record's tempo sets the length of the grid's only
// segment and where the last record's tempo carries the grid on past it.

#include "model/BeatGrid.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TempoRecord record (double time, double position, double tempo)
{
    TempoRecord r;
    r.time = time;
    r.position = position;
    r.tempo = tempo;
    r.numerator = 4;
    r.denominator = 4;
    return r;
}

struct BrokenTempoCase
{
    const char* what;
    std::vector<TempoRecord> records;
    float length;
    std::vector<float> beats, bars;
};

TEST (BeatGridBrokenTempo, ATempoOfZeroOrBelowIsLaidOutAt120BeatsPerMinute)
{
    const BrokenTempoCase cases[] = {
        // A lone record: its tempo alone gives the seconds per quarter.
        { "lone record, tempo 0", { record (0.0, 0.0, 0.0) }, 4.1f,
          { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f }, { 0.0f, 2.0f, 4.0f } },
        { "lone record, tempo -5", { record (0.0, 0.0, -5.0) }, 4.1f,
          { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f }, { 0.0f, 2.0f, 4.0f } },
        // Two quarters at 60 (one second each) up to a last record with a broken tempo: past
        // it the beats follow at half a second.
        { "last record, tempo 0", { record (0.0, 0.0, 60.0), record (2.0, 2.0, 0.0) }, 5.0f,
          { 0.0f, 1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f }, { 0.0f, 3.0f, 5.0f } },
        { "last record, tempo -5", { record (0.0, 0.0, 60.0), record (2.0, 2.0, -5.0) }, 5.0f,
          { 0.0f, 1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f }, { 0.0f, 3.0f, 5.0f } },
    };

    for (const auto& c : cases)
    {
        const auto grid = buildBeatGrid (c.records, c.length);
        EXPECT_EQ (grid.beats, c.beats) << c.what;
        EXPECT_EQ (grid.bars, c.bars) << c.what;

        // The same grid as the records with a tempo of 120 in place of the broken one.
        auto at120 = c.records;
        at120.back().tempo = 120.0;
        const auto reference = buildBeatGrid (at120, c.length);
        EXPECT_EQ (grid.beats, reference.beats) << c.what;
        EXPECT_EQ (grid.downbeats, reference.downbeats) << c.what;
    }
}

} // namespace
} // namespace harlune
