#pragma once

#include "platform/HostMusicalContextAccess.h"

#include <cstdint>

namespace harlune
{

// Walks the tempo entries of a host content reader, converting times to quarter positions. It
// keeps the pair of neighbouring entries used last, so that a sweep along the timeline costs one
// look per call, and finds another pair by binary search when the time jumps.
//
// Threads: the host's document thread, like the content reader it reads.
class TempoCursor
{
public:
    TempoCursor (HostMusicalContextAccess& access, HostMusicalContextAccess::ContentReaderRef tempoReader);

    // Quarter position at seconds. Two entries or more: linear along the pair around the time
    // (the first pair before the first entry, the last after the last). One entry: 120 quarters
    // per minute from it. None: 0.
    double quarterForTime (double seconds);

private:
    HostTempoEntry entry (int32_t index) { return access.getTempoEntry (reader, index); }
    void cachePair (int32_t leftIndex);

    HostMusicalContextAccess& access;
    HostMusicalContextAccess::ContentReaderRef reader;
    int32_t count;
    int32_t left = 0;
    HostTempoEntry leftEntry, rightEntry;
};

// Walks the bar signatures of a host content reader. After moveTo the caller reads the index of
// the signature in force, that signature and the running beat count at its start (0 at the first
// signature; a beat being 4 / denominator quarters). A numerator or denominator of 0 or below
// from the host reads as 4, as in the beat grids, so that no signature makes a beat or a bar
// empty.
//
// Threads: the host's document thread.
class SignatureCursor
{
public:
    SignatureCursor (HostMusicalContextAccess& access, HostMusicalContextAccess::ContentReaderRef signatureReader);

    // Steps forward or back to the signature in force at quarter position x; after a move the
    // beat count is rounded to a whole beat (halves away from zero).
    void moveTo (double x);

    int32_t getIndex() const noexcept { return index; }
    const HostBarSignature& getSignature() const noexcept { return signature; }
    double getBeatCount() const noexcept { return beats; }
    bool isEmpty() const noexcept { return count == 0; }

private:
    HostBarSignature at (int32_t i);

    HostMusicalContextAccess& access;
    HostMusicalContextAccess::ContentReaderRef reader;
    int32_t count;
    int32_t index = 0;
    HostBarSignature signature;
    double beats = 0.0;
};

} // namespace harlune
