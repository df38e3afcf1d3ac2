#pragma once

#include "ui/editor/project/ProjectRecord.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The project payload between bytes and a ProjectRecord: every field in file order, each list
    behind its int32 count (a count below 1 is an empty list).

    Reading takes the whole payload into memory first (bounded by maxProjectPayloadBytes), so
    that every count can be held against the bytes that are really left: a count that promises
    more than remains, a cut anywhere, a string without its end or an analysis record that does
    not hold together make the payload damaged, and then no record is returned at all.

    Pure functions on caller-owned data; any thread. */
namespace harlune
{

/** The largest payload the reader takes in, uncompressed: 1 GiB, far above a project of hours. */
constexpr juce::int64 maxProjectPayloadBytes = juce::int64 (1) << 30;

enum class ProjectReadStatus
{
    loaded,        // the record holds the whole payload
    damaged,       // cut short, impossible counts or values: nothing to apply
    newerVersion,  // format version 2 or more: nothing after the version was read
    sameDocument   // the id is the open document's: nothing after the id was read
};

struct ProjectReadResult
{
    ProjectReadStatus status = ProjectReadStatus::damaged;
    std::unique_ptr<ProjectRecord> record;   // set only when loaded
    size_t length = 0;                       // when loaded: the payload's bytes, whatever follows them
};

/** Parses a payload. openDocumentId is the id of the document open in the reading editor (empty
    when none); a payload with the same id is not read further. */
ProjectReadResult readProjectPayload (juce::InputStream& payload, const juce::String& openDocumentId);

/** Writes the payload of a record. Field 40 is written as the number of voices, so it always
    matches field 38. Returns false when the stream refused a write. */
bool writeProjectPayload (juce::OutputStream& out, const ProjectRecord& record);

} // namespace harlune
