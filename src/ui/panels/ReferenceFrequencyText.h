#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** The reference frequency that the side bar's reference field names, in Hz, as the side bar
    writes it into the document; the fallback when the text is empty, not a number, or not a
    positive finite frequency. Any thread. */
double referenceFrequencyFromText (const juce::String& text, double fallback);

} // namespace harlune
