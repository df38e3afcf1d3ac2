/*
 * Turns queued audio entries into clips with track players. buildTrackClips drains the list under
 * two locks: it resolves the source, picks a fresh id and builds the clip. For an overwriting
 * entry, overwrite first trims or splits the clips beneath. Split tails and covered clips come
 * back in an OverwriteOutcome and are applied once the walk over the clip map has ended. The undo
 * record holds the covered ranges from before and after the entry, so they are flattened on both
 * sides of coverRange.
 */
#include "session/intake/ClipBuilding.h"

#include <algorithm>

namespace harlune
{

namespace
{
    constexpr int32_t editAudioTransfer = 25;

    // Takes the last key of both id-ordered maps. Removed clips count too, so a new clip cannot
    // take an id still held there. With both maps empty the result is -1, and the first clip gets
    // id 0.
    int32_t largestClipId (const Arrangement& arrangement)
    {
        int32_t maxId = -1;
        if (! arrangement.clips.empty())
            maxId = std::max (maxId, arrangement.clips.rbegin()->first);
        if (! arrangement.removedClips.empty())
            maxId = std::max (maxId, arrangement.removedClips.rbegin()->first);
        return maxId;
    }

    juce::String clipName (int32_t number) { return "Clip " + juce::String (number); }

    void appendTimes (std::vector<float>& to, const Clip& clip)
    {
        to.insert (to.end(), { (float) clip.position, (float) clip.offset, (float) clip.endTime, (float) clip.sourceEnd });
    }

    // Position and offset stay. sourceEnd is reduced first, while endTime still holds the old end:
    // a clip ending at 10 with sourceEnd 12, cut at 4, loses 6 from both.
    void cutTailAt (Clip& clip, double s)
    {
        clip.sourceEnd -= clip.endTime - s;
        clip.endTime = s;
        clip.updateLastFrame();
    }

    struct OverwriteOutcome
    {
        std::vector<std::unique_ptr<Clip>> tails;   // with their ids in tailIds
        std::vector<int32_t> tailIds;
        std::vector<int32_t> cutIds;                // the clip each tail was cut from
        std::vector<int32_t> covered;
    };

    // Makes room from s to e and pushes one undo step. Each clip touched adds its id to
    // extraBefore, a case and tail id to extraAfter, and four floats to both before and after. The
    // flattened ranges follow, so with two clips touched they start at index 8. The new clip must
    // not be in the map yet, or it would count as covered by itself.
    OverwriteOutcome overwrite (Arrangement& arrangement, ClipBuildingEditor& editor, double s, double e,
                                int32_t maxId, int32_t newClipId, const std::vector<float>& rangesBefore)
    {
        OverwriteOutcome outcome;
        EditRecord record;
        record.kind = editAudioTransfer;
        record.endFrame = -1;
        record.valueBefore = (float) s;
        record.valueAfter = (float) e;

        for (auto& [id, clipPtr] : arrangement.clips)
        {
            auto& clip = *clipPtr;
            // Both tests are strict, so a clip that merely touches s or e is recorded as well. An
            // earlier clip ending exactly at s reaches the last case and loses zero seconds.
            if (clip.endTime < s || clip.position > e)
                continue;

            record.extraBefore.push_back (id);
            // Case 0, fully covered: the clip is left unchanged and only noted, since erasing it
            // here would disturb the loop over the map.
            if (clip.position >= s && clip.endTime <= e)
            {
                record.extraAfter.insert (record.extraAfter.end(), { 0, -1 });
                record.before.insert (record.before.end(), 4, 0.0f);
                record.after.insert (record.after.end(), 4, 0.0f);
                outcome.covered.push_back (id);
            }
            else if (clip.position < s && clip.endTime > e)
            {
                // maxId + 1 belongs to the new clip. With maxId 4 the new clip is 5, the first
                // tail is 6 and is named "Clip 7", and the next tail is 7.
                const int32_t tailId = maxId + 2 + (int32_t) outcome.tails.size();
                record.extraAfter.insert (record.extraAfter.end(), { 1, tailId });
                appendTimes (record.before, clip);

                // cutTailAt overwrites endTime, and the tail still needs the old end.
                const double oldPosition = clip.position, oldOffset = clip.offset, oldEnd = clip.endTime;
                cutTailAt (clip, s);
                editor.syncTrackPlayer (id);

                int32_t tailSource = clip.sourceId;
                if (const auto* source = arrangement.getSource (clip.sourceId))
                {
                    tailSource = arrangement.addSource (*source);
                    arrangement.getSource (tailSource)->timeShift = 0.0f;
                }

                // For a clip from 0 to 10 overwritten from 4 to 6, the tail runs from 6 to 10 and
                // its offset is the old one plus 6, less the start offset.
                const double tailOffset = oldOffset + (e - oldPosition) - clip.getStartOffset();
                auto tail = std::make_unique<Clip> (arrangement, tailSource, e, oldEnd, tailOffset, 1.0,
                                                    clipName (maxId + 3 + (int32_t) outcome.tails.size()));
                // A split fills the four slots differently from appendTimes: end and sourceEnd of
                // the cut clip, then position and offset of the tail.
                record.after.insert (record.after.end(), { (float) s, (float) clip.sourceEnd, (float) e, (float) tail->offset });
                outcome.tails.push_back (std::move (tail));
                outcome.tailIds.push_back (tailId);
                outcome.cutIds.push_back (id);
            }
            else
            {
                record.extraAfter.insert (record.extraAfter.end(), { 2, -1 });
                appendTimes (record.before, clip);
                // Just one of the two trims runs: a clip starting at or after s must end after e
                // here, or it would have been covered.
                if (clip.position >= s)
                {
                    const double oldPosition = clip.position;
                    clip.position = e;
                    clip.offset = clip.offset + (e - oldPosition) - clip.getStartOffset();
                    clip.updateFirstFrame();
                }
                if (clip.endTime <= e)
                    cutTailAt (clip, s);
                editor.syncTrackPlayer (id);
                appendTimes (record.after, clip);
            }
        }

        record.before.insert (record.before.end(), rangesBefore.begin(), rangesBefore.end());
        const auto rangesAfter = flattenRanges (editor.getCoveredRangesCopy());
        record.after.insert (record.after.end(), rangesAfter.begin(), rangesAfter.end());
        arrangement.pushUndoStep ({ record }, newClipId);
        return outcome;
    }
}

std::vector<float> flattenRanges (const std::vector<std::pair<float, float>>& ranges)
{
    std::vector<float> values;
    values.reserve (ranges.size() * 2);
    for (const auto& [start, end] : ranges)
        values.insert (values.end(), { start, end });
    return values;
}

void addAudioSourceEntry (ClipBuildingState& state, const AudioSourceEntry& entry)
{
    state.entries.push_back (entry);
}

std::set<uint64_t> buildTrackClips (Arrangement& arrangement, ClipBuildingState& state, ClipBuildingEditor& editor,
                                    IntakeTrackPanel& trackPanel)
{
    std::set<uint64_t> regions;
    bool added = false;
    float scrollTime = -1.0f;
    // The panel follows once the locks are released (the audio thread only tries the playback
    // lock: a panel fitting itself while it is held would leave blocks silent). The last clip
    // built says whether the view is fitted to the clips: every clip but the first of a new
    // document does.
    bool fitHorizontalZoom = false;

    {
        const juce::ScopedLock playbackLock (editor.getPlaybackLock());
        const juce::ScopedLock documentLock (editor.getDocumentLock());

        while (! state.entries.empty())
        {
            const auto entry = state.entries.back();
            state.entries.pop_back();

            int32_t sourceId = entry.sourceId;
            if (entry.sourceKey != 0)
            {
                jassert (state.sourceKeyMap != nullptr);
                // emplace leaves a known key alone and returns its source id; an unknown key is
                // filed with source 0.
                if (state.sourceKeyMap != nullptr)
                    sourceId = state.sourceKeyMap->emplace (entry.sourceKey, 0).first->second;
                else
                    sourceId = 0;
            }

            const auto* source = arrangement.getSource (sourceId);
            jassert (source != nullptr); // the intake files the source before it queues the entry
            if (source == nullptr)
                continue;

            // Looked up anew for each entry, since the previous one may have added a clip and
            // several tails.
            const int32_t maxId = largestClipId (arrangement);
            const int32_t clipId = maxId + 1;
            auto clip = std::make_unique<Clip> (arrangement, sourceId, entry.position, entry.end, entry.offset,
                                                entry.rate, entry.name.isNotEmpty() ? entry.name : clipName (maxId + 2));

            // Has to be taken before coverRange, which refreshes the copy read here.
            const auto rangesBefore = flattenRanges (editor.getCoveredRangesCopy());
            editor.coverRange ((float) entry.position, (float) entry.end);

            OverwriteOutcome outcome;
            if (entry.overwrite)
                outcome = overwrite (arrangement, editor, entry.position, entry.end, maxId, clipId, rangesBefore);

            arrangement.addClip (clipId, std::move (clip));
            for (size_t k = 0; k < outcome.tails.size(); ++k)
            {
                arrangement.addClip (outcome.tailIds[k], std::move (outcome.tails[k]));
                editor.copyTrackPlayer (outcome.cutIds[k], outcome.tailIds[k]);
            }
            for (const auto id : outcome.covered)
                arrangement.removeClip (id);

            editor.updateAllClips();
            arrangement.updateClips();
            arrangement.bringClipToFront (clipId);

            if (arrangement.clips.size() == 1 && ! arrangement.loadedFromProject)
                arrangement.clearHarmonyVoiceTimeline (0, /* undoable */ false);

            // emplace keeps the first clip of a key, so of several entries with region key 0 only
            // the first one built is registered.
            state.regionKeyMap.emplace (entry.regionKey, clipId);
            editor.createTrackPlayer (clipId, entry, *arrangement.getSource (sourceId));
            editor.resetStandalonePlayback();

            state.clipOrderButtonVisible = ! arrangement.overlapRegions.empty();
            const bool wasShown = state.clipsShown;
            fitHorizontalZoom = wasShown;
            if (! wasShown)
            {
                const auto position = (float) entry.position;
                scrollTime = scrollTime < 0.0f ? position : std::min (scrollTime, position);
                state.clipsShown = true;
            }

            regions.insert (entry.regionKey);
            added = true;
        }

        state.liveRecordingLevels.clear();
        if (added)
            editor.prepareTrackRendering();

        // The current clip may just have been covered and removed; the lowest id then takes its
        // place.
        if (arrangement.getClip (state.currentClipId) == nullptr && ! arrangement.clips.empty())
            state.currentClipId = arrangement.clips.begin()->first;
    }

    if (added)
    {
        trackPanel.arrangementChanged (fitHorizontalZoom, /* fitAmplitude */ true, /* keepSelection */ false);
        if (scrollTime >= 0.0f)
            trackPanel.showNewTake (scrollTime);
        editor.clipsBuilt();
    }

    return regions;
}

} // namespace harlune
