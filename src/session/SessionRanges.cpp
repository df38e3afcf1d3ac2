// The covered-range lists: the ranges a plug-in track has recorded and the time bar edits.

#include "session/Session.h"

#include <algorithm>

namespace harlune
{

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
        if (! merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max (merged.back().second, r.second);
        else
            merged.push_back (r);
    }
    workingRegions = std::move (merged);
}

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

bool Session::hasProcessingRegionIn (float from, float to, bool& busy) const noexcept
{
    const juce::GenericScopedTryLock<juce::CriticalSection> sl (timingLock);
    busy = ! sl.isLocked();
    if (busy)
        return false;
    for (const auto& [start, end] : processingRegions)
        if (start <= to && from <= end)
            return true;
    return false;
}

} // namespace harlune
