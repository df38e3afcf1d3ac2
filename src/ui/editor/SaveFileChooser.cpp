/*
 * Forwards a save request to the shared file dialogs and returns their answer unchanged, an empty
 * optional standing for no choice.
 */
#include "ui/editor/SaveFileChooser.h"

#include "ui/editor/FileDialogs.h"

namespace harlune
{

std::optional<juce::File> ModalSaveFileChooser::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                                  const juce::String& pattern)
{
    return FileDialogs::run ({ FileDialogs::Kind::saveFile, title, initialFile, pattern, nullptr });
}

} // namespace harlune
