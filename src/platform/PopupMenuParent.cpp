/*
 * Resolves a menu's parent component from its options; the first source that yields one wins.
 */
#include "PopupMenuParent.h"

namespace harlune
{

juce::Component* PopupMenuParent::forMenu (const juce::PopupMenu::Options& options)
{
    if (auto* chosen = options.getParentComponent())
        return chosen;

    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();

    return nullptr;
}

} // namespace harlune
