#pragma once

#include "PopupMenuParent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The program draws its text in "Helvetica", which Linux does not have (and for a missing family
    the framework draws nothing). Every font request passes through the default look-and-feel's
    getTypefaceForFont; this is the one place where family names are mapped to installed fonts.

    Message thread only (fonts are resolved while painting).
*/
namespace FontMapping
{
    /** The family drawn in place of "Helvetica": metric-compatible, from fonts-liberation2. */
    inline constexpr const char* helveticaSubstitute = "Liberation Sans";

    /** The installed family to use for a requested one (unchanged when nothing is mapped). */
    juce::String mappedFamily (const juce::String& requestedFamily);

    /** The typeface for a font, after mapping its family. */
    juce::Typeface::Ptr typefaceFor (const juce::Font& font);

    /** True when the substitute family is installed on this machine. */
    bool isSubstituteInstalled();
}

/** The default look-and-feel of the process: LookAndFeel_V4 with the font mapping. The program's
    own look-and-feel classes are owned by their panels; this one decides how fonts resolve and,
    for the menus that set no look of their own, where they open (PopupMenuParent). */
class DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        return PopupMenuParent::forMenu (options);
    }
};

/** Makes one shared DefaultLookAndFeel the framework's default while any instance of this exists
    (the application, each plug-in instance and the test main hold one). Message thread only. */
class ScopedDefaultLookAndFeel
{
public:
    ScopedDefaultLookAndFeel();
    ~ScopedDefaultLookAndFeel();

private:
    struct Shared;
    juce::SharedResourcePointer<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};

} // namespace harlune
