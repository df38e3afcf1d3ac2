/*
 * Stores one number as four bytes; reading checks the byte count, since readInt would return 0 for
 * an exhausted stream, itself a valid number.
 */
#include "app/plugin/InstanceNumberStream.h"

namespace harlune
{

void writeInstanceNumber (juce::OutputStream& out, int32_t number)
{
    out.writeInt (number);
}

std::optional<int32_t> readInstanceNumber (juce::InputStream& in)
{
    char bytes[4];
    if (in.read (bytes, 4) != 4)
        return std::nullopt;
    const auto number = (int32_t) juce::ByteOrder::littleEndianInt (bytes);
    if (number < 0)
        return std::nullopt;
    return number;
}

} // namespace harlune
