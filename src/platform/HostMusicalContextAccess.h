#pragma once

#include "platform/HostObjects.h"

#include <cstdint>

namespace harlune
{

// One tempo entry of a musical context: a time on the host's timeline and the quarter-note
// position at that time.
struct HostTempoEntry
{
    double timePosition = 0.0;    // seconds
    double quarterPosition = 0.0; // quarter notes
};

// One bar signature of a musical context, in force from its position on.
struct HostBarSignature
{
    int32_t numerator = 4;
    int32_t denominator = 4;
    double position = 0.0; // quarter notes
};

// The host's content access for musical contexts: tempo entries and bar signatures, read one
// event at a time by index through a content reader.
//
// Threads: called on the host's document thread.
class HostMusicalContextAccess
{
public:
    enum class ContentType
    {
        tempoEntries,
        barSignatures
    };

    using ContentReaderRef = void*;

    virtual ~HostMusicalContextAccess() = default;

    virtual bool isContentAvailable (const HostMusicalContext& context, ContentType type) = 0;

    // Null when the content is not available.
    virtual ContentReaderRef createContentReader (const HostMusicalContext& context, ContentType type) = 0;
    virtual int32_t getEventCount (ContentReaderRef reader) = 0;

    // The event at index (0 to count - 1) of a reader of the matching type.
    virtual HostTempoEntry getTempoEntry (ContentReaderRef reader, int32_t index) = 0;
    virtual HostBarSignature getBarSignature (ContentReaderRef reader, int32_t index) = 0;

    virtual void destroyContentReader (ContentReaderRef reader) = 0;
};

} // namespace harlune
