// ARAEditorView: the plug-in window follows the host's selection (host's document thread, which
// is the message thread).

#include "app/plugin/document/ARARoles.h"

#include "analysis/AnalysisResultRegistry.h"
#include "app/plugin/document/ARADocumentController.h"
#include "app/plugin/document/ARATrack.h"
#include "app/plugin/PluginEditor.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // A share of a range's union that a region must cover to count as the selected region.
    constexpr double coveringShare = 0.95;

    const HostRegionSequence* lastShownSequence = nullptr;

    /** The first of the sequence's regions whose overlap with the range is more than the
        covering share of their union. */
    const HostPlaybackRegion* regionCoveringRange (const ARADocumentController& controller,
                                                   const HostRegionSequence& sequence, const HostContentTimeRange& range)
    {
        const double rangeEnd = range.start + range.duration;
        for (auto* region : controller.getPlaybackRegionsOf (sequence))
        {
            const double start = region->startInPlaybackTime;
            const double end = start + region->durationInPlaybackTime;
            const double overlap = std::min (end, rangeEnd) - std::max (start, range.start);
            const double unionLength = std::max (end, rangeEnd) - std::min (start, range.start);
            if (unionLength > 0.0 && overlap > coveringShare * unionLength)
                return region;
        }
        return nullptr;
    }
}

const HostRegionSequence* ARAEditorView::getLastShownSequence() noexcept
{
    return lastShownSequence;
}

void ARAEditorView::showSequence (const HostRegionSequence* sequence)
{
    auto* track = documentController.findTrackForRegionSequence (sequence);
    if (track == nullptr || owningEditor == nullptr)
        return;
    // The window's own provisional track goes before the window shows the sequence's track. A
    // window that showed it is free for the sequence's track even when it has meanwhile put up
    // the document's fallback track in its place.
    const auto* shownBefore = owningEditor->getShownEditor();
    if (auto* processor = dynamic_cast<PluginProcessor*> (owningEditor->getAudioProcessor()))
        if (auto* renderer = processor->getExtension().editorRenderer)
            documentController.removeProvisionalTrack (renderer);
    const bool freed = owningEditor->getShownEditor() != shownBefore;
    owningEditor->moveTrackToThisEditor (&track->editor, freed);
}

void ARAEditorView::applySelection (const HostViewSelection& selection)
{
    const auto sequences = selection.getEffectiveRegionSequences();
    if (owningEditor != nullptr)
    {
        if (selection.playbackRegions.empty())
        {
            if (! sequences.empty())
            {
                showSequence (sequences.back());
                lastShownSequence = sequences.back();
            }
            else if (lastShownSequence != nullptr)
            {
                showSequence (lastShownSequence);
            }
        }
        else
        {
            lastShownSequence = selection.playbackRegions.front()->regionSequence;
            showSequence (lastShownSequence);
        }
    }

    if (! sequences.empty())
        if (auto* registry = AnalysisResultRegistry::getInstance())
            registry->selectedRegionSequence = sequences.front()->orderIndex;
}

void ARAEditorView::doNotifySelection (const HostViewSelection& selection)
{
    applySelection (selection);

    const auto regions = selection.playbackRegions;
    const auto sequences = selection.regionSequences;
    const auto range = selection.timeRange;

    if (regions.empty())
    {
        if (sequences.size() == 1 && range.has_value() && range->duration > 0.0)
        {
            if (owningEditor == nullptr)
                return;
            if (auto* region = regionCoveringRange (documentController, *sequences.front(), *range))
                if (auto* shown = owningEditor->getShownEditor())
                    shown->showPlaybackRegion (*region);
        }
    }
    else if (auto* track = documentController.findTrackForRegionSequence (regions.front()->regionSequence))
    {
        track->editor.showPlaybackRegion (*regions.front());
    }

    if (range.has_value() && owningEditor != nullptr && range->start >= 0.0 && owningEditor->getShownEditor() != nullptr
        && detectHostKind() == HostKind::luna)
    {
        auto& shown = *owningEditor->getShownEditor();
        const auto start = (float) range->start;
        const auto end = (float) (range->start + range->duration);
        if (! shown.hostTimelineCheck || shown.hostTimelineCheck (start, end))
            shown.getTrackPanel().zoomToTimeRange (start, end);
    }
}

} // namespace harlune
