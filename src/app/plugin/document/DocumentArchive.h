#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace harlune
{

/** The payload of a host document archive, taken apart. In the container of
    foundation/SerializationStreams.h, all integers int32 little-endian, strings UTF-8 with one
    zero byte:

        version                        1
        Nm, Nm x (string id, int32 order index, int32 offset, int32 length)   modification entries
        Ns, Ns x (string id, int32 offset)                                    source entries
        Nt, Nt x (int32 order index, int32 offset, int32 length)              track entries
        L, L bytes                     the data block: the entries' records end to end
        Nu, Nu x (int32 order index, int32 size S, S bytes)                   undo-stash entries

    Offsets and lengths count bytes from the start of the data block; an order index of -1 stands
    for a track without region sequence.

    Reading trusts no count or size: every table entry, the data block and each stash entry are
    read as their bytes arrive, so a damaged count ends its table where the bytes end and never
    reserves memory for bytes that are not there. A value that cannot be read in full counts as 0.

    Pure functions on caller-owned data; any thread. */
struct DocumentArchive
{
    static constexpr int32_t currentVersion = 1;

    struct ModificationEntry
    {
        juce::String persistentId;
        int32_t orderIndex = -1;
        int32_t offset = 0;
        int32_t length = 0;
    };

    struct SourceEntry
    {
        juce::String persistentId;
        int32_t offset = 0;
    };

    struct TrackEntry
    {
        int32_t orderIndex = -1;
        int32_t offset = 0;
        int32_t length = 0;
    };

    struct StashEntry
    {
        int32_t orderIndex = -1;
        juce::MemoryBlock state;
    };

    int32_t version = currentVersion;
    std::vector<ModificationEntry> modifications;
    std::vector<SourceEntry> sources;
    std::vector<TrackEntry> tracks;
    juce::MemoryBlock dataBlock;
    std::vector<StashEntry> undoStash;

    /** An offset clamped into the data block (below 0 gives 0, beyond the end the end). */
    size_t clampOffset (int32_t offset) const noexcept;

    /** A stream over the data block from the clamped offset on (to the block's end). */
    juce::MemoryInputStream recordAt (int32_t offset) const;

    /** The bytes of a record: at most length from the clamped offset. */
    juce::MemoryBlock recordBytes (int32_t offset, int32_t length) const;
};

/** Writes the payload through a serialization stream over the destination and flushes it, so
    the destination gets the whole container. False when a write was refused. */
bool writeDocumentArchive (juce::OutputStream& destination, const DocumentArchive& archive);

struct DocumentArchiveRead
{
    enum class Status
    {
        damaged,       // the container's digest does not match: nothing was read
        newerVersion,  // version 2 or more: nothing after the version was read
        read           // the version, the tables and whatever followed of the rest
    };

    Status status = Status::damaged;
    DocumentArchive archive;
};

/** Reads the container from the source (an archive stream, a file or memory). */
DocumentArchiveRead readDocumentArchive (juce::InputStream& source);

} // namespace harlune
