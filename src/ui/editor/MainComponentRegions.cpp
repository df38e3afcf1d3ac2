// The covered-range list that the time bar edits, and the child windows of the editor.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "model/EditRecord.h"

#include <algorithm>

namespace harlune
{

namespace
{
    void sortByStart (std::vector<std::pair<float, float>>& regions)
    {
        std::sort (regions.begin(), regions.end());
    }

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

void MainComponent::moveProcessingRegionBound (int index, bool moveStart, bool commit, float t)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    t = juce::jlimit (0.0f, std::max (0.0f, trackPanel->timelineLength), t);
    EditRecord record;
    {
        const juce::ScopedLock tl (session.getTimingLock());
        if (commit)
            record = regionRecord (session.processingRegions, t, t);
        session.workingRegions = session.processingRegions;
        if (index >= 0 && index < (int) session.workingRegions.size())
        {
            auto& r = session.workingRegions[(size_t) index];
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
            const juce::ScopedLock tl (session.getTimingLock());
            session.processingRegions = session.workingRegions;
            session.regionsCopy = session.processingRegions;
            record.after = flattenRanges (session.processingRegions);
        }
        session.getArrangement().pushUndoStep ({ record }, -1);
    }
    trackPanel->repaint();
}

void MainComponent::cutProcessingRegion (bool commit, float start, float end)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    EditRecord record;
    {
        const juce::ScopedLock tl (session.getTimingLock());
        if (commit)
            record = regionRecord (session.processingRegions, start, end);
        for (int i = (int) session.workingRegions.size() - 1; i >= 0; --i)
        {
            auto r = session.workingRegions[(size_t) i];
            if (r.second < start || r.first > end)
                continue;
            if (r.first >= start && r.second <= end)
                session.workingRegions.erase (session.workingRegions.begin() + i);
            else if (r.first < start && r.second > end)
            {
                session.workingRegions[(size_t) i] = { r.first, start };
                session.workingRegions.insert (session.workingRegions.begin() + i + 1, { end, r.second });
            }
            else if (r.first < start)
                session.workingRegions[(size_t) i].second = start;
            else
                session.workingRegions[(size_t) i].first = end;
        }
        auto& working = session.workingRegions;
        working.erase (std::remove_if (working.begin(), working.end(),
                                       [] (const auto& r) { return r.second - r.first < 0.05f; }),
                       working.end());
        sortByStart (session.workingRegions);
        session.processingRegions = session.workingRegions;
        session.regionsCopy = session.processingRegions;
        if (commit)
            record.after = flattenRanges (session.processingRegions);
    }
    if (commit)
    {
        session.getArrangement().pushUndoStep ({ record }, -1);
        trackPanel->repaint();
        timeRuler->getComponent().repaint();
    }
}

void MainComponent::closeChildWindow (juce::Component* child, int result)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (child == nullptr)
        return;
    if (child->isCurrentlyModal (false))
        child->exitModalState (result);
    removeChildComponent (child);
    infoWindows.erase (dynamic_cast<InfoWindow*> (child));
    if (ownedOverlays.erase (child) != 0)
        delete child;
}

} // namespace harlune
