/*
 * Checks the two steps that text from a host goes through: hostTextFromUtf8 turns bytes into an
 * optional string, and stripHostTrackNameDecorations edits a track name in place. An empty text is
 * a valid result, distinct from the empty optional for null or malformed bytes.
 */
#include "platform/HostText.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (HostText, OnlyValidUtf8BecomesText)
{
    EXPECT_EQ (hostTextFromUtf8 ("Lead Vocal"), juce::String ("Lead Vocal"));
    EXPECT_EQ (hostTextFromUtf8 ("Ch\xc5\x93ur \xe2\x99\xab"), juce::String (juce::CharPointer_UTF8 ("Ch\xc5\x93ur \xe2\x99\xab")));
    EXPECT_EQ (hostTextFromUtf8 (""), juce::String());

    // In order: a lead byte without its continuation, a cut sequence, a stray continuation byte,
    // bytes UTF-8 never uses, and an overlong zero. The last literal is split because "\x80b"
    // would read b as another hex digit.
    for (const char* broken : { "\xc3\x28", "abc\xe2\x82", "\x80start", "\xff\xfe", "a\xc0\x80" "b" })
        EXPECT_FALSE (hostTextFromUtf8 (broken).has_value()) << juce::String::toHexString (broken, (int) strlen (broken));
    EXPECT_FALSE (hostTextFromUtf8 (nullptr).has_value());
}

TEST (HostText, TrackNamesLoseTheHostsDecorationsOnly)
{
    const juce::String id36 ("0123456789abcdef0123456789abcdef0123");
    ASSERT_EQ (id36.length(), 36);
    struct Case { juce::String name, expected; };
    // Spaces around a removed part stay. A leading tag is also removed where it occurs again, as
    // in the "<A>x<A>" row.
    const Case cases[] {
        { "Vocal [" + id36 + "]", "Vocal " },
        { "Vocal [" + id36 + "x]", "Vocal [" + id36 + "x]" },          // 37 inside: kept
        { "Vocal [short]", "Vocal [short]" },
        { "[" + id36 + "] Lead [" + id36 + "]", " Lead " },             // every occurrence
        { "<Tag> Lead", " Lead" },
        { "Lead <Tag>", "Lead <Tag>" },                                 // "<" not first
        { "<Tag Lead", "<Tag Lead" },                                   // no ">"
        { "<A>x<A>", "x" },
        { "Plain", "Plain" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        auto name = c.name;
        stripHostTrackNameDecorations (name);
        EXPECT_EQ (name, c.expected) << c.name;
    }
}

} // namespace
} // namespace harlune
