#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The words in which the program writes keys and modifiers for the user (the shortcut help, the
    track switcher's key schemes). On this platform the command key is the framework's command
    modifier, Ctrl, and keys are named as the framework names them; the modifier words are
    capitalised ("Ctrl + Shift + S"), so that a key press and a lone modifier read alike.

    Threads: any (pure text). */
namespace ShortcutKeyText
{
    /** The framework's description of a key press with its modifier words capitalised:
        command + shift + S gives "Ctrl + Shift + S", command + comma "Ctrl + ,". */
    juce::String describe (const juce::KeyPress& keyPress);

    /** The word for one modifier key as describe() writes it: "Ctrl" for the command modifier,
        "Shift", "Alt". */
    juce::String modifierName (juce::ModifierKeys::Flags modifier);

    /** The descriptions of several key presses joined by "," without spaces. */
    juce::String describeAll (const juce::Array<juce::KeyPress>& keyPresses);
}

} // namespace harlune
