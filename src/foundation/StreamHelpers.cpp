/*
 * Turns vectors into a count followed by packed bytes, and back. The readers get their bytes from
 * readCountedBytes, which takes in the whole array before the target vector is touched, and the
 * writers begin with writeCount. Four-byte elements share one template per direction, while flags
 * take a byte each. Nothing is remembered between calls and no type is stored, so arrays must be
 * read in the order and with the element types they were written with.
 */
#include "foundation/StreamHelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace harlune
{

namespace
{
    constexpr int maxReadChunk = 0x70000000;
    constexpr size_t unknownLengthChunk = 1 << 20;

    void putLittleEndian (juce::uint32 value, char* bytes) noexcept
    {
        for (int i = 0; i < 4; ++i)
            bytes[i] = (char) ((value >> (8 * i)) & 0xff);
    }

    // Two codes, so that callers can accept a negative count as an empty array and still tell it
    // from a failed read.
    constexpr int negativeCount = -1;
    constexpr int missingBytes = -2;

    // Reads the count and, when it is acceptable, exactly count * elementBytes bytes into
    // block. Returns the count, negativeCount, or missingBytes when the count promised more than
    // the stream holds or the bytes did not arrive.
    int readCountedBytes (juce::InputStream& in, size_t elementBytes, std::vector<char>& block)
    {
        const int count = in.readInt();
        // A count of 0 or less leaves block as the caller passed it, so callers must go by the
        // returned count and not by block.size().
        if (count <= 0)
            return count == 0 ? 0 : negativeCount;

        // Taken in 64 bits, because a count near 2^31 times 4 bytes does not fit in 32.
        const auto needed = (juce::uint64) count * (juce::uint64) elementBytes;
        const auto total = in.getTotalLength();

        if (total >= 0)
        {
            // Checked before the resize, so a wrong count claims no memory: 1000 floats need 4000
            // bytes, and with 3000 left the read ends here.
            const auto remaining = total - in.getPosition();
            if (remaining < 0 || needed > (juce::uint64) remaining)
                return missingBytes;

            block.resize ((size_t) needed);
            size_t have = 0;
            while (have < block.size())
            {
                // InputStream::read takes an int, so a larger block needs several calls. A short
                // read only leads to another round.
                const auto want = (int) std::min<size_t> (block.size() - have, (size_t) maxReadChunk);
                const int got = in.read (block.data() + have, want);
                if (got <= 0)
                    break;
                have += (size_t) got;
            }
            return have == block.size() ? count : missingBytes;
        }

        if (count > maxUnknownLengthElements)
            return missingBytes;

        // No length to check against: grow with what arrives.
        size_t have = 0;
        while (have < needed)
        {
            const auto want = std::min<size_t> ((size_t) needed - have, unknownLengthChunk);
            // The block reaches at most one chunk past the bytes received. After a short read the
            // next piece starts at have and fills the tail left open.
            block.resize (have + want);
            const int got = in.read (block.data() + have, (int) want);
            if (got <= 0)
                return missingBytes;
            have += (size_t) got;
        }
        block.resize (have);
        return count;
    }

    template <typename T>
    bool readFourByteValues (std::vector<T>& target, juce::InputStream& in)
    {
        static_assert (sizeof (T) == 4);
        std::vector<char> block;
        const int count = readCountedBytes (in, 4, block);
        if (count <= 0)
            return count != missingBytes;

        target.reserve (target.size() + (size_t) count);
        for (int i = 0; i < count; ++i)
        {
            // Assembling the integer first makes the result independent of the machine's byte
            // order: the bytes 00 00 80 3f give 0x3f800000, the float 1.0.
            const auto bits = juce::ByteOrder::littleEndianInt (block.data() + 4 * (size_t) i);
            T value;
            std::memcpy (&value, &bits, 4);
            target.push_back (value);
        }
        return true;
    }

    bool writeCount (juce::OutputStream& out, size_t size)
    {
        if (size > (size_t) std::numeric_limits<int>::max())
            return false;
        return out.writeInt ((int) size);
    }

    template <typename T>
    bool writeFourByteValues (juce::OutputStream& out, const std::vector<T>& values)
    {
        static_assert (sizeof (T) == 4);
        if (! writeCount (out, values.size()))
            return false;

        std::vector<char> block (values.size() * 4);
        for (size_t i = 0; i < values.size(); ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &values[i], 4);
            putLittleEndian (bits, block.data() + 4 * i);
        }
        // An empty array consists of its count alone, so success then rests on writeCount.
        return block.empty() || out.write (block.data(), block.size());
    }
}

bool readFloatVector (std::vector<float>& target, juce::InputStream& in)
{
    return readFourByteValues (target, in);
}

bool readIntVector (std::vector<int>& target, juce::InputStream& in)
{
    return readFourByteValues (target, in);
}

bool readBoolVector (std::vector<bool>& target, juce::InputStream& in)
{
    std::vector<char> block;
    const int count = readCountedBytes (in, 1, block);
    if (count <= 0)
        return count != missingBytes;

    // Just the byte 1 reads as true; a 2 gives false, as 0 does.
    target.reserve (target.size() + (size_t) count);
    for (int i = 0; i < count; ++i)
        target.push_back (block[(size_t) i] == 1);
    return true;
}

bool writeFloatVector (juce::OutputStream& out, const std::vector<float>& values)
{
    return writeFourByteValues (out, values);
}

bool writeIntVector (juce::OutputStream& out, const std::vector<int>& values)
{
    return writeFourByteValues (out, values);
}

bool writeBoolVector (juce::OutputStream& out, const std::vector<bool>& values)
{
    if (! writeCount (out, values.size()))
        return false;

    // std::vector<bool> has no plain array of elements to hand to write, so the flags are spread
    // to one byte each first.
    std::vector<char> block (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        block[i] = values[i] ? 1 : 0;
    return block.empty() || out.write (block.data(), block.size());
}

int readCountedRecords (juce::InputStream& in, size_t recordBytes, std::vector<char>& block)
{
    const int count = readCountedBytes (in, recordBytes, block);
    // The codes change meaning here: negativeCount (-1) becomes 0, missingBytes (-2) is raised to
    // -1, and a count of 5 stays 5. negativeCount must be tested first, since -1 tells the caller
    // of a failure.
    return count == negativeCount ? 0 : std::max (count, -1);
}

bool writeRecordCount (juce::OutputStream& out, size_t size)
{
    return writeCount (out, size);
}

} // namespace harlune
