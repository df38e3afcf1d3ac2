// Feeds arbitrary bytes to SerializationInputStream and reads a payload of mixed typed values
// from it, the way the program's readers do: no read may crash, leak or allocate without bound.
// The same bytes also go through a write and read round trip, which must give them back.

#include <juce_core/juce_core.h>

#include "foundation/SerializationStreams.h"

#include <cstdint>
#include <vector>

namespace
{

// A counted array read the careful way: the count is not trusted for allocation, elements are
// taken in small chunks until the count is reached or the payload ends.
void readCountedFloats (juce::InputStream& in)
{
    const auto count = in.readInt();
    std::vector<float> values;

    for (int i = 0; i < count && ! in.isExhausted(); ++i)
        values.push_back (in.readFloat());
}

void readMixedPayload (juce::InputStream& in)
{
    volatile double sink = 0;

    for (int item = 0; item < 256 && ! in.isExhausted(); ++item)
    {
        switch (in.readByte() & 7)
        {
            case 0:  sink = sink + in.readInt(); break;
            case 1:  sink = sink + (double) in.readInt64(); break;
            case 2:  sink = sink + in.readFloat(); break;
            case 3:  sink = sink + in.readDouble(); break;
            case 4:  sink = sink + (in.readBool() ? 1 : 0); break;
            case 5:  sink = sink + in.readString().length(); break;
            case 6:  readCountedFloats (in); break;
            default: in.skipNextBytes ((std::uint8_t) in.readByte()); break;
        }
    }

    (void) in.getPosition();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    {
        juce::MemoryInputStream source (data, size, false);
        harlune::SerializationInputStream in (source);
        (void) in.isDamaged();
        (void) in.getTotalLength();
        readMixedPayload (in);
        in.setPosition (0);
        readMixedPayload (in);
    }

    juce::MemoryOutputStream container;
    {
        harlune::SerializationOutputStream out (container);
        out.write (data, size);
    }

    juce::MemoryInputStream source (container.getData(), container.getDataSize(), false);
    harlune::SerializationInputStream in (source);
    juce::MemoryBlock back;
    in.readIntoMemoryBlock (back);

    if (in.isDamaged() || back.getSize() != size || (size > 0 && std::memcmp (back.getData(), data, size) != 0))
        __builtin_trap();

    return 0;
}
