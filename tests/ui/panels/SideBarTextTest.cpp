/*
 * Checks how typed side bar text becomes values and how values become shown text. Most tables send
 * the typed text through the parser and the result through the formatter, so one row covers both,
 * and a failing row prints what was typed. The remaining checks call one function at a time with
 * the edge cases of signs, missing parts and overflow.
 */
#include "ui/panels/SideBarText.h"

#include <gtest/gtest.h>

#include <limits>

namespace harlune
{
namespace
{

TEST (SideBarText, TimeSignatures)
{
    // The denominator moves to a power of two, and a tie goes up: 3 becomes 4, 6 becomes 8 and 12
    // becomes 16, while 5 goes down to 4. A lone number is the denominator, and a missing or zero
    // part becomes 1.
    const struct { const char* typed; const char* shown; } cases[] = {
        { "6/8", "6/8" }, { "4", "1/4" }, { "/4", "1/4" }, { "4/", "4/1" }, { "3/3", "3/4" }, { "7/6", "7/8" },
        { "0/0", "1/1" }, { "4a/4", "4/4" }, { "5/5", "5/4" }, { "3/12", "3/16" }, { "", "1/1" }, { "4/4/4", "4/4" },
        // Typed beyond an int: the parts saturate, the denominator stops at 2^30.
        { "99999999999/4", "2147483647/4" }, { "4/99999999999", "4/1073741824" },
    };
    for (const auto& c : cases)
    {
        const auto s = SideBarText::parseTimeSignature (c.typed);
        EXPECT_EQ (SideBarText::formatTimeSignature (s.numerator, s.denominator), c.shown) << c.typed;
    }
}

TEST (SideBarText, TemposAndReferences)
{
    // A tempo below 0.1 is replaced by 120, not raised to the limit: 0.05 gives 120.00, but 0.1 is
    // kept.
    const struct { const char* typed; const char* shown; } tempos[] = {
        { "98.5", "98.50" }, { "", "120.00" }, { "0.05", "120.00" }, { "abc", "120.00" }, { "1a2b0", "120.00" },
        { "0.1", "0.10" },
    };
    for (const auto& c : tempos)
        EXPECT_EQ (SideBarText::formatTempo (SideBarText::parseTempo (c.typed)), c.shown) << c.typed;
    // 400 nines exceed the largest double, about 1.8e308, and must give the default instead of
    // infinity.
    EXPECT_EQ (SideBarText::parseTempo (juce::String::repeatedString ("9", 400)), 120.0) << "beyond a double";

    // Non-digits are dropped, the decimal point included, so 44.2 reads as 442; the result is then
    // held between 400 and 500.
    const struct { const char* typed; const char* shown; } references[] = {
        { "442", "442" }, { "300", "400" }, { "600", "500" }, { "44a2", "442" }, { "44.2", "442" }, { "", "400" },
        { "99999999999", "500" },
    };
    for (const auto& c : references)
        EXPECT_EQ (SideBarText::formatReferenceFrequency (SideBarText::parseReferenceFrequency (c.typed)), c.shown)
            << c.typed;
}

TEST (SideBarText, ValueTexts)
{
    EXPECT_EQ (SideBarText::panText (-30), "L 30");
    EXPECT_EQ (SideBarText::panText (25), "25 R");
    EXPECT_EQ (SideBarText::panText (0), "0");
    EXPECT_EQ (SideBarText::signedText (10), "+10");
    EXPECT_EQ (SideBarText::signedText (-20), "-20");
    EXPECT_EQ (SideBarText::signedText (0), "0");
}

TEST (SideBarText, PreviewAutoCycleAdd)
{
    using Pair = std::pair<int, int>;
    // Zero is not a usable step, so each 0 turns into 1. A third part is ignored, and a missing
    // second part gives no value.
    EXPECT_EQ (SideBarText::parsePreviewAutoCycleAdd ("0,0"), Pair (1, 1));
    EXPECT_EQ (SideBarText::parsePreviewAutoCycleAdd ("-2,4"), Pair (-2, 4));
    EXPECT_EQ (SideBarText::parsePreviewAutoCycleAdd ("3,2,9"), Pair (3, 2));
    EXPECT_EQ (SideBarText::parsePreviewAutoCycleAdd ("x,7"), Pair (1, 7)) << "no digits read as 0, then 1";
    EXPECT_EQ (SideBarText::parsePreviewAutoCycleAdd ("\"2,5\",3"), Pair (1, 3)) << "a quoted part is one token";
    EXPECT_FALSE (SideBarText::parsePreviewAutoCycleAdd ("5"));
    EXPECT_FALSE (SideBarText::parsePreviewAutoCycleAdd (""));
    EXPECT_EQ (SideBarText::formatPreviewAutoCycleAdd (2, 1), "2,1");

    // Values beyond an int saturate, and reading stops at the first character after the digits.
    EXPECT_EQ (SideBarText::leadingInteger ("-99999999999"), std::numeric_limits<int>::min());
    EXPECT_EQ (SideBarText::leadingInteger ("+12x"), 12);
}

} // namespace
} // namespace harlune
