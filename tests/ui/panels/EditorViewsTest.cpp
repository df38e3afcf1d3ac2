// Editors built with the real panel factory: the views around the track panel, as the editor
// holds them.

#include "ui/panels/ControlBarTestSupport.h"
#include "ui/panels/EditorControlBar.h"
#include "ui/panels/PanelFactory.h"
#include "ui/views/EditorViews.h"

#include "ui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace harlune
{
namespace
{

using namespace harlune::test;

class EditorViews : public ::testing::Test
{
protected:
    PanelFactory factory;
    ScopedPanelFactory installed { factory };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (EditorViews, TheEditorGetsTheViewsAndTheTimeBarTheCycleButton)
{
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto* ruler = dynamic_cast<TimeRulerView*> (&editor.getTimeRuler());
    ASSERT_NE (ruler, nullptr);
    EXPECT_NE (dynamic_cast<OverviewView*> (&editor.getOverview()), nullptr);
    EXPECT_TRUE (dynamic_cast<OverviewView*> (&editor.getOverview())->getPanel().isInteractive());

    // The time bar follows the track panel; in the standalone editor it is in cycle mode.
    auto& panel = editor.getTrackPanel();
    panel.setBounds (-120, -30, 5000, 900);
    EXPECT_EQ (ruler->getComponent().getBounds(), juce::Rectangle<int> (-120, 0, 5000, 34));
    ruler->setMarkerAt (3.0f, 4.0f);   // the marker rule applies: stopped, outside the range
    EXPECT_EQ (ruler->takeMarkerRequest(), 3.0f);
    EXPECT_EQ (ruler->takeMarkerRequest(), -1.0f);

    // The control bar's cycle button switches the ruler's cycle and tells the ruler's listeners.
    auto* controlBar = dynamic_cast<EditorControlBar*> (&editor.getControlBar());
    ASSERT_NE (controlBar, nullptr);
    int messages = 0;
    struct Counter : juce::ChangeListener
    {
        explicit Counter (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } counter (messages);
    ruler->getChangeBroadcaster().addChangeListener (&counter);
    controlBar->getBar().getCycleButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (ruler->isCycleEnabled());
    EXPECT_EQ (messages, 1);
    ruler->getChangeBroadcaster().removeChangeListener (&counter);

    // A disabled cycle button makes the cycle area inert.
    ruler->setCycleRange ({ 1.0f, 2.0f });
    EXPECT_EQ (ruler->getBar().dragRange, std::make_pair (1.0f, 2.0f));
    controlBar->getBar().getCycleButton().setEnabled (false);
    auto& bar = ruler->getBar();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 25.0f }, {}, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &bar, &bar, now, { 500.0f, 25.0f }, now, 1, false);
    bar.mouseMove (move);
    EXPECT_EQ (bar.hitKind, TimeBar::noHit);
}

TEST_F (EditorViews, AnEditorWithoutStandaloneHostOrHostDocumentIsAPlugInsOwnTrack)
{
    // Its session serves a plug-in's own track, and the whole editor takes that form: the time
    // bar shows the time ranges, the control bar is the plug-in's, the host drives the transport.
    MainComponent editor (nullptr, nullptr, nullptr, nullptr, settings.get(), true);
    EXPECT_EQ (editor.getSession().getHosting(), SessionHosting::ownTrack);
    auto* ruler = dynamic_cast<TimeRulerView*> (&editor.getTimeRuler());
    ASSERT_NE (ruler, nullptr);
    // Time-range mode: no marker rule.
    ruler->setMarkerAt (3.0f, 4.0f);
    EXPECT_EQ (ruler->takeMarkerRequest(), -1.0f);

    auto* controlBar = dynamic_cast<EditorControlBar*> (&editor.getControlBar());
    ASSERT_NE (controlBar, nullptr);
    EXPECT_FALSE (controlBar->getBar().getPlayButton().getClickingTogglesState());   // a push button
    EXPECT_TRUE (editor.isPlugin());
    EXPECT_TRUE (editor.getSession().isHostDriven());
}


TEST_F (EditorViews, NoButtonOrBoxOfTheEditorTakesTheKeyboardFocusAwayFromItsKeys)
{
    // A focused button takes Return for itself (the framework clicks it): the editor's keys, the
    // confirmation of a pending edit first, must reach the editor whatever the user clicked last.
    MainComponent editor (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    editor.setSize (1200, 800);
    std::vector<juce::String> focusable;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        if ((dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
            && c.getWantsKeyboardFocus())
            focusable.push_back (juce::String (typeid (c).name()) + " \"" + c.getName() + "\"");
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (editor);
    EXPECT_TRUE (focusable.empty()) << juce::StringArray (focusable.data(), (int) focusable.size()).joinIntoString ("\n");
}

} // namespace
} // namespace harlune
