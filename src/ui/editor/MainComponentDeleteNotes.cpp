// The "Delete Notes" command of a plug-in editor without a host document: the selected notes'
// time is cut out of their clips, the rest of each clip kept as pieces (the first stays the clip,
// each further one becomes a new clip on its own copy of the source), as one undo step.

#include "ui/editor/MainComponent.h"

#include "foundation/ThreadRoles.h"
#include "ui/editor/PluginBase.h"

#include <algorithm>
#include <map>
#include <set>

namespace harlune
{

namespace
{
    using FrameSpan = std::pair<int32_t, int32_t>;

    /** Runs of consecutive note indices, each as the frames from its first note's start to its
        last note's end, within the clip's frames [a, b]. */
    std::vector<FrameSpan> deleteRanges (const TrackAnalysis& source, const std::set<int>& notes, int32_t a, int32_t b)
    {
        std::vector<FrameSpan> ranges;
        const auto noteCount = (int) source.notes.size();
        for (auto it = notes.begin(); it != notes.end();)
        {
            const int first = *it;
            int last = first;
            for (++it; it != notes.end() && *it == last + 1; ++it)
                last = *it;
            if (first < 0 || last >= noteCount)
                continue;
            ranges.emplace_back (std::max (a, (int32_t) source.notes[(size_t) first].start),
                                 std::min (b, (int32_t) source.notes[(size_t) last].end));
        }
        return ranges;
    }

    /** What stays of [a, b] around the ranges. */
    std::vector<FrameSpan> keptPieces (const std::vector<FrameSpan>& ranges, int32_t a, int32_t b)
    {
        std::vector<FrameSpan> pieces;
        int32_t t = a;
        for (const auto& [s, e] : ranges)
        {
            if (t != s)
                pieces.emplace_back (t, s);
            t = e;
        }
        if (t != b)
            pieces.emplace_back (t, b);
        return pieces;
    }

    void appendClipTimes (std::vector<float>& values, const Clip& clip)
    {
        values.insert (values.end(), { (float) clip.position, (float) clip.offset, (float) clip.endTime,
                                       (float) clip.sourceEnd });
    }
}

void MainComponent::deleteSelectedNotes()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    stopPreviewRendering();
    controlBar->hideUndoRedoHistory();
    auto& panel = *trackPanel;

    if (! panel.getAutoPitchCorrectPanel().isVisible())
    {
        // Clip id -> the selected notes' indices in the note list of the clip's source.
        std::map<int, std::set<int>> byClip;
        for (const int index : panel.selection)
            if (index >= 0 && index < (int) panel.noteClipIds.size())
                byClip[panel.noteClipIds[(size_t) index]].insert (panel.noteIndices[(size_t) index]);

        // The clips, the sources and the history change under the document lock, which the
        // render step holds while it reads them. Players are inserted afterwards, under the
        // playback lock and then the document lock, never the other way round.
        std::vector<EditRecord> records;
        std::vector<std::pair<int32_t, int32_t>> newPieces;   // (cut clip, new clip)
        {
            const juce::ScopedLock dl (documentLock);
            for (const auto& [clipId, notes] : byClip)
                if (auto record = deleteNotesOfClip (clipId, notes, newPieces))
                    records.push_back (std::move (*record));

            if (! records.empty())
            {
                arrangement.pushUndoStep (records, -1);
                arrangement.updateClips();
                arrangement.updateHiddenRanges();
            }
        }

        if (! records.empty())
        {
            for (const auto& [from, to] : newPieces)
                copyTrackPlayer (from, to);
            updateAllClips();
            // The pieces' tails may sound together: the render resources follow the new players.
            prepareTrackRendering();
        }

        panel.hoveredNote = -1;
        panel.hoveredHandle = -1;
        if (arrangement.getClip (panel.currentClipId) == nullptr && ! arrangement.clips.empty())
            panel.currentClipId = arrangement.clips.begin()->first;
        panel.selection.deselectAll();
        panel.rebuildNoteCache();
        panel.updateTimelineLength();
        panel.zoomSlidersChanged (false);
        panel.repaint();
    }

    notifyLinkedEditors();
    refreshReferenceTracks();
}

std::optional<EditRecord> MainComponent::deleteNotesOfClip (int32_t clipId, const std::set<int>& notes,
                                                           std::vector<std::pair<int32_t, int32_t>>& newPieces)
{
    auto* clip = arrangement.getClip (clipId);
    const auto* source = clip != nullptr ? arrangement.getSource (clip->sourceId) : nullptr;
    if (source == nullptr)
        return std::nullopt;
    const int32_t a = clip->firstFrame, b = clip->lastFrame;
    const auto ranges = deleteRanges (*source, notes, a, b);
    if (ranges.empty())
        return std::nullopt;
    const auto pieces = keptPieces (ranges, a, b);

    EditRecord record;
    record.kind = editDeleteNotes;
    record.id = clipId;
    record.startFrame = 0;
    record.endFrame = -1;
    const auto regionsBefore = flattenRanges (getProcessingRegions());

    if (pieces.empty())
    {
        // The selection covers the clip: it goes to the waiting clips.
        record.extraBefore = { 0 };
        record.before.assign (4, 0.0f);
        record.after.assign (4, 0.0f);
        const auto start = (float) clip->position, end = (float) clip->endTime;
        record.valueBefore = clip->timeAtFrame (ranges.front().first);
        record.valueAfter = clip->timeAtFrame (ranges.back().second);
        arrangement.removeClip (clipId);
        cutProcessingRegion (false, start, end);
    }
    else
    {
        record.extraBefore = { 1 };
        appendClipTimes (record.before, *clip);
        const double oldPosition = clip->position, oldEnd = clip->endTime, oldSourceEnd = clip->sourceEnd;
        const double scaledOffset = clip->getStartOffset();

        // The first piece stays in the clip.
        const auto [s0, e0] = pieces.front();
        const double newStart = clip->timeAtFrame (s0);
        if (newStart - oldPosition > 0.0)
            cutProcessingRegion (false, (float) oldPosition, (float) newStart);
        clip->position = newStart;
        clip->offset += (newStart - oldPosition) - scaledOffset;
        clip->updateFirstFrame();
        const double newEnd = clip->timeAtFrame (e0);
        clip->sourceEnd -= oldEnd - newEnd;
        clip->endTime = newEnd;
        clip->updateLastFrame();
        appendClipTimes (record.after, *clip);
        syncTrackPlayer (clipId);   // the player plays the trimmed clip, as after a redo

        // Each further piece: a new clip on a copy of the source.
        const double trimmedPosition = clip->position, trimmedOffset = clip->offset;
        double previousEnd = clip->endTime;
        for (size_t i = 1; i < pieces.size(); ++i)
        {
            const double start = clip->timeAtFrame (pieces[i].first);
            const double end = clip->timeAtFrame (pieces[i].second);
            int32_t newId = 0;
            for (const auto* clips : { &arrangement.clips, &arrangement.removedClips })
                if (! clips->empty())
                    newId = std::max (newId, clips->rbegin()->first + 1);
            const int32_t newSource = arrangement.addSource (*source);
            arrangement.getSource (newSource)->timeShift = 0.0f;
            auto piece = std::make_unique<Clip> (arrangement, newSource, start, end,
                                                 (start - trimmedPosition) + trimmedOffset - scaledOffset, 1.0,
                                                 "Clip " + juce::String (newId + 1));
            piece->sourceEnd = oldSourceEnd - (oldEnd - end) - scaledOffset;
            arrangement.addClip (newId, std::move (piece));
            record.extraAfter.push_back (newId);
            newPieces.emplace_back (clipId, newId);
            cutProcessingRegion (false, (float) previousEnd, (float) start);
            previousEnd = end;
        }
        if (pieces.back().second != b)
            cutProcessingRegion (false, clip->timeAtFrame (pieces.back().second), (float) oldEnd);

        record.valueBefore = clip->timeAtFrame (ranges.front().first);
        record.valueAfter = clip->timeAtFrame (ranges.back().second);
    }

    record.before.insert (record.before.end(), regionsBefore.begin(), regionsBefore.end());
    const auto regionsAfter = flattenRanges (getProcessingRegions());
    record.after.insert (record.after.end(), regionsAfter.begin(), regionsAfter.end());
    return record;
}

} // namespace harlune
