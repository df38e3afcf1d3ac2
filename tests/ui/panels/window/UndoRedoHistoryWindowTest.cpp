// The history popup in a real window, reached by presses through the window's peer as the user
// makes them: the history button closes it without opening it again, the view controls leave it
// open, a press elsewhere and Escape close it.

#include "../ControlBarTestSupport.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using test::dispatchPendingMessages;
using test::dispatchUntil;

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("Harlune", juce::Colours::black, 0, true) { setUsingNativeTitleBar (false); }
    void closeButtonPressed() override {}
};

struct PopupWindowFixture
{
    PopupWindowFixture()
    {
        for (int i = 0; i < 4; ++i)
            bar.panel.arrangement.pushUndoStep ({}, -1);
        auto& editor = bar.editor.component;
        editor.setSize (1200, 700);
        editor.addAndMakeVisible (bar.panel.viewport);
        bar.panel.viewport.setBounds (0, 100, 900, 500);
        bar.panel.settle();
        bar.panel.panel->layoutOverlayControls();
        editor.addAndMakeVisible (bar.editor.overview);
        bar.editor.overview.setBounds (950, 100, 200, 100);

        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        EXPECT_TRUE (dispatchPendingMessages());
    }

    /** A press and release at the centre of the component, through the window's peer. */
    void click (juce::Component& c)
    {
        auto* peer = window.getPeer();
        const auto at = peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        time += 1000;   // never a double click
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                0.0f, 0.0f, time);
        ASSERT_TRUE (dispatchPendingMessages());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f, time + 50);
        ASSERT_TRUE (dispatchPendingMessages());
    }

    bool shown() { return bar.bar->getHistory().getParentComponent() != nullptr; }

    test::BarFixture bar { false, false };
    Window window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST (UndoRedoHistoryWindow, TheButtonClosesItAndTheViewControlsKeepItOpen)
{
    PopupWindowFixture f;
    ASSERT_TRUE (f.bar.editor.component.isShowing());
    auto& button = ControlBarProbe::history (*f.bar.bar);
    auto& panel = *f.bar.panel.panel;

    f.click (button);
    ASSERT_TRUE (f.shown());
    EXPECT_TRUE (button.getToggleState());

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &TrackPanelProbe::horizontalZoom (panel), &TrackPanelProbe::verticalZoom (panel),
             &TrackPanelProbe::amplitudeZoom (panel), &f.bar.editor.overview, &f.bar.bar->getHistory().getList() })
    {
        ASSERT_TRUE (c->isShowing());
        f.click (*c);
        EXPECT_TRUE (f.shown());
    }

    // The button's press closes it; its click, which follows, does not open it again.
    f.click (button);
    EXPECT_FALSE (f.shown());
    EXPECT_FALSE (button.getToggleState());
    f.click (button);
    EXPECT_TRUE (f.shown());

    // A press on the track view closes it.
    f.click (f.bar.panel.viewport);
    EXPECT_FALSE (f.shown());

    // Escape closes it.
    f.click (button);
    ASSERT_TRUE (f.shown());
    EXPECT_TRUE (dispatchUntil ([&] { return f.bar.bar->getHistory().hasKeyboardFocus (false); }));
    f.window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_FALSE (f.shown());
    EXPECT_FALSE (button.getToggleState());
}

TEST (UndoRedoHistoryWindow, ClearHistoryEmptiesItAndLeavesItOpen)
{
    PopupWindowFixture f;
    f.bar.panel.arrangement.undo (false);
    f.click (ControlBarProbe::history (*f.bar.bar));
    ASSERT_TRUE (f.shown());
    auto& history = f.bar.bar->getHistory();
    EXPECT_EQ (history.getNumRows(), 4);

    f.click (history.getClearButton());
    EXPECT_TRUE (f.shown());
    EXPECT_EQ (history.getNumRows(), 0);
    EXPECT_EQ (f.bar.panel.arrangement.getNumUndoSteps(), 0);
    EXPECT_EQ (f.bar.panel.arrangement.getUndoIndex(), -1);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harlune-history-empty.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (history.createComponentSnapshot (history.getLocalBounds()), stream);
}

} // namespace
} // namespace harlune
