/*
 * Files sources and clips by id and works out which clips cover which. updateClips derives the
 * overlap regions and the front-to-back order from the clip times, and updateHiddenRanges turns
 * both into the frames hidden in each covered clip. After clips or their times change, the two
 * must run in that order, because the first empties the hidden ranges and the second fills them.
 * Adding, removing or restoring a clip does not start them; removeClipAndRebuild does.
 */
#include "model/Arrangement.h"

#include "foundation/Rounding.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // Whole milliseconds, halves away from zero.
    double roundToMilliseconds (double seconds)
    {
        return (double) roundHalfAwayFromZero64 (seconds * 1000.0) / 1000.0;
    }

    struct ClipEvent
    {
        double time;
        int32_t clipId;
        bool isStart;
    };
}

TimeRanges unflattenRanges (const std::vector<float>& values)
{
    TimeRanges ranges;
    ranges.reserve (values.size() / 2);
    // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty vector from
    // wrapping round to a huge bound.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        ranges.emplace_back (values[i], values[i + 1]);
    return ranges;
}

Arrangement::Arrangement (DocumentEditor& o) : owner (o)
{
    initialise();
}

// Asks the owner whether it is host-bound, so the editor must outlive the arrangement. Releasing
// the pointers first lets sources.clear() drop the entries without deleting the records.
Arrangement::~Arrangement()
{
    clips.clear();
    removedClips.clear();

    // A host-bound document's source records belong to the host integration.
    if (owner.isHostBound())
        for (auto& entry : sources)
            (void) entry.second.release();
    else
        maxSourceAmplitude = 0.0f;

    sources.clear();
}

void Arrangement::initialise()
{
    tempo = 120.0;

    // A name's position is its edit kind's number, so the order here must follow the numbering of
    // the kinds.
    static const char* const names[numEditKinds] = {
        "Note Pitch", "Note Slope", "Note Vibrato", "Pitch Drawing", "Auto Pitch Correct", "Note Formants",
        "Note Amplitude", "Note Sibilant Amplitude", "Note Mute", "Timing Change", "Note Split", "Note Merge",
        "Overtone Magnitude", "Harmony Timeline", "New Harmony Voice", "Delete Harmony Voice",
        "Harmony Voice Volume", "Harmony Voice Pan", "Harmony Voice Pitch", "Harmony Voice Formants",
        "Harmony Voice Phase", "Main Pitch Shift", "Main Formant Shift", "Main Volume", "Main Pan",
        "Audio Transfer", "Delete Notes", "Processing Region"
    };

    editKindNames.clear();
    for (int32_t kind = 0; kind < numEditKinds; ++kind)
        editKindNames[kind] = names[kind];
}

//==================================================================================================
int32_t Arrangement::addSource (const TrackAnalysis& analysis)
{
    int32_t id = 0;
    if (! sources.empty())
        id = std::max (0, sources.rbegin()->first + 1);

    auto record = std::make_unique<TrackAnalysis> (analysis);
    record->owner = this;
    record->sourceId = id;
    sources[id] = std::move (record);

    updateMaxSourceAmplitude();
    return id;
}

// Leaves maxSourceAmplitude as it was; updateMaxSourceAmplitude must run before the new record
// counts in it. The pointer must not be null.
void Arrangement::insertSource (int32_t sourceId, std::unique_ptr<TrackAnalysis> analysis)
{
    jassert (analysis != nullptr);
    analysis->owner = this;
    analysis->sourceId = sourceId;
    sources[sourceId] = std::move (analysis);
}

TrackAnalysis* Arrangement::getSource (int32_t sourceId) const
{
    const auto it = sources.find (sourceId);
    return it == sources.end() ? nullptr : it->second.get();
}

void Arrangement::updateMaxSourceAmplitude()
{
    float largest = 0.0f;
    for (const auto& entry : sources)
    {
        const auto& curve = entry.second->analysedAmplitude;
        const float m = curve.empty() ? 0.0f : *std::max_element (curve.begin(), curve.end());
        largest = std::max (largest, m);
    }
    maxSourceAmplitude = largest;
}

Clip& Arrangement::addClip (int32_t clipId, std::unique_ptr<Clip> clip)
{
    jassert (clip != nullptr);
    auto& slot = clips[clipId];
    slot = std::move (clip);
    return *slot;
}

Clip* Arrangement::getClip (int32_t clipId) const
{
    const auto it = clips.find (clipId);
    return it == clips.end() ? nullptr : it->second.get();
}

Clip* Arrangement::getRemovedClip (int32_t clipId) const
{
    const auto it = removedClips.find (clipId);
    return it == removedClips.end() ? nullptr : it->second.get();
}

// Moves the clip object itself, so restoreClip brings back the same one with its edits. A clip
// already kept under this id in removedClips is destroyed.
void Arrangement::removeClip (int32_t clipId)
{
    const auto it = clips.find (clipId);
    if (it == clips.end())
        return;
    removedClips[clipId] = std::move (it->second);
    clips.erase (it);
}

void Arrangement::restoreClip (int32_t clipId)
{
    const auto it = removedClips.find (clipId);
    if (it == removedClips.end())
        return;
    clips[clipId] = std::move (it->second);
    removedClips.erase (it);
}

// Destroys a live clip for good instead of keeping it in removedClips, so undo steps that name it
// are set to -1, which stands for no clip.
void Arrangement::removeClipAndRebuild (int32_t clipId)
{
    clips.erase (clipId);

    for (auto& step : undoSteps)
        if (step.clipId == clipId)
            step.clipId = -1;

    updateClips();
    updateHiddenRanges();
}

//==================================================================================================
void Arrangement::updateClips()
{
    // A sweep over start and end events. Clips at 0 to 2 s and 1 to 3 s give events at 0, 1, 1.999
    // and 2.999, and one region from 1 to 1.999 holding both.
    std::vector<ClipEvent> events;
    events.reserve (clips.size() * 2);

    for (const auto& entry : clips)
    {
        const auto& clip = *entry.second;
        const double start = roundToMilliseconds (clip.position + (double) clip.getStartOffset());
        double end = roundToMilliseconds (clip.getClipEnd());
        // Ending a millisecond early keeps clips that merely touch from overlapping: one ending at
        // 2.0 leaves at 1.999, before the next enters at 2.0. Clips of a millisecond or less keep
        // their end, so it never falls before their start.
        if (end - start > 0.001)
            end -= 0.001;

        events.push_back ({ start, entry.first, true });
        events.push_back ({ end, entry.first, false });
    }

    // Stable: equal times keep clip-id order, each clip's start before its end.
    std::stable_sort (events.begin(), events.end(),
                      [] (const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });

    overlapRegions.clear();
    overlapRegionClips.clear();

    double prev = -1.0;
    std::set<int32_t> active;
    for (const auto& event : events)
    {
        // Tested before the event is applied, so active still holds the clips that sounded between
        // prev and this event. Equal times give no region of zero length.
        if (prev >= 0.0 && prev != event.time && active.size() >= 2)
        {
            overlapRegions.emplace_back ((float) prev, (float) event.time);
            overlapRegionClips.push_back (active);
        }

        if (event.isStart)
            active.insert (event.clipId);
        else
            active.erase (event.clipId);

        prev = event.time;
    }

    // Every clip gets an entry, if only an empty one. The numbers stored are indices into
    // overlapRegions and hold until the next rebuild.
    clipOverlapRegions.clear();
    for (const auto& entry : clips)
        clipOverlapRegions[entry.first];
    for (size_t i = 0; i < overlapRegionClips.size(); ++i)
        for (const auto id : overlapRegionClips[i])
            clipOverlapRegions[id].insert ((int32_t) i);

    // Resets the order to start times, earliest in front, so an earlier bringClipToFront is lost.
    clipOrder.clear();
    for (const auto& event : events)
        if (event.isStart)
            clipOrder.push_back (event.clipId);

    for (auto& entry : clips)
        entry.second->hiddenRanges.clear();
}

void Arrangement::updateHiddenRanges()
{
    for (auto& entry : clips)
        entry.second->hiddenRanges.clear();

    // The first clip in clipOrder that takes part in a region is its front; done keeps clips
    // further back from claiming it again.
    std::vector<bool> done (overlapRegions.size(), false);

    for (const auto front : clipOrder)
    {
        const auto regionsOfClip = clipOverlapRegions.find (front);
        if (regionsOfClip == clipOverlapRegions.end())
            continue;

        for (const auto f : regionsOfClip->second)
        {
            if (f < 0 || (size_t) f >= overlapRegions.size() || done[(size_t) f])
                continue;

            const auto [s, t] = overlapRegions[(size_t) f];
            for (const auto l : overlapRegionClips[(size_t) f])
            {
                if (l == front)
                    continue;
                auto* covered = getClip (l);
                // A clip removed since the last updateClips may still be listed in the regions.
                if (covered == nullptr)
                    continue;

                const int32_t a = covered->frameAtTime (s);
                const int32_t b = covered->frameAtTime (t);
                FrameRange range { a, b };
                // A region too short to span a frame still hides one: a and b both 5 give 4 to 5,
                // and both 0 give 0 to 1.
                if (a == b)
                    range = a > 0 ? FrameRange { a - 1, a } : FrameRange { a, a + 1 };

                auto& hidden = covered->hiddenRanges;
                hidden.push_back (range);
                std::stable_sort (hidden.begin(), hidden.end(),
                                  [] (const FrameRange& x, const FrameRange& y) { return x.first < y.first; });

                // Joins ranges that meet, so 2 to 5 and 5 to 9 become 2 to 9. Going backwards
                // keeps the lower indices valid after an erase.
                for (size_t i = hidden.size(); i-- > 1;)
                {
                    if (hidden[i - 1].last == hidden[i].first)
                    {
                        hidden[i - 1].last = hidden[i].last;
                        hidden.erase (hidden.begin() + (std::ptrdiff_t) i);
                    }
                }
            }

            done[(size_t) f] = true;
        }
    }
}

// Reorders without touching the regions, as no clip time changes. An id not yet in clipOrder is
// added at the front.
void Arrangement::bringClipToFront (int32_t clipId)
{
    const auto it = std::find (clipOrder.begin(), clipOrder.end(), clipId);
    if (it != clipOrder.end())
        clipOrder.erase (it);
    clipOrder.push_front (clipId);
    updateHiddenRanges();
}

} // namespace harlune
