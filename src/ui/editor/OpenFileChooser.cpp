/*
 * Forwards both questions to FileDialogs::run with a request that differs in kind and in whether
 * file patterns are given, and returns its answer unchanged.
 */
#include "ui/editor/OpenFileChooser.h"

#include "ui/editor/FileDialogs.h"

namespace harlune
{

std::optional<juce::File> ModalOpenFileChooser::chooseFileToOpen (const juce::String& title, const juce::String& patterns)
{
    return FileDialogs::run ({ FileDialogs::Kind::openFile, title, {}, patterns, nullptr });
}

std::optional<juce::File> ModalOpenFileChooser::chooseFolder (const juce::String& title)
{
    return FileDialogs::run ({ FileDialogs::Kind::chooseFolder, title, {}, {}, nullptr });
}

} // namespace harlune
