/*
 * Converts quarter-note positions to seconds and merges newly recorded tempos into a map. The
 * conversion relies on records ordered by position; the merge orders them by time.
 */
#include "model/TimeMap.h"

#include <algorithm>
#include <cstddef>

namespace harlune
{

double secondsForQuarter (const std::vector<TempoRecord>& records, double q)
{
    const auto n = records.size();
    if (n == 0)
        return 0.0;

    // A lone record's own time and position are ignored: q = 4 at 120 bpm gives 4 / 120 * 60 = 2
    // s.
    if (n == 1)
        return records[0].tempo > 0.0 ? q / records[0].tempo * 60.0 : 0.0;

    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const auto& a = records[i];
        const auto& b = records[i + 1];
        // The half-open test skips two records at the same position, so the division never meets a
        // zero width. Between (position 0, 0 s) and (position 4, 2 s), q = 1 gives 0.5 s.
        if (a.position <= q && q < b.position)
            return a.time + (q - a.position) * (b.time - a.time) / (b.position - a.position);
    }

    const auto& last = records[n - 1];
    if (q >= last.position)
        return last.tempo > 0.0 ? last.time + (q - last.position) / last.tempo * 60.0 : last.time;

    return 0.0;
}

void mergeRecordedTempos (TimeMap& map, const std::vector<TempoRecord>& recorded)
{
    if (recorded.empty())
        return;

    map.initialised = true;
    map.merged = true;
    auto& records = map.records;
    if (! records.empty() && records.front().placeholder)
        records.clear();

    if (recorded.size() > 1 && ! records.empty())
    {
        const double from = recorded.front().time, to = recorded.back().time;
        records.erase (std::remove_if (records.begin(), records.end(),
                                       [from, to] (const TempoRecord& r) { return from <= r.time && r.time < to; }),
                       records.end());
    }

    records.insert (records.end(), recorded.begin(), recorded.end());
    // Stability matters for a listed record timed exactly at the end of the recording: it was not
    // erased, and it stays ahead of the recorded one.
    std::stable_sort (records.begin(), records.end(),
                      [] (const TempoRecord& a, const TempoRecord& b) { return a.time < b.time; });

    const auto sameTiming = [] (const TempoRecord& a, const TempoRecord& b)
    {
        return a.tempo == b.tempo && a.numerator == b.numerator && a.denominator == b.denominator;
    };
    // Compares neighbours only, so a tempo may return later: 120, 120, 90, 120 becomes 120, 90,
    // 120.
    records.erase (std::unique (records.begin(), records.end(), sameTiming), records.end());
}

} // namespace harlune
