#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace harlune
{

/** One row of the keyboard-shortcut help: a section header or a shortcut. The id is stable
    across builds and deliverables, since the user's choice of quick-help shortcuts is stored by
    it ("ShortcutsQuickHelpEntries"): 1000 to 1260 for the fixed rows, 2010 to 2160 for menu
    commands, -1 for headers and for menu commands the table has no id for. */
struct ShortcutEntry
{
    juce::String label;      // the row's text; a header's section name
    juce::String category;   // "File" or "Mode" for rows of those menus, else empty
    juce::String keyText;    // drawn right-aligned; empty for headers
    uint8_t isHeader = 0;
    uint8_t isShaded = 0;    // drawn on the darker band
    int32_t id = -1;
};

} // namespace harlune
