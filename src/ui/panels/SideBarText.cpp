/*
 * Turns typed or stored side bar texts into numbers, and numbers into the texts shown. The field
 * parsers drop characters they cannot use and replace an unusable value with a fallback, so
 * callers need no error handling; only the pair parser can answer that there is nothing to read.
 * The functions share no state. A caller that writes a parsed value back through the matching
 * formatter makes the field show the value in use.
 */
#include "ui/panels/SideBarText.h"

#include <cmath>
#include <limits>

namespace harlune::SideBarText
{

int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // Typed text may hold more digits than an int: saturate instead of wrapping.
    int64_t value = 0;
    // This is one above the largest int, 2147483648, so that the negative end can be reached; the
    // last line cuts a positive value to 2147483647. Capping at each digit keeps value * 10 well
    // inside 64 bits, however long the text is.
    const int64_t limit = (int64_t) std::numeric_limits<int>::max() + 1;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = std::min (limit, value * 10 + (int64_t) (p.getAndAdvance() - '0'));
    }
    if (negative)
        return (int) std::max (-value, (int64_t) std::numeric_limits<int>::min());
    return (int) std::min (value, (int64_t) std::numeric_limits<int>::max());
}

TimeSignature parseTimeSignature (const juce::String& text)
{
    // Other characters are removed, not taken as an end: "4 / 4" becomes "4/4". A minus sign goes
    // too, so neither number can be negative.
    const auto kept = text.retainCharacters ("0123456789/");
    const int slash = kept.indexOfChar ('/');
    // "/8" and "8" both lack a numerator and give 1/8. In "3/4/8" the denominator is 4, because
    // leadingInteger() stops at the second slash.
    int numerator = slash > 0 ? leadingInteger (kept.substring (0, slash)) : 0;
    int denominator = leadingInteger (slash >= 0 ? kept.substring (slash + 1) : kept);
    if (numerator == 0)
        numerator = 1;
    if (denominator == 0)
        denominator = 1;

    // The nearest power of two by its exponent, half away from zero, in single precision.
    const int exponent = (int) std::round (std::log2 ((float) denominator));
    // The upper limit keeps the shift inside a signed int: a saturated 2147483647 has a logarithm
    // of 31 in single precision, which would reach the sign bit.
    denominator = 1 << juce::jlimit (0, 30, exponent);
    return { numerator, denominator };
}

juce::String formatTimeSignature (int numerator, int denominator)
{
    return juce::String (numerator) + "/" + juce::String (denominator);
}

double parseTempo (const juce::String& text)
{
    const double value = text.retainCharacters ("0123456789.").getDoubleValue();
    // A run of digits beyond a double's range reads as infinity, which no beat grid can use.
    return value < 0.1 || ! std::isfinite (value) ? 120.0 : value;
}

juce::String formatTempo (double beatsPerMinute)
{
    return juce::String::formatted ("%.2f", beatsPerMinute);
}

float parseReferenceFrequency (const juce::String& text)
{
    // An empty text reads as 0 and therefore ends at the lower limit of 400.
    const float value = text.retainCharacters ("0123456789").getFloatValue();
    return juce::jlimit (400.0f, 500.0f, value);
}

juce::String formatReferenceFrequency (float hertz)
{
    return juce::String::formatted ("%.0f", (double) hertz);
}

juce::String panText (double value)
{
    if (value == 0.0)
        return "0";
    if (value < 0.0)
        return juce::String::formatted ("L %.0f", -value);
    return juce::String::formatted ("%.0f R", value);
}

juce::String signedText (double value)
{
    if (value == 0.0)
        return "0";
    if (value < 0.0)
        return juce::String::formatted ("-%.0f", -value);
    return juce::String::formatted ("+%.0f", value);
}

std::optional<std::pair<int, int>> parsePreviewAutoCycleAdd (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "\"");
    if (tokens.size() < 2)
        return std::nullopt;
    // leadingInteger() does not skip blanks, so without trim() the second part of "2, 3" would
    // read as 0 and become 1.
    int a = leadingInteger (tokens[0].trim());
    int b = leadingInteger (tokens[1].trim());
    if (a == 0)
        a = 1;
    if (b == 0)
        b = 1;
    return std::make_pair (a, b);
}

juce::String formatPreviewAutoCycleAdd (int first, int second)
{
    return juce::String (first) + "," + juce::String (second);
}

} // namespace harlune::SideBarText
