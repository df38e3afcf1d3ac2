#pragma once

// The MD5 message digest (RFC 1321), as the serialization container stores it. It detects damage
// to stored bytes; it is no protection against a crafted file.

#include <array>
#include <cstddef>
#include <cstdint>

namespace harlune
{

/** The working state of one digest. */
struct Md5Context
{
    std::uint8_t block[64] {};   // the bytes of the last, incomplete block
    std::uint32_t state[4] {};   // A, B, C, D
    std::uint32_t bitCount[2] {}; // message length in bits, low word first
};

using Md5Digest = std::array<std::uint8_t, 16>;

/** Sets the state words to the RFC 1321 starting values and clears the length and block. */
void md5Init (Md5Context& context);

/** The RFC 1321 compression function on one 64-byte block. */
void md5Transform (Md5Context& context, const std::uint8_t* block64);

/** Pads the message (0x80, zeros up to 56 mod 64, the 64-bit bit count), runs the last one or two
    transforms and writes the four state words as 16 bytes, each word little-endian.
    The context's bit count must hold the whole message length, and its block buffer the bytes of
    the message after its last complete 64-byte block. */
void md5Finish (Md5Context& context, std::uint8_t* output16);

/** The digest of a whole buffer in one call. */
Md5Digest md5Digest (const void* data, std::size_t numBytes);

} // namespace harlune
