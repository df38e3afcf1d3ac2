#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The open dialogs of the editor (the information window's "Set Path") behind one interface, so
    that tests answer them without a window.

    Message thread only. */
namespace harlune
{

class OpenFileChooser
{
public:
    virtual ~OpenFileChooser() = default;

    /** One existing file, or nothing when the user cancels. The dialog starts where the user
        last chose a file (FileDialogs). */
    virtual std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::String& patterns) = 0;

    /** One existing folder, or nothing when the user cancels. */
    virtual std::optional<juce::File> chooseFolder (const juce::String& title) = 0;
};

/** The program's dialogs (FileDialogs), run modally (the program permits modal loops). */
class ModalOpenFileChooser : public OpenFileChooser
{
public:
    std::optional<juce::File> chooseFileToOpen (const juce::String& title, const juce::String& patterns) override;
    std::optional<juce::File> chooseFolder (const juce::String& title) override;
};

} // namespace harlune
