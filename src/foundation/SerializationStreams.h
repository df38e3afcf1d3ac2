#pragma once

// The container through which project files, plug-in state and host archives are stored:
//
//   bytes 0-3    mode word, int32 little-endian, always 4 when written
//   bytes 4-19   MD5 digest of the compressed payload that follows
//   bytes 20-    the payload as one zlib stream (deflate level 1, window bits 15), up to the end
//
// Payload writers and readers use the framework's typed operations on these streams. The reader
// also accepts older containers: mode 2 (a zlib stream, no digest), mode 1 (plain data read from
// byte 0, so the word is the payload's first int32) and any other word (plain data after it).
//
// The digest detects damage, not tampering: code that reads a payload still checks every value
// it takes from it.
//
// Threads: one stream is used by one thread at a time.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace harlune
{

/** Collects everything written to it, deflated, in memory; flush() (or the destructor) writes the
    complete container to the destination once. Nothing reaches the destination before that. */
class SerializationOutputStream : public juce::OutputStream
{
public:
    /** The destination is not owned and must outlive this stream. */
    explicit SerializationOutputStream (juce::OutputStream& destination);

    /** Flushes (so an unflushed stream still writes a complete container). */
    ~SerializationOutputStream() override;

    /** Completes the container: finishes the zlib stream and writes the mode word, the digest and
        the compressed payload to the destination, then flushes it. Only the first call does
        anything; nothing can be written afterwards. */
    void flush() override;

    /** The payload is a compressed stream: seeking is not possible, this returns false. */
    bool setPosition (juce::int64 newPosition) override;

    /** The number of payload (uncompressed) bytes written so far. */
    juce::int64 getPosition() override;

    /** Appends payload bytes. Returns false after flush() or when compression fails. */
    bool write (const void* data, size_t numBytes) override;

    /** True once flush() has run. */
    bool isFlushed() const noexcept { return flushed; }

private:
    juce::OutputStream& destination;
    juce::MemoryBlock payload;
    std::unique_ptr<juce::MemoryOutputStream> payloadStream;
    std::unique_ptr<juce::GZIPCompressorOutputStream> compressor;
    juce::int64 payloadPosition = 0;
    bool flushed = false;

    JUCE_DECLARE_NON_COPYABLE (SerializationOutputStream)
};

/** Reads a container written by SerializationOutputStream, or an older one (see the top of this
    file), and presents its payload as an ordinary stream. Construction never fails: a caller that
    needs an intact payload asks isDamaged() before reading. A cut or corrupt zlib stream simply
    ends the payload early. */
class SerializationInputStream : public juce::InputStream
{
public:
    static constexpr std::int32_t currentModeWord = 4;

    /** The source is not owned and must outlive this stream. It should report its total length
        (file and memory streams do); a source that does not is read to its end. */
    explicit SerializationInputStream (juce::InputStream& source);
    ~SerializationInputStream() override;

    /** True only for a mode-4 container whose stored digest differs from the digest of the
        payload bytes that follow it. */
    bool isDamaged() const noexcept { return damaged; }

    /** The mode word read from the first four bytes of the source (0 when it had fewer). */
    std::int32_t getModeWord() const noexcept { return modeWord; }

    // Forwarded to the read target: for modes 2 and 4 they act on the decompressed payload.
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::int32_t modeWord = 0;
    juce::MemoryBlock payload;
    std::unique_ptr<juce::MemoryInputStream> payloadStream;
    std::unique_ptr<juce::GZIPDecompressorInputStream> decompressor;
    juce::InputStream* readTarget = nullptr;
    bool damaged = false;

    JUCE_DECLARE_NON_COPYABLE (SerializationInputStream)
};

} // namespace harlune
