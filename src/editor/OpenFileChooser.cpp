/*
 * Runs JUCE's blocking file and folder dialogs and turns a cancelled dialog into an empty
 * optional, so a caller can tell cancelling from a real choice.
 */
#include "editor/OpenFileChooser.h"

namespace harlune
{

std::optional<juce::File> ModalOpenFileChooser::chooseFileToOpen (const juce::String& title, const juce::String& patterns)
{
    juce::FileChooser chooser (title, {}, patterns);
    if (! chooser.browseForFileToOpen())
        return std::nullopt;
    return chooser.getResult();
}

std::optional<juce::File> ModalOpenFileChooser::chooseFolder (const juce::String& title)
{
    juce::FileChooser chooser (title, {});
    if (! chooser.browseForDirectory())
        return std::nullopt;
    return chooser.getResult();
}

} // namespace harlune
