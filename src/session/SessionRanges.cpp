// The covered-range lists: the ranges a plug-in track has recorded and the time bar edits
// (moved bounds and cuts, each committed edit an undo step).

#include "session/Session.h"

#include "foundation/ThreadRoles.h"
#include "model/EditRecord.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // Pairs compare by start first and by end when the starts are equal.
    void sortByStart (std::vector<std::pair<float, float>>& regions)
    {
        std::sort (regions.begin(), regions.end());
    }

    // Begins an undo record with the list as it was before the edit; the caller fills in
    // record.after once the new list stands.
    EditRecord regionRecord (const std::vector<std::pair<float, float>>& before, float from, float to)
    {
        EditRecord record;
        record.kind = editProcessingRegion;
        record.valueBefore = from;
        record.valueAfter = to;
        record.before = flattenRanges (before);
        return record;
    }
}

std::vector<std::pair<float, float>> Session::getProcessingRegions() const
{
    const juce::ScopedLock tl (timingLock);
    return processingRegions;
}

std::vector<std::pair<float, float>> Session::getWorkingRegions() const
{
    const juce::ScopedLock tl (timingLock);
    return workingRegions;
}

// Sets all three lists alike and takes the ranges as they come, neither sorted nor merged, with no
// undo step.
void Session::setRangeList (const std::vector<std::pair<float, float>>& ranges)
{
    const juce::ScopedLock tl (timingLock);
    processingRegions = ranges;
    workingRegions = ranges;
    regionsCopy = ranges;
}

void Session::mergeProcessingRegions()
{
    // Sorted first: a merge only looks at neighbours, so an unsorted list could keep an overlap.
    const juce::ScopedLock tl (timingLock);
    std::sort (workingRegions.begin(), workingRegions.end());
    std::vector<std::pair<float, float>> merged;
    merged.reserve (workingRegions.size());
    for (const auto& r : workingRegions)
    {
        // Ranges that only touch are joined too: {0, 2}, {2, 3}, {5, 6} gives {0, 3}, {5, 6}. The
        // max keeps a long range from being shortened by one inside it: {0, 10} and {2, 3} stays
        // {0, 10}.
        if (! merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max (merged.back().second, r.second);
        else
            merged.push_back (r);
    }
    workingRegions = std::move (merged);
}

// Moves one bound in the working list and merges what then overlaps. Without commit the processing
// list stays as it was, so the move is only provisional.
void Session::moveProcessingRegionBound (int index, bool moveStart, bool commit, float t)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    EditRecord record;
    {
        const juce::ScopedLock tl (timingLock);
        if (commit)
            record = regionRecord (processingRegions, t, t);
        // Each call starts again from the processing list, so the steps of a drag don't add up,
        // and index keeps its meaning even if the last merge joined ranges.
        workingRegions = processingRegions;
        if (index >= 0 && index < (int) workingRegions.size())
        {
            auto& r = workingRegions[(size_t) index];
            // A range keeps at least 0.1 of length: with 1.0 to 3.0, moving the start to 2.95
            // stops it at 2.9. The end is held in the same way.
            if (moveStart)
                r.first = r.second - t > 0.1f ? t : r.second - 0.1f;
            else
                r.second = t - r.first > 0.1f ? t : r.first + 0.1f;
        }
    }
    mergeProcessingRegions();
    if (commit)
    {
        {
            const juce::ScopedLock tl (timingLock);
            processingRegions = workingRegions;
            regionsCopy = processingRegions;
            // Taken after the merge, so the record holds the list as it really stands, joined
            // ranges included.
            record.after = flattenRanges (processingRegions);
        }
        arrangement.pushUndoStep ({ record }, -1);
    }
}

void Session::cutProcessingRegion (bool commit, float start, float end)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    EditRecord record;
    {
        const juce::ScopedLock tl (timingLock);
        if (commit)
            record = regionRecord (processingRegions, start, end);
        // Backwards, because erasing or inserting at i moves only ranges already handled,
        // including the right half of a split.
        for (int i = (int) workingRegions.size() - 1; i >= 0; --i)
        {
            auto r = workingRegions[(size_t) i];
            if (r.second < start || r.first > end)
                continue;
            // The four cases for a cut from 2 to 4: 2.5 to 3 disappears, 1 to 5 splits into 1 to 2
            // and 4 to 5, 1 to 3 ends at 2, and 3 to 6 starts at 4.
            if (r.first >= start && r.second <= end)
                workingRegions.erase (workingRegions.begin() + i);
            else if (r.first < start && r.second > end)
            {
                workingRegions[(size_t) i] = { r.first, start };
                workingRegions.insert (workingRegions.begin() + i + 1, { end, r.second });
            }
            else if (r.first < start)
                workingRegions[(size_t) i].second = start;
            else
                workingRegions[(size_t) i].first = end;
        }
        auto& working = workingRegions;
        // Drops slivers the cut leaves: cutting 2 to 4 out of 1.97 to 4.5 leaves 0.03 on the left,
        // which goes, and 4 to 4.5, which stays.
        working.erase (std::remove_if (working.begin(), working.end(),
                                       [] (const auto& r) { return r.second - r.first < 0.05f; }),
                       working.end());
        sortByStart (workingRegions);
        processingRegions = workingRegions;
        regionsCopy = processingRegions;
        if (commit)
            record.after = flattenRanges (processingRegions);
    }
    if (commit)
        arrangement.pushUndoStep ({ record }, -1);
}

// Adds a range to the covered ones and joins it with its neighbours: {0, 4} with 3.5 to 6 becomes
// {0, 6}. Other hostings get false and no change; no undo step is made.
bool Session::coverRange (float start, float end)
{
    if (getHosting() != SessionHosting::ownTrack)
        return false;
    {
        const juce::ScopedLock tl (timingLock);
        workingRegions = processingRegions;
        workingRegions.emplace_back (start, end);
    }
    mergeProcessingRegions();
    {
        const juce::ScopedLock tl (timingLock);
        processingRegions = workingRegions;
        regionsCopy = processingRegions;
    }
    return true;
}

// Never waits for the lock. When busy comes back true, the false result means the list could not
// be read, not that no region is there, so callers must check busy first.
bool Session::hasProcessingRegionIn (float from, float to, bool& busy) const noexcept
{
    const juce::GenericScopedTryLock<juce::CriticalSection> sl (timingLock);
    busy = ! sl.isLocked();
    if (busy)
        return false;
    // Both ends count: a region from 2 to 4 is found by a query from 4 to 5.
    for (const auto& [start, end] : processingRegions)
        if (start <= to && from <= end)
            return true;
    return false;
}

} // namespace harlune
