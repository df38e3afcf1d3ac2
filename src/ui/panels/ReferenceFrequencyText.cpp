/*
 * Parses the typed reference with strtod and accepts it only if the whole trimmed text was used.
 */
#include "ui/panels/ReferenceFrequencyText.h"

#include <cmath>
#include <cstdlib>

namespace harlune
{

double referenceFrequencyFromText (const juce::String& text, double fallback)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return fallback;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // "442x" stops the parser at the x and so gives the fallback.
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value) || value <= 0.0)
        return fallback;

    return value;
}

} // namespace harlune
