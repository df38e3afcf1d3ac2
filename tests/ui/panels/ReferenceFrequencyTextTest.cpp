/*
 * Checks that positive numbers, with or without spaces around them, are read as frequencies and
 * that other text yields the caller's fallback.
 */
#include "ui/panels/ReferenceFrequencyText.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ReferenceFrequencyText, TextThatIsNoFrequencyFallsBackToTheDocumentsValue)
{
    // The fallback 441 differs from 440, so reading just the digits of "440Hz" would fail.
    for (const char* text : { "", "   ", "abc", "0", "-440", "inf", "nan", "440Hz" })
        EXPECT_DOUBLE_EQ (referenceFrequencyFromText (text, 441.0), 441.0) << "text \"" << text << "\"";

    EXPECT_DOUBLE_EQ (referenceFrequencyFromText (" 432.5 ", 440.0), 432.5);
    EXPECT_DOUBLE_EQ (referenceFrequencyFromText ("415", 440.0), 415.0);
}

} // namespace
} // namespace harlune
