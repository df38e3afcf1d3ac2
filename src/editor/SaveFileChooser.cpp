/*
 * Asks for a save target in a blocking dialog that itself warns about overwriting an existing
 * file; cancelling gives an empty optional.
 */
#include "editor/SaveFileChooser.h"

namespace harlune
{

std::optional<juce::File> ModalSaveFileChooser::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                                  const juce::String& pattern)
{
    juce::FileChooser chooser (title, initialFile, pattern);
    if (! chooser.browseForFileToSave (true))
        return std::nullopt;
    return chooser.getResult();
}

} // namespace harlune
