/*
 * Runs isStrictUtf8 over a table of byte strings, expecting it to accept the well-formed ones, the
 * empty string included, and to refuse the malformed ones.
 */
#include "platform/StrictUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace harlune
{
namespace
{

TEST (StrictUtf8, AcceptsOnlyTheShortestFormOfEveryCodePoint)
{
    // The zero byte needs the explicit length of 3, or the string would end at "a". The limits are
    // tight: f4 8f bf bf is U+10FFFF, f4 90 80 80 would be U+110000, and e0 80 af spells 2f in
    // three bytes.
    const struct { const char* name; std::string bytes; bool strict; } cases[] = {
        { "empty", "", true },
        { "ASCII", "Lead Vocal", true },
        { "two, three and four bytes", "\xc5\x93 \xe2\x99\xab \xf0\x9f\x8e\xa4", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "zero byte inside", std::string ("a\0b", 3), true },
        { "overlong zero", "\xc0\x80", false },
        { "overlong slash", "\xe0\x80\xaf", false },
        { "overlong in four bytes", "\xf0\x80\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "stray continuation", "\x80start", false },
        { "lead byte of five", "\xf8\x88\x80\x80\x80", false },
        { "cut at the end", "abc\xe2\x82", false },
        { "lead without continuation", "\xc3\x28", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.strict) << c.name;
}

} // namespace
} // namespace harlune
