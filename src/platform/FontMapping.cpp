/*
 * Sends requests for two Helvetica family names to the substitute font and lets other families
 * resolve under their own name. A request enters at the look-and-feel override, which leaves
 * placeholder families to its base class and hands the rest to typefaceFor. The override takes
 * effect once a ScopedDefaultLookAndFeel has installed the shared object as the framework's
 * default.
 */
#include "FontMapping.h"

namespace harlune
{

juce::String FontMapping::mappedFamily (const juce::String& requestedFamily)
{
    if (requestedFamily.equalsIgnoreCase ("Helvetica") || requestedFamily.equalsIgnoreCase ("Helvetica Neue"))
        return helveticaSubstitute;

    return requestedFamily;
}

juce::Typeface::Ptr FontMapping::typefaceFor (const juce::Font& font)
{
    const auto family = mappedFamily (font.getTypefaceName());

    // An unmapped family comes back unchanged, so the caller's font is used without a copy.
    if (family == font.getTypefaceName())
        return juce::Font::getDefaultTypefaceForFont (font);

    auto mapped = font;
    mapped.setTypefaceName (family);
    return juce::Font::getDefaultTypefaceForFont (mapped);
}

bool FontMapping::isSubstituteInstalled()
{
    return juce::Font::findAllTypefaceNames().contains (helveticaSubstitute);
}

juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework's own placeholder families ("<Sans-Serif>" and so on) resolve as usual.
    if (font.getTypefaceName().startsWithChar ('<'))
        return LookAndFeel_V4::getTypefaceForFont (font);

    return FontMapping::typefaceFor (font);
}

struct ScopedDefaultLookAndFeel::Shared
{
    Shared() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The destructor body runs before lookAndFeel is destroyed, so the framework lets go of the
    // pointer while the object still exists.
    ~Shared() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    DefaultLookAndFeel lookAndFeel;
};

ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel() = default;
ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel() = default;

} // namespace harlune
