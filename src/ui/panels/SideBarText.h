#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

namespace harlune
{

/** The rules by which the side bar reads what was typed into its fields and writes its values as
    text. Any thread: plain functions. */
namespace SideBarText
{
    /** The value of the leading decimal digits (after an optional sign); 0 without digits. Values
        beyond the int range saturate at its ends. */
    int leadingInteger (const juce::String& text);

    struct TimeSignature
    {
        int numerator = 4;
        int denominator = 4;
    };

    /** The beat field: only digits and "/" count; the parts before and after the first "/" (no
        "/": the whole text is the denominator); 0 becomes 1; the denominator goes to the nearest
        power of two (3 and 5 give 4, 6 gives 8, at most 2^30). */
    TimeSignature parseTimeSignature (const juce::String& text);
    juce::String formatTimeSignature (int numerator, int denominator);

    /** The tempo field: digits and "." only; below 0.1 (an empty text included) is 120. */
    double parseTempo (const juce::String& text);
    juce::String formatTempo (double beatsPerMinute);

    /** The reference field: digits only, clamped to 400 .. 500 Hz. */
    float parseReferenceFrequency (const juce::String& text);
    juce::String formatReferenceFrequency (float hertz);

    /** Pan texts: "0", "L 30", "25 R". */
    juce::String panText (double value);
    /** Signed texts: "0", "-20", "+10". */
    juce::String signedText (double value);

    /** The "PreviewAutoCycleAdd" setting: the first two tokens at "," (a part in double quotes
        stays one token) as integers, each 0 made 1; nothing with fewer than two tokens. */
    std::optional<std::pair<int, int>> parsePreviewAutoCycleAdd (const juce::String& text);
    juce::String formatPreviewAutoCycleAdd (int first, int second);
}

} // namespace harlune
