/*
 * Computes the MD5 digest of a buffer that is wholly in memory. md5Digest initialises a context,
 * records the full length, runs the transform over each complete 64-byte block and leaves the
 * remaining bytes in the context's block. md5Finish then pads that block and writes out the state.
 * The length has to be set after md5Init, which clears it, and before md5Finish, which derives the
 * padding from it.
 */
#include "foundation/Md5.h"

#include <cstring>

namespace harlune
{

namespace
{
// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the shift table
// stays within 4 to 23.
constexpr std::uint32_t rotateLeft (std::uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

// Bitwise choice: where a bit of x is 1 the result takes y, elsewhere z. In g below, z chooses
// between x and y in the same way.
constexpr std::uint32_t f (std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept { return (x & y) | (~x & z); }
constexpr std::uint32_t g (std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept { return (x & z) | (y & ~z); }
constexpr std::uint32_t h (std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept { return x ^ y ^ z; }
constexpr std::uint32_t i (std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept { return y ^ (x | ~z); }

// The sine table T[1..64] of RFC 1321 (the integer part of 2^32 * |sin (i)|).
constexpr std::uint32_t sineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

// One row per round of 16 steps; the four amounts in a row repeat every four steps.
constexpr int shifts[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

void storeLittleEndian (std::uint32_t value, std::uint8_t* out) noexcept
{
    // Works by shifts, so the result does not depend on the byte order of the machine: 0x67452301
    // is written as 01 23 45 67.
    out[0] = (std::uint8_t) value;
    out[1] = (std::uint8_t) (value >> 8);
    out[2] = (std::uint8_t) (value >> 16);
    out[3] = (std::uint8_t) (value >> 24);
}

void setMessageLength (Md5Context& context, std::uint64_t numBytes) noexcept
{
    // Three bytes give 24 and 0. 536870912 bytes are 2^32 bits, which gives a low word of 0 and a
    // high word of 1.
    const auto bits = numBytes * 8u;
    context.bitCount[0] = (std::uint32_t) bits;
    context.bitCount[1] = (std::uint32_t) (bits >> 32);
}
} // namespace

void md5Init (Md5Context& context)
{
    std::memset (context.block, 0, sizeof (context.block));
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount[0] = context.bitCount[1] = 0;
}

void md5Transform (Md5Context& context, const std::uint8_t* block64)
{
    std::uint32_t x[16];

    // Assembled byte by byte, so the block may have any alignment and the words are little-endian
    // on every machine.
    for (int k = 0; k < 16; ++k)
        x[k] = (std::uint32_t) block64[4 * k]
             | ((std::uint32_t) block64[4 * k + 1] << 8)
             | ((std::uint32_t) block64[4 * k + 2] << 16)
             | ((std::uint32_t) block64[4 * k + 3] << 24);

    auto a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3];

    for (int step = 0; step < 64; ++step)
    {
        const int round = step / 16;
        std::uint32_t mixed;
        int index;

        // Every round reads each of the 16 words once, in a different order. Round 1 starts with
        // words 1, 6, 11; round 2 with 5, 8, 11; round 3 with 0, 7, 14.
        switch (round)
        {
            case 0:  mixed = f (b, c, d); index = step;                 break;
            case 1:  mixed = g (b, c, d); index = (5 * step + 1) % 16;  break;
            case 2:  mixed = h (b, c, d); index = (3 * step + 5) % 16;  break;
            default: mixed = i (b, c, d); index = (7 * step) % 16;      break;
        }

        // The unsigned sums wrap modulo 2^32, as the algorithm requires. The result must be
        // computed before the four variables move along, because it uses their old values.
        const auto rotated = b + rotateLeft (a + mixed + x[index] + sineTable[step], shifts[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }

    // Adding to the previous state chains the blocks, so they must be processed in message order.
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
}

void md5Finish (Md5Context& context, std::uint8_t* output16)
{
    // Bytes in the last block, 0 to 63. The low word is enough, because a block is 512 bits and
    // the high word adds only whole blocks.
    const auto used = (std::size_t) ((context.bitCount[0] >> 3) & 63u);
    std::uint8_t* block = context.block;

    block[used] = 0x80;
    std::memset (block + used + 1, 0, 63 - used);

    // The length needs bytes 56 to 63. With 55 bytes used the marker sits at 55 and everything
    // fits; with 56 it takes the first length byte, so this block is processed and a second one of
    // zeros carries the length.
    if (used >= 56)
    {
        md5Transform (context, block);
        std::memset (block, 0, 56);
    }

    storeLittleEndian (context.bitCount[0], block + 56);
    storeLittleEndian (context.bitCount[1], block + 60);
    md5Transform (context, block);

    for (int k = 0; k < 4; ++k)
        storeLittleEndian (context.state[k], output16 + 4 * k);
}

Md5Digest md5Digest (const void* data, std::size_t numBytes)
{
    Md5Context context;
    md5Init (context);
    setMessageLength (context, numBytes);

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto completeBlocks = numBytes / 64;

    for (std::size_t k = 0; k < completeBlocks; ++k)
        md5Transform (context, bytes + 64 * k);

    const auto remainder = numBytes - 64 * completeBlocks;

    // An empty buffer may come with a null pointer, which must not reach memcpy. For 130 bytes,
    // two blocks are done above and 2 bytes are copied here.
    if (remainder > 0)
        std::memcpy (context.block, bytes + 64 * completeBlocks, remainder);

    Md5Digest digest;
    md5Finish (context, digest.data());
    return digest;
}

} // namespace harlune
