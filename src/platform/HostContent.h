#pragma once

#include "platform/HostObjects.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace harlune
{

// What a host may ask a plug-in about the musical content of its objects: the content types (the
// host interface's numbers), the optional time range of a request, and the reader that answers it
// with a list of events the host reads by index.

enum class HostContentType : int32_t
{
    notes = 10,
    tempoEntries = 20,
    barSignatures = 21,
    sheetChords = 32
};

// How sure the plug-in is of content it delivers: this plug-in's content is always detected.
enum class HostContentGrade : int32_t
{
    detected = 1
};

// A processing algorithm the plug-in offers the host for its audio sources.
struct HostProcessingAlgorithm
{
    juce::String persistentId;
    juce::String name;
};

// A range of a request: start and duration in seconds, as the host passes it.
struct HostContentTimeRange
{
    double start = 0.0;
    double duration = 0.0;
};

// One note as the host interface lays it out: 44 bytes, no padding, the host's byte order.
#pragma pack(push, 1)
struct HostNoteEvent
{
    float frequency = 0.0f;        // Hz
    int32_t pitchNumber = 0;       // MIDI note number (69 = A4)
    float volume = 0.0f;
    double startPosition = 0.0;    // seconds
    double attackDuration = 0.0;
    double noteDuration = 0.0;     // seconds
    double signalDuration = 0.0;   // seconds
};
#pragma pack(pop)
static_assert (sizeof (HostNoteEvent) == 44, "the host reads 44-byte note records");

// A finished list of content events. The host reads the count, then each event's bytes by index
// (an index below the count; the address stays valid for the reader's life).
//
// Threads: made and destroyed on the host's document thread; read there.
class HostContentReader
{
public:
    virtual ~HostContentReader() = default;
    virtual int32_t getEventCount() const = 0;
    virtual const void* getEventData (int32_t index) const = 0;
};

// The host's current selection in its arrangement, as it reports it to an editor view.
struct HostViewSelection
{
    std::vector<HostPlaybackRegion*> playbackRegions;
    std::vector<HostRegionSequence*> regionSequences;
    std::optional<HostContentTimeRange> timeRange;

    // The selected sequences; when none is selected, the distinct sequences of the selected
    // regions in the order of the regions.
    std::vector<HostRegionSequence*> getEffectiveRegionSequences() const
    {
        if (! regionSequences.empty())
            return regionSequences;
        std::vector<HostRegionSequence*> sequences;
        for (auto* region : playbackRegions)
        {
            auto* sequence = region->regionSequence;
            bool known = false;
            for (auto* s : sequences)
                known = known || s == sequence;
            if (sequence != nullptr && ! known)
                sequences.push_back (sequence);
        }
        return sequences;
    }
};

} // namespace harlune
