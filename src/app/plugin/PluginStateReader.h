#pragma once

#include "ui/editor/project/ProjectPayload.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace harlune
{

/** The plug-in's stored state taken apart (the layout: PluginProcessor.h): the container checked,
    the track's document payload parsed and cut off, and the bytes after it (the switcher state
    and, for an own track, the tempo list) left for their readers.

    Pure function on caller-owned bytes; any thread. */
struct StoredPluginState
{
    enum class Status
    {
        damaged,   // the container's digest does not match: nothing was read
        refused,   // the payload cannot be taken (payloadStatus says why): the rest is unread
        read       // record, payload and rest are set
    };

    Status status = Status::damaged;
    ProjectReadStatus payloadStatus = ProjectReadStatus::damaged;
    std::unique_ptr<ProjectRecord> record;
    juce::MemoryBlock payload;   // the payload's own bytes
    juce::MemoryBlock rest;      // everything after it
};

/** Takes the stored block apart. */
StoredPluginState readStoredPluginState (const void* data, size_t size);

} // namespace harlune
