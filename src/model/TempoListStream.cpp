/*
 * Stores a tempo list field by field and reads it back record by record. The reader fetches raw
 * bytes through readExactly before it decodes them, because the stream's own readInt and
 * readDouble return 0 at the end of the data, which looks like a stored zero. The order of the
 * write calls is the format, and the reader follows it exactly.
 */
#include "model/TempoListStream.h"

namespace harlune
{

namespace
{
    // 24 + 8 + 1 = 33 bytes, the sum of what the writer puts out per record.
    constexpr int recordBytes = 3 * 8 + 2 * 4 + 1;

    /** Reads exactly n bytes, or false. */
    bool readExactly (juce::InputStream& in, void* dest, int n)
    {
        return in.read (dest, n) == n;
    }
}

void writeTempoList (juce::OutputStream& out, const TimeMap& map)
{
    out.writeInt ((int) map.records.size());
    for (const auto& r : map.records)
    {
        out.writeDouble (r.time);
        out.writeDouble (r.position);
        out.writeDouble (r.tempo);
        out.writeInt (r.numerator);
        out.writeInt (r.denominator);
        out.writeBool (r.placeholder);
    }
    out.writeBool (map.initialised);
}

bool readTempoList (juce::InputStream& in, TimeMap& map)
{
    int32_t count = 0;
    char countBytes[4];
    if (! readExactly (in, countBytes, 4))
        return false;
    count = (int32_t) juce::ByteOrder::littleEndianInt (countBytes);

    // Cleared once the count has arrived; if the stream ends later, the map keeps the records read
    // up to then.
    map.records.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        char bytes[recordBytes];
        if (! readExactly (in, bytes, recordBytes))
            return false;

        juce::MemoryInputStream record (bytes, sizeof (bytes), false);
        TempoRecord r;
        r.time = record.readDouble();
        r.position = record.readDouble();
        r.tempo = record.readDouble();
        r.numerator = record.readInt();
        r.denominator = record.readInt();
        r.placeholder = record.readBool();
        map.records.push_back (r);
    }

    char flag = 0;
    if (! readExactly (in, &flag, 1))
        return false;
    map.initialised = flag != 0;
    return true;
}

} // namespace harlune
