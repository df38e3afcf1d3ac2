// Widgets that need the desktop: the native window background, popup menus and the tooltip.

#include "ui/widgets/BrightnessManager.h"
#include "ui/widgets/HoverToolTip.h"
#include "ui/widgets/MenuLookAndFeels.h"
#include "ui/widgets/ToolTip.h"
#include "ui/widgets/WindowLookAndFeel.h"

#include "platform/WindowBackground.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;
using test::findMenuWindow;

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setBounds (100, 100, 400, 300);
    }
    void closeButtonPressed() override {}
};

TEST (WidgetWindows, BrightnessRefreshSetsTheNativeBackgroundOfARegisteredWindow)
{
    Window window;
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr; }));

    EXPECT_TRUE (WindowBackground::setNativeBackgroundGrey (window, 0.26875f));

    BrightnessManager manager;
    manager.insert (&window);
    manager.setBrightness (1.5f);   // sets the background and repaints without trouble
    ASSERT_TRUE (dispatchPendingMessages());
    manager.erase (&window);
}

TEST (WidgetWindows, PopupMenusHaveTheirBorderAndNoShadow)
{
    Window window;
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr; }));

    PopupMenuLookAndFeel laf;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&laf);
    menu.addItem (1, "Color relative to Note");
    menu.addItem (2, "Color relative to Pitch", true, true);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 150, 150, 10, 10 }));

    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (dispatchUntil ([&] { return (menuWindow = findMenuWindow (&window)) != nullptr
                                            && menuWindow->getPeer() != nullptr; }));

    EXPECT_EQ (menuWindow->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);

    const auto snapshot = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds());
    const auto border = scaled (0xFF232323, brightnessFactor());
    EXPECT_EQ (snapshot.getPixelAt (0, snapshot.getHeight() / 2), border);
    EXPECT_EQ (snapshot.getPixelAt (snapshot.getWidth() - 1, snapshot.getHeight() / 2), border);

    juce::PopupMenu::dismissAllActiveMenus();
    dispatchUntil ([&] { return findMenuWindow (&window) == nullptr; });
}

TEST (WidgetWindows, AComboBoxListOpensInsideItsWindowWithItsItemsPainted)
{
    Window window;
    juce::Component content;
    content.setSize (400, 300);
    ComboBoxLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.addItem ("Wav", 1);
    box.addItem ("Aiff", 2);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (40, 40, 120, 24);
    content.addAndMakeVisible (box);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();

    box.showPopup();
    juce::Component* list = nullptr;
    ASSERT_TRUE (dispatchUntil ([&] {
        for (auto* child : window.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                list = child;
        return list != nullptr;
    }));
    // No window of its own: one more component of this one, below the box.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_FALSE (list->isOnDesktop());
    EXPECT_GE (list->getY(), window.getLocalArea (&content, box.getBounds()).getBottom() - 1);
    const auto snapshot = window.createComponentSnapshot (list->getBounds());
    int light = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            if (snapshot.getPixelAt (x, y).getBrightness() > 0.5f)
                ++light;
    EXPECT_GT (light, 20);   // the items' text

    box.hidePopup();
    EXPECT_TRUE (dispatchUntil ([&] {
        for (auto* child : window.getChildren())
            if (child->getName() == "menu")
                return false;
        return true;
    }));
    box.setLookAndFeel (nullptr);
}

struct Editor : TooltipEditor
{
    juce::Value& getShowTooltipsValue() override { return show; }
    juce::Value show { juce::var (true) };
};

struct Registry : TooltipEditorRegistry
{
    bool isRegisteredEditor (const TooltipEditor* e) const override { return e == editor; }
    const TooltipEditor* editor = nullptr;
};

TEST (WidgetWindows, TooltipAppearsAfterItsDelayInsideItsOwnerAndWrapsLongTexts)
{
    Window window;
    juce::Component content;
    content.setSize (400, 300);
    juce::TextButton button ("Cycle");
    button.setTooltip ("Cycle On/Off (Shortcut: C)");
    button.setBounds (20, 20, 80, 30);
    content.addAndMakeVisible (button);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    Registry registry;
    Editor editor;
    registry.editor = &editor;
    {
        ToolTip tip (&content);
        tip.editor = &editor;

        // Shown by hand: placed inside its owner, 24 right of and 6 below the point.
        const auto origin = content.localPointToGlobal (juce::Point<int> (30, 30));
        tip.displayTip (origin, "Cycle On/Off (Shortcut: C)");
        EXPECT_TRUE (tip.isVisible());
        EXPECT_EQ (tip.getParentComponent(), &content);
        EXPECT_EQ (tip.getPosition(), juce::Point<int> (54, 36));
        EXPECT_TRUE (content.getLocalBounds().contains (tip.getBounds()));

        const juce::String longText ("Change Clip Order (Seeing this button means that you have overlapping clips on this track)");
        tip.displayTip (origin, longText);
        EXPECT_LE (tip.getWidth(), 414);
        EXPECT_GT (tip.getHeight(), 30);
        tip.hideTip();
    }

    // Driven by the mouse, as the window's peer reports it: nothing at once, the tip once the
    // framework's timer has seen the pointer rest for the delay (when the program counts as the
    // foreground process, which the framework asks for). A fresh window, so that the framework's
    // quick re-show after a hide plays no part.
    ToolTip tip (&content);
    tip.editor = &editor;
    const auto moveMouseTo = [&] (juce::Point<int> screen)
    {
        auto* peer = window.getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    moveMouseTo (button.getScreenBounds().getCentre());
    EXPECT_FALSE (tip.isVisible());
    EXPECT_EQ (tip.getTipFor (button), "Cycle On/Off (Shortcut: C)");
    if (juce::Process::isForegroundProcess())
    {
        EXPECT_TRUE (dispatchUntil ([&] { return tip.isVisible(); }));
    }

    // With the setting off the same button has no tip to show, and shows none.
    tip.hideTip();
    editor.show = false;
    moveMouseTo (button.getScreenBounds().getCentre() + juce::Point<int> (0, 5));
    EXPECT_EQ (tip.getTipFor (button), juce::String());
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_FALSE (tip.isVisible());
}


TEST (WidgetWindows, TheTooltipWindowExistsOnlyWhileTheMouseIsOverItsOwner)
{
    // The framework's tooltip window polls the mouse for as long as it exists.
    Window window;
    juce::Component content;
    content.setSize (400, 300);
    juce::TextButton button ("Cycle");
    button.setBounds (20, 20, 80, 30);
    content.addAndMakeVisible (button);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    Editor editor;
    HoverToolTip tip (content);
    tip.setEditor (&editor);
    EXPECT_EQ (tip.getWindow(), nullptr);

    const auto moveMouseTo = [&] (juce::Point<int> screen) {
        auto* peer = window.getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        // An entry is handled at once, an exit by a posted update.
        ASSERT_TRUE (dispatchPendingMessages());
    };
    moveMouseTo (content.localPointToGlobal (juce::Point<int> (200, 200)));
    ASSERT_NE (tip.getWindow(), nullptr);
    EXPECT_EQ (tip.getWindow()->editor, &editor);
    EXPECT_EQ (tip.getWindow()->getParentComponent(), &content);

    // From the content onto its button and back: the same window.
    auto* first = tip.getWindow();
    moveMouseTo (button.getScreenBounds().getCentre());
    moveMouseTo (content.localPointToGlobal (juce::Point<int> (300, 250)));
    EXPECT_EQ (tip.getWindow(), first);

    // Out of the window: gone; back in: made again, for the same editor.
    moveMouseTo (window.getScreenBounds().getBottomRight() + juce::Point<int> (200, 200));
    EXPECT_TRUE (dispatchUntil ([&] { return tip.getWindow() == nullptr; }));
    moveMouseTo (content.localPointToGlobal (juce::Point<int> (100, 100)));
    ASSERT_NE (tip.getWindow(), nullptr);
    EXPECT_EQ (tip.getWindow()->editor, &editor);
}

} // namespace
} // namespace harlune
