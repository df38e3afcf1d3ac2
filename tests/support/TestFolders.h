#pragma once

#include <juce_core/juce_core.h>

namespace harlune::test
{

/** A folder under the temporary directory that no other test process can be handed: ctest runs
    test cases side by side, and a name that merely does not exist yet may be taken by two of them
    at once. The folder itself is not created. */
inline juce::File uniqueTestFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::Uuid().toString());
}

} // namespace harlune::test
