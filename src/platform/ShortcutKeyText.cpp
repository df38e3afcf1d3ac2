#include "platform/ShortcutKeyText.h"

namespace harlune::ShortcutKeyText
{

juce::String describe (const juce::KeyPress& keyPress)
{
    // The framework writes the modifiers first, each as a lower-case word and " + ", in a fixed
    // order; the key's own name follows and keeps the framework's spelling.
    static const char* const words[] = { "ctrl + ", "shift + ", "alt + ", "command + ", "option + " };

    auto text = keyPress.getTextDescriptionWithIcons();
    juce::String result;
    for (bool found = true; found;)
    {
        found = false;
        for (auto* word : words)
        {
            if (text.startsWith (word))
            {
                const juce::String w (word);
                result << w.substring (0, 1).toUpperCase() << w.substring (1);
                text = text.substring (w.length());
                found = true;
            }
        }
    }
    return result + text;
}

juce::String modifierName (juce::ModifierKeys::Flags modifier)
{
    return describe (juce::KeyPress ('a', juce::ModifierKeys (modifier), 0)).upToFirstOccurrenceOf (" + ", false, false);
}

juce::String describeAll (const juce::Array<juce::KeyPress>& keyPresses)
{
    juce::StringArray texts;
    for (const auto& keyPress : keyPresses)
        texts.add (describe (keyPress));
    return texts.joinIntoString (",");
}

} // namespace harlune::ShortcutKeyText
