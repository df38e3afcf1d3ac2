#pragma once

#include "platform/HostObjects.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace harlune
{

// The host's archives: the bytes in which a host keeps the plug-in's document state inside its
// own project, and the filters that say what to store and how archived objects map onto the
// host's current ones.
//
// Threads: an archive is written or read on the host's document thread, during the document
// controller's store or restore call only.

/** Where the host takes the bytes of a document archive. */
class HostArchiveWriter
{
public:
    virtual ~HostArchiveWriter() = default;

    /** Writes size bytes at position; false when the host refused them. */
    virtual bool writeBytesToArchive (int64_t position, const void* data, int64_t size) = 0;

    /** Progress of the store, 0.0 to 1.0, for the host's display. */
    virtual void notifyDocumentArchivingProgress (float value) = 0;
};

/** Where the host gives back the bytes of a document archive. */
class HostArchiveReader
{
public:
    virtual ~HostArchiveReader() = default;

    virtual int64_t getArchiveSize() = 0;

    /** Reads size bytes at position; false when the host could not deliver them all. */
    virtual bool readBytesFromArchive (int64_t position, void* data, int64_t size) = 0;

    /** Progress of the restore, 0.0 to 1.0, for the host's display. */
    virtual void notifyDocumentUnarchivingProgress (float value) = 0;
};

/** What the host asks to store: these sources and modifications, in this order, and the document
    data (the tracks) when documentData is set. A store call without a filter stores the document
    data and everything the document holds. */
struct HostStoreFilter
{
    std::vector<const HostAudioSource*> audioSources;
    std::vector<const HostAudioModification*> audioModifications;
    bool documentData = true;
};

/** How a restore maps archived persistent ids onto the host's current objects. An id that the
    maps do not hold maps to none. A restore call without a filter maps every archived id to the
    object of the document that carries the same id now, and restores the document data. */
struct HostRestoreFilter
{
    std::map<juce::String, HostAudioSource*> audioSources;
    std::map<juce::String, HostAudioModification*> audioModifications;
    bool documentData = true;

    HostAudioSource* getAudioSourceToRestore (const juce::String& archivedId) const
    {
        auto found = audioSources.find (archivedId);
        return found != audioSources.end() ? found->second : nullptr;
    }

    HostAudioModification* getAudioModificationToRestore (const juce::String& archivedId) const
    {
        auto found = audioModifications.find (archivedId);
        return found != audioModifications.end() ? found->second : nullptr;
    }
};

} // namespace harlune
