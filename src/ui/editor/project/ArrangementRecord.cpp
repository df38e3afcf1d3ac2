#include "ui/editor/project/ArrangementRecord.h"

#include "model/Clip.h"
#include "model/TrackAnalysis.h"

namespace harlune
{

namespace
{
    ProjectClipRecord recordOf (const Clip& clip)
    {
        return { clip.sourceId, clip.position, clip.endTime, clip.hostEndTime, clip.offset,
                 clip.sourceEnd, clip.rate, clip.firstFrame, clip.lastFrame, clip.name };
    }

    std::unique_ptr<Clip> clipOf (Arrangement& arrangement, const ProjectClipRecord& r)
    {
        auto clip = std::make_unique<Clip> (arrangement, r.sourceId, r.position, r.endTime, r.offset, r.rate, r.name);
        // The stored values stand: they were computed by the same rules before saving.
        clip->endTime = r.endTime;
        clip->hostEndTime = r.hostEndTime;
        clip->sourceEnd = r.sourceEnd;
        clip->firstFrame = r.firstFrame;
        clip->lastFrame = r.lastFrame;
        return clip;
    }
}

void gatherArrangement (const Arrangement& arrangement, ProjectRecord& record, bool pitchDrawingPending)
{
    std::set<int32_t> usedSources;
    for (const auto* clips : { &arrangement.clips, &arrangement.removedClips })
        for (const auto& [id, clip] : *clips)
            if (clip != nullptr)
                usedSources.insert (clip->sourceId);

    record.analyses.clear();
    for (const auto& [sourceId, analysis] : arrangement.sources)
    {
        if (analysis == nullptr || usedSources.count (sourceId) == 0)
            continue;
        auto copy = std::make_unique<TrackAnalysis> (*analysis);
        if (pitchDrawingPending && copy->basePitch.size() == copy->pitch.size())
            copy->pitch = copy->basePitch;
        record.analyses[sourceId] = std::move (copy);
    }

    record.clips.clear();
    for (const auto& [clipId, clip] : arrangement.clips)
        if (clip != nullptr)
            record.clips[clipId] = recordOf (*clip);

    record.harmonyTimelines = arrangement.harmonyRanges;
    record.tempo = arrangement.tempo;
    record.referenceFrequency = arrangement.referenceFrequency;
}

void applyToArrangement (ProjectRecord& record, Arrangement& arrangement, const std::set<int32_t>& waitingIds)
{
    arrangement.initialise();
    arrangement.harmonyRanges.clear();
    arrangement.workingHarmonyRanges.clear();

    // A host-bound document's analyses and clips are the host document's (its records belong to
    // the analysis registry, and a host-bound record holds none): they stay as they are.
    if (! arrangement.isHostBound())
    {
        arrangement.sources.clear();
        arrangement.clips.clear();
        arrangement.removedClips.clear();
        arrangement.clipOrder.clear();

        for (auto& [sourceId, analysis] : record.analyses)
        {
            if (analysis == nullptr)
                continue;
            analysis->owner = &arrangement;
            arrangement.insertSource (sourceId, std::move (analysis));
        }

        for (const auto& [clipId, r] : record.clips)
        {
            if (waitingIds.count (clipId) > 0)
                arrangement.removedClips[clipId] = clipOf (arrangement, r);
            else
                arrangement.addClip (clipId, clipOf (arrangement, r));
        }
    }
    record.analyses.clear();

    arrangement.harmonyRanges = record.harmonyTimelines;
    arrangement.workingHarmonyRanges = record.harmonyTimelines;
    arrangement.tempo = record.tempo;
    arrangement.referenceFrequency = record.referenceFrequency;
    arrangement.loadedFromProject = true;

    // The overlap data and the covered frames of every clip, stacked as the model stacks clips it
    // has not been told otherwise about: the clip that starts first on top.
    arrangement.updateClips();
    arrangement.updateHiddenRanges();
    arrangement.updateMaxSourceAmplitude();
}

} // namespace harlune
