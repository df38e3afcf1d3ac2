/*
 * Cuts up to two decorations from a name; the bracketed block goes first, so a tag that stood
 * behind it can then begin the name.
 */
#include "platform/HostText.h"

namespace harlune
{

void stripHostTrackNameDecorations (juce::String& name)
{
    const int open = name.indexOfChar ('[');
    const int close = name.indexOfChar (']');
    if (open >= 0 && close >= 0 && close - open == 37)
        name = name.replace (name.substring (open, close + 1), {});

    const int tagEnd = name.indexOfChar ('>');
    if (name.indexOfChar ('<') == 0 && tagEnd >= 0)
        name = name.replace (name.substring (0, tagEnd + 1), {});
}

} // namespace harlune
