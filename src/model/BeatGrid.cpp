#include "model/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    struct Segment
    {
        double time = 0.0;
        double quarters = 0.0;
        double tempo = 120.0;
        int numerator = 4;
        int denominator = 4;
    };

    Segment segmentOf (const TempoRecord& r)
    {
        return { r.time, r.position,
                 (std::isfinite (r.tempo) && r.tempo > 0.0) ? r.tempo : 120.0,
                 r.numerator > 0 ? r.numerator : 4,
                 r.denominator > 0 ? r.denominator : 4 };
    }

    bool sameSignature (const Segment& a, const Segment& b)
    {
        return a.numerator == b.numerator && a.denominator == b.denominator;
    }
}

BeatGrid buildBeatGrid (const std::vector<TempoRecord>& records, float length)
{
    BeatGrid grid;
    if (! (length > 0.0f))
        return grid;

    const auto n = (int) records.size();
    const double L = length;
    Segment current, next;
    if (n == 0)
    {
        current = { 0.0, 0.0, 120.0, 4, 4 };
        next = { L, 0.0, 120.0, 4, 4 };
    }
    else if (n == 1)
    {
        current = segmentOf (records[0]);
        next = current;
        next.time = L;
        next.quarters = current.tempo * L / 60.0;
    }
    else
    {
        current = segmentOf (records[0]);
        next = segmentOf (records[1]);
    }

    double v = 0.0;                        // quarter position of the beat being placed
    double w = 4.0 / current.denominator;  // beat length in quarters
    int u = 1;                             // next record to read
    int k = 0;                             // beat counter within the bar
    float B = 0.0f;

    do
    {
        double z = v + w;

        // Moves on when the beat being placed has reached the next record, so that every beat
        // is placed by the segment in force at it (moving on when only the following beat
        // reached it would place this beat by the next segment's tempo and signature: a beat
        // twice at one time, a bar line a beat early).
        if (next.quarters <= v && u <= n)
        {
            const int j = std::max (n, u);
            int i = u;
            Segment candidate;
            for (;;)
            {
                if (! sameSignature (next, current))
                    k = 0;
                w = 4.0 / next.denominator;
                z = v + w;
                if (i == j)
                {
                    candidate = next;
                    u = j + 1;
                    break;
                }
                candidate = segmentOf (records[(size_t) i]);
                ++i;
                if (v < candidate.quarters)
                {
                    u = i;
                    break;
                }
                current.numerator = next.numerator;
                current.denominator = next.denominator;
                next = candidate;
            }
            current = next;
            next = candidate;
        }

        double D = (current.quarters < next.quarters && current.time < next.time)
                       ? (next.time - current.time) / (next.quarters - current.quarters)
                       : 0.0;
        if (D <= 0.0)
            D = 60.0 / current.tempo;

        B = (float) ((v - current.quarters) * D + current.time);
        grid.beats.push_back (B);

        if (k % current.numerator != 0)
        {
            grid.downbeats.push_back (false);
            ++k;
        }
        else
        {
            grid.downbeats.push_back (true);
            grid.bars.push_back (B);
            k = 1;
        }
        v = z;
    }
    while (length > B);

    return grid;
}

} // namespace harlune
