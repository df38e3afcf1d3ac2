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

    for (const char* broken : { "\xc3\x28", "abc\xe2\x82", "\x80start", "\xff\xfe" })
        EXPECT_FALSE (hostTextFromUtf8 (broken).has_value()) << juce::String::toHexString (broken, (int) strlen (broken));
    EXPECT_FALSE (hostTextFromUtf8 (nullptr).has_value());
}

} // namespace
} // namespace harlune
