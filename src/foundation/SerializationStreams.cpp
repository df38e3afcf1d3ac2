/*
 * Packs a payload into a compressed container with a digest and unpacks it again. Written bytes
 * pass through the compressor into a memory block; the digest precedes them in the container, so
 * nothing can be sent until compression has finished. When reading, the constructor loads a
 * compressed payload whole and points readTarget at the decompressor, or at the source itself for
 * plain data, and the other methods forward to it. A digest mismatch is only recorded and does not
 * stop reading.
 */
#include "foundation/SerializationStreams.h"

#include "foundation/Md5.h"

#include <algorithm>
#include <limits>

namespace harlune
{

namespace
{
constexpr int deflateLevel = 1;
// A positive window size makes zlib write its own header and trailer, which the reader's
// zlibFormat expects.
constexpr int zlibWindowBits = 15;
constexpr int digestSize = 16;
constexpr std::int32_t modeZlibOnly = 2;
constexpr std::int32_t modePlainFromStart = 1;
} // namespace

//==============================================================================
SerializationOutputStream::SerializationOutputStream (juce::OutputStream& destinationToUse)
    : destination (destinationToUse),
      payloadStream (std::make_unique<juce::MemoryOutputStream> (payload, false)),
      compressor (std::make_unique<juce::GZIPCompressorOutputStream> (*payloadStream, deflateLevel, zlibWindowBits))
{
}

SerializationOutputStream::~SerializationOutputStream()
{
    flush();
    // The compressor writes into payloadStream, so it has to go first.
    compressor.reset();
    payloadStream.reset();
}

void SerializationOutputStream::flush()
{
    if (flushed)
        return;

    flushed = true;
    compressor->flush();   // finishes the zlib stream: final block and Adler-32 trailer
    payloadStream->flush();

    const auto compressedSize = payloadStream->getDataSize();
    // The stream may have grown the block beyond the bytes written; digest and container must
    // cover exactly those bytes.
    payload.setSize (compressedSize);

    const auto digest = md5Digest (payload.getData(), payload.getSize());

    destination.writeInt (SerializationInputStream::currentModeWord);
    destination.write (digest.data(), digest.size());
    destination.write (payload.getData(), payload.getSize());
    destination.flush();
}

bool SerializationOutputStream::setPosition (juce::int64)
{
    return false;
}

juce::int64 SerializationOutputStream::getPosition()
{
    return payloadPosition;
}

bool SerializationOutputStream::write (const void* data, size_t numBytes)
{
    if (flushed)
        return false;

    // An empty write succeeds without reaching the compressor.
    if (numBytes == 0)
        return true;

    if (! compressor->write (data, numBytes))
        return false;

    payloadPosition += (juce::int64) numBytes;
    return true;
}

//==============================================================================
SerializationInputStream::SerializationInputStream (juce::InputStream& source)
{
    modeWord = source.readInt();

    if (modeWord != currentModeWord && modeWord != modeZlibOnly)
    {
        if (modeWord == modePlainFromStart)
            source.setPosition (0);

        // Positions and lengths are now the source's own, so they include the mode word.
        readTarget = &source;
        return;
    }

    Md5Digest storedDigest {};

    if (modeWord == currentModeWord)
        source.read (storedDigest.data(), digestSize);

    // The whole compressed payload is held in memory. Its size is bounded by the source itself,
    // never by a value read from it.
    const auto totalLength = source.getTotalLength();

    if (totalLength >= 0)
    {
        // A 320-byte container read from its start leaves 320 - 20 = 300 bytes here. The cap below
        // exists because read takes its count as an int.
        const auto remaining = std::max<juce::int64> (0, totalLength - source.getPosition());
        const auto toRead = (size_t) std::min<juce::int64> (remaining, std::numeric_limits<int>::max());
        payload.setSize (toRead);

        if (toRead > 0)
        {
            const auto got = source.read (payload.getData(), (int) toRead);
            // A short read shrinks the block to what arrived; an error result counts as 0.
            payload.setSize ((size_t) std::max (0, got));
        }
    }
    else
    {
        source.readIntoMemoryBlock (payload);
    }

    if (modeWord == currentModeWord)
        damaged = md5Digest (payload.getData(), payload.getSize()) != storedDigest;

    // The stream refers to payload without copying it, so the block must not change from here on.
    payloadStream = std::make_unique<juce::MemoryInputStream> (payload, false);
    decompressor = std::make_unique<juce::GZIPDecompressorInputStream> (payloadStream.get(), false,
                                                                        juce::GZIPDecompressorInputStream::zlibFormat);
    readTarget = decompressor.get();
}

SerializationInputStream::~SerializationInputStream()
{
    readTarget = nullptr;
    decompressor.reset();
    payloadStream.reset();
}

// For a compressed payload this is -1, as the decompressor was given no uncompressed length.
juce::int64 SerializationInputStream::getTotalLength() { return readTarget->getTotalLength(); }
bool SerializationInputStream::isExhausted()           { return readTarget->isExhausted(); }
juce::int64 SerializationInputStream::getPosition()    { return readTarget->getPosition(); }

int SerializationInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    return readTarget->read (destBuffer, maxBytesToRead);
}

bool SerializationInputStream::setPosition (juce::int64 newPosition)
{
    // Seeking backwards in a compressed payload decompresses again from its beginning.
    return readTarget->setPosition (newPosition);
}

} // namespace harlune
