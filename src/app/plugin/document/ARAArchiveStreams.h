#pragma once

#include "platform/HostArchive.h"

#include <juce_core/juce_core.h>

namespace harlune
{

/** Writes to the host's archive writer: each write goes to the host at the current position,
    which advances when the host took the bytes.

    Threads: the host's document thread, during a store. */
class ARAOutputStream final : public juce::OutputStream
{
public:
    explicit ARAOutputStream (HostArchiveWriter* writer) : archiveWriter (writer) {}

    bool write (const void* data, size_t count) override;
    juce::int64 getPosition() override { return position; }
    /** Any position from 0 on; a negative one is refused. */
    bool setPosition (juce::int64 newPosition) override;
    void flush() override {}

private:
    HostArchiveWriter* archiveWriter;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (ARAOutputStream)
};

/** Reads from the host's archive reader, never past the size the host gave when the stream was
    made. A read the host fails delivers nothing and marks the stream failed.

    Threads: the host's document thread, during a restore. */
class ARAInputStream final : public juce::InputStream
{
public:
    explicit ARAInputStream (HostArchiveReader* reader);

    int read (void* buffer, int count) override;
    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }
    /** Positions inside the archive only (0 to size - 1). */
    bool setPosition (juce::int64 newPosition) override;

    bool hasFailed() const noexcept { return failed; }

private:
    HostArchiveReader* archiveReader;
    juce::int64 position = 0;
    juce::int64 size = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (ARAInputStream)
};

} // namespace harlune
