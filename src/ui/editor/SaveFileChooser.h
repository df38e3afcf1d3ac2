#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The save dialogs of the editor (project "Save As", MIDI export) behind one call, so that
    tests answer them without a window.

    Message thread only. */
namespace harlune
{

class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;

    /** Shows a modal save dialog that asks before overwriting; the chosen file, or nothing when
        the user cancels. */
    virtual std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                        const juce::String& pattern) = 0;
};

/** The program's dialog (FileDialogs), run modally (the program permits modal loops). */
class ModalSaveFileChooser : public SaveFileChooser
{
public:
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                                const juce::String& pattern) override;
};

} // namespace harlune
