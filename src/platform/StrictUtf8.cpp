/*
 * Decodes the bytes one sequence at a time and returns false at the first malformed one; an empty
 * input passes.
 */
#include "platform/StrictUtf8.h"

#include <cstdint>

namespace harlune
{

bool isStrictUtf8 (const void* bytes, size_t size)
{
    const auto* s = static_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < size;)
    {
        const unsigned lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        // Rejects stray continuation bytes and leads from 0xF8 up; size - i counts the lead too,
        // so the reads below stay in bounds.
        if (extra == 0 || size - i <= (size_t) extra)
            return false;

        constexpr uint32_t lowestOf[] { 0, 0x80, 0x800, 0x10000 };
        uint32_t point = lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned next = s[i + (size_t) k];
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below lowestOf[1] = 0x80, so the overlong zero fails.
        if (point < lowestOf[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}

} // namespace harlune
