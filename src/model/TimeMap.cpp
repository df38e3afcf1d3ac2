#include "model/TimeMap.h"

#include <cstddef>

namespace harlune
{

double secondsForQuarter (const std::vector<TempoRecord>& records, double q)
{
    const auto n = records.size();
    if (n == 0)
        return 0.0;

    if (n == 1)
        return records[0].tempo > 0.0 ? q / records[0].tempo * 60.0 : 0.0;

    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const auto& a = records[i];
        const auto& b = records[i + 1];
        if (a.position <= q && q < b.position)
            return a.time + (q - a.position) * (b.time - a.time) / (b.position - a.position);
    }

    const auto& last = records[n - 1];
    if (q >= last.position)
        return last.tempo > 0.0 ? last.time + (q - last.position) / last.tempo * 60.0 : last.time;

    return 0.0;
}

} // namespace harlune
