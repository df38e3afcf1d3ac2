/*
 * Adapts the host's archive callbacks to JUCE streams, each keeping its own byte position, which
 * moves only after the host reports success.
 */
#include "app/plugin/document/ARAArchiveStreams.h"

#include <algorithm>

namespace harlune
{

bool ARAOutputStream::write (const void* data, size_t count)
{
    if (archiveWriter == nullptr || ! archiveWriter->writeBytesToArchive (position, data, (int64_t) count))
        return false;
    position += (juce::int64) count;
    return true;
}

bool ARAOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

ARAInputStream::ARAInputStream (HostArchiveReader* reader)
    : archiveReader (reader), size (reader != nullptr ? std::max<int64_t> (0, reader->getArchiveSize()) : 0)
{
}

int ARAInputStream::read (void* buffer, int count)
{
    // With size 100 and position 90, a request for 32 bytes reads 10 and the next returns 0. A
    // null reader has size 0, so it returns here before being dereferenced.
    const auto n = std::min<juce::int64> (count, size - position);
    if (n <= 0)
        return 0;
    if (! archiveReader->readBytesFromArchive (position, buffer, n))
    {
        // The flag tells a host failure from the end of the archive, as both return 0.
        failed = true;
        return 0;
    }
    position += n;
    return (int) n;
}

bool ARAInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0 || newPosition >= size)
        return false;
    position = newPosition;
    return true;
}

} // namespace harlune
