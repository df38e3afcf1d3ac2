/*
 * Checks the text made for keyboard shortcuts against fixed strings, from one key press through
 * single modifier names to a list of presses; the tests share no state.
 */
#include "platform/ShortcutKeyText.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

TEST (ShortcutKeyText, KeyPressesReadWithCapitalisedModifierWords)
{
    using M = juce::ModifierKeys;
    struct Case { int code; int modifiers; const char* text; };
    // The modifiers arrive as one bit mask, so the order Ctrl, Shift, Alt comes from describe
    // itself. A letter turns into a capital ('s' gives S), while the key name "delete" stays in
    // lower case.
    const Case cases[] = {
        { 's', M::commandModifier | M::shiftModifier, "Ctrl + Shift + S" },
        { ',', M::commandModifier, "Ctrl + ," },
        { 'q', M::commandModifier, "Ctrl + Q" },
        { 'z', M::commandModifier | M::shiftModifier | M::altModifier, "Ctrl + Shift + Alt + Z" },
        { '1', 0, "1" },
        { juce::KeyPress::deleteKey, 0, "delete" },
        { juce::KeyPress::F1Key, M::shiftModifier, "Shift + F1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShortcutKeyText::describe (juce::KeyPress (c.code, M (c.modifiers), 0)), c.text) << c.text;
}

TEST (ShortcutKeyText, ModifierNamesAndJoinedKeys)
{
    EXPECT_EQ (ShortcutKeyText::modifierName (juce::ModifierKeys::commandModifier), "Ctrl");
    EXPECT_EQ (ShortcutKeyText::modifierName (juce::ModifierKeys::shiftModifier), "Shift");
    EXPECT_EQ (ShortcutKeyText::modifierName (juce::ModifierKeys::altModifier), "Alt");

    const juce::Array<juce::KeyPress> redo {
        juce::KeyPress ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier), 0),
        juce::KeyPress ('y', juce::ModifierKeys (juce::ModifierKeys::commandModifier), 0)
    };
    // The comma that joins two presses has no space after it, and an empty list gives an empty
    // string.
    EXPECT_EQ (ShortcutKeyText::describeAll (redo), "Ctrl + Shift + Z,Ctrl + Y");
    EXPECT_EQ (ShortcutKeyText::describeAll ({}), "");
}

} // namespace
} // namespace harlune
