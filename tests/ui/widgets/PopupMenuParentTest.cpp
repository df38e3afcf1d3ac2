#include "platform/FontMapping.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

/** A window's content with a button two levels down, the target of the menus. */
struct NestedTarget
{
    NestedTarget()
    {
        window.setSize (600, 400);
        window.addAndMakeVisible (panel);
        panel.setBounds (50, 50, 300, 200);
        panel.addAndMakeVisible (button);
        button.setBounds (10, 10, 80, 24);
    }

    juce::Component window, panel;
    juce::TextButton button { "menu" };
};

TEST (PopupMenuParent, EveryLookThatShowsMenusOpensThemInsideTheTargetsWindow)
{
    DefaultLookAndFeel defaults;
    PopupMenuLookAndFeel popup;
    ComboBoxLookAndFeel combo;
    PreviewAutoCycleButtonLookAndFeel preview;
    WindowLookAndFeel window;
    NestedTarget target;
    juce::Component elsewhere;

    for (juce::LookAndFeel* look : std::initializer_list<juce::LookAndFeel*> { &defaults, &popup, &combo, &preview, &window })
    {
        const auto targeted = juce::PopupMenu::Options().withTargetComponent (&target.button);
        EXPECT_EQ (look->getParentComponentForMenuOptions (targeted), &target.window);
        // A parent the caller chose stays.
        EXPECT_EQ (look->getParentComponentForMenuOptions (targeted.withParentComponent (&elsewhere)), &elsewhere);
        // Without a target there is no window to open in.
        EXPECT_EQ (look->getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
    }
}

} // namespace
} // namespace harlune
