/*
 * Checks the MD5 code against three references: the digests published in RFC 1321, JUCE's own MD5,
 * and the one-call function compared with the stepwise context.
 */
#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include "foundation/Md5.h"

namespace harlune
{
namespace
{

juce::String toHex (const Md5Digest& digest)
{
    // Group size 0 leaves out the spaces between bytes, so the text can be compared with the plain
    // digests in the table.
    return juce::String::toHexString (digest.data(), (int) digest.size(), 0);
}

TEST (Md5, MatchesTheRfc1321TestSuite)
{
    struct Case { const char* message; const char* digest; };
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toHex (md5Digest (c.message, std::strlen (c.message))), juce::String (c.digest)) << c.message;
}

TEST (Md5, AgreesWithTheFrameworkDigestForEveryLengthUpTo200)
{
    juce::Random random (5);
    std::vector<std::uint8_t> data (200); // never a null pointer, even for length 0

    // The range crosses the lengths where padding needs one more 64-byte block, such as 55 to 56
    // and 119 to 120. The fixed seed makes a failure repeatable.
    for (size_t length = 0; length <= data.size(); ++length)
    {
        random.fillBitsRandomly (data.data(), data.size());

        const auto ours = md5Digest (data.data(), length);
        const auto theirs = juce::MD5 (data.data(), length).getRawChecksumData();

        // Stops the test on a size mismatch, as memcmp would otherwise read past the shorter
        // digest.
        ASSERT_EQ (theirs.getSize(), ours.size());
        EXPECT_EQ (std::memcmp (theirs.getData(), ours.data(), ours.size()), 0) << "length " << length;
    }
}

TEST (Md5, StepwiseContextGivesTheSameDigestAsOneCall)
{
    // The container reader digests blocks itself: init, set the length, transform the complete
    // blocks, leave the remainder in the block buffer, finish.
    std::vector<std::uint8_t> message (64 * 3 + 17);
    for (size_t k = 0; k < message.size(); ++k)
        message[k] = (std::uint8_t) (k * 7 + 3);

    Md5Context context;
    md5Init (context);
    // The length is counted in bits and covers the whole message, remainder included: 209 bytes
    // give 1672.
    context.bitCount[0] = (std::uint32_t) (message.size() * 8);
    for (int block = 0; block < 3; ++block)
        md5Transform (context, message.data() + 64 * block);
    // Three blocks take 192 bytes, which leaves 17. md5Finish is given no length of its own, so
    // the context has to hold both the bit count and these bytes by then.
    std::memcpy (context.block, message.data() + 192, 17);

    Md5Digest digest;
    md5Finish (context, digest.data());
    EXPECT_EQ (digest, md5Digest (message.data(), message.size()));
}

} // namespace
} // namespace harlune
