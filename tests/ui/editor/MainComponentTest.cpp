/*
 * Builds editors around a fake standalone host or a plug-in base and checks what they hold, how
 * they are laid out and what they tell their panels. Tests that watch the panels install a
 * recording factory first; what the editor tells its panels then lands in a PanelCalls record,
 * which also feeds back answers such as the side bar's scale. Record, factory and installation are
 * declared before the editor so that they outlive it. Notices put off to the message loop arrive
 * once the test dispatches pending messages.
 */
#include "EditorTestSupport.h"

#include "support/TestImages.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

namespace harlune::test
{

TEST (MainComponent, ANewEditorHoldsAnEmptyDocumentWithOneHarmonySlotAndAFreshId)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent a (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    // Both editors share one host and one settings object, so their differing ids cannot come from
    // either.
    MainComponent b (&standalone, nullptr, nullptr, nullptr, settings.get(), false);

    EXPECT_TRUE (a.isConstructed());
    EXPECT_EQ (a.getArrangement().harmonyRanges.size(), 1u);
    EXPECT_EQ (a.getArrangement().workingHarmonyRanges.size(), 1u);
    EXPECT_EQ (a.getArrangement().getNumUndoSteps(), 0);
    EXPECT_TRUE (a.getTrackPlayers().empty());
    EXPECT_EQ (a.getWidth(), 1000);
    EXPECT_EQ (a.getHeight(), 600);
    EXPECT_DOUBLE_EQ (a.getOutputSampleRate(), 44100.0);
    EXPECT_FALSE (a.isSideBarShown());
    EXPECT_FALSE (a.isOverviewShown());
    EXPECT_TRUE (a.getTransferFolder().endsWith ("/Harlune/Transfer/"));

    for (const auto* e : { &a, &b })
    {
        // The id is laid out like a random (version 4) UUID without dashes: the version digit 4 at
        // index 12 and a variant digit of 8, 9, a or b at index 16.
        const auto id = e->getDocumentId();
        ASSERT_EQ (id.length(), 32) << id;
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_EQ (id[12], '4') << id;
        EXPECT_TRUE (juce::String ("89ab").containsChar (id[16])) << id;
    }
    EXPECT_NE (a.getDocumentId(), b.getDocumentId());
}

TEST (MainComponent, ChildrenAreNestedInOrder)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);

    // JUCE paints children in index order, so a later child covers an earlier one where they
    // overlap; the side bar, last here, lies on top.
    ASSERT_EQ (e.getNumChildComponents(), 6);
    EXPECT_EQ (e.getChildComponent (0), &e.getControlBar().getComponent());
    EXPECT_EQ (e.getChildComponent (1), &e.upperArea);
    EXPECT_EQ (e.getChildComponent (3), &e.lowerArea);
    EXPECT_EQ (e.getChildComponent (4), &e.timeRulerViewport);
    EXPECT_EQ (e.getChildComponent (5), &e.sideBarViewport);

    ASSERT_EQ (e.upperArea.getNumChildComponents(), 3);
    EXPECT_EQ (e.upperArea.getChildComponent (0), &e.noteRulerViewport);
    EXPECT_EQ (e.upperArea.getChildComponent (1), &e.trackViewport);
    EXPECT_EQ (e.upperArea.getChildComponent (2), &e.getOverview().getComponent());
    ASSERT_EQ (e.lowerArea.getNumChildComponents(), 3);
    EXPECT_EQ (e.lowerArea.getChildComponent (0), &e.harmonyViewport);
    EXPECT_EQ (e.lowerArea.getChildComponent (1), &e.overtoneViewport);
    EXPECT_EQ (e.lowerArea.getChildComponent (2), &e.frequencyRulerViewport);
    EXPECT_EQ (e.trackViewport.getViewedComponent(), &e.getTrackPanel());
}

TEST (MainComponent, PanelsComeFromTheInstalledFactoryAndSettingsShowTheSideBar)
{
    PanelCalls calls;
    RecordingPanelFactory factory (calls);
    const ScopedPanelFactory installed (factory);
    FakeStandalone standalone;

    auto plain = makeSettings();
    {
        // One record serves both editors. This one leaves the side bar button alone, so the single
        // entry expected further down belongs to the second editor.
        MainComponent e (&standalone, nullptr, nullptr, nullptr, plain.get(), false);
        EXPECT_TRUE (calls.sideBarButton.empty());
        EXPECT_EQ (calls.shortcutBuilds, 1);
        EXPECT_TRUE (calls.transportEnabled.empty());
    }

    auto shown = makeSettings();
    shown->setValue ("ShowSidebar", true);
    shown->setValue ("ShowOverview", true);
    MainComponent e (&standalone, nullptr, nullptr, nullptr, shown.get(), false);
    ASSERT_EQ (calls.sideBarButton.size(), 1u);
    EXPECT_TRUE (calls.sideBarButton[0].first);
    EXPECT_EQ (calls.sideBarButton[0].second, juce::sendNotification);
    EXPECT_TRUE (e.isOverviewShown());
}

TEST (MainComponent, TheSideBarsScaleReachesTheTrackPanelInItsPacking)
{
    PanelCalls calls;
    RecordingPanelFactory factory (calls);
    const ScopedPanelFactory installed (factory);
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);

    EXPECT_EQ (e.getScale(), -1);
    // The scale changes after the editor was built, so getScale() has to ask for it anew instead
    // of keeping an earlier answer. Roots count semitones from C = 0, which makes A 9.
    calls.sideBarScale = packScaleSelection (9, 2);   // A, the third scale
    const auto choice = unpackScale (e.getScale());
    EXPECT_EQ (choice.root, 9);
    EXPECT_EQ (choice.scaleIndex, 2);
    // Without a root there is no scale: -1 comes back although a scale index is still given.
    calls.sideBarScale = packScaleSelection (-1, 2);
    EXPECT_EQ (e.getScale(), -1);
}

TEST (MainComponent, APlugInEditorStartsWithItsTransportButtonsDisabled)
{
    PanelCalls calls;
    RecordingPanelFactory factory (calls);
    const ScopedPanelFactory installed (factory);
    auto settings = makeSettings();

    PluginBase base (nullptr, settings.get());
    EXPECT_TRUE (base.editor.isPlugin());
    EXPECT_TRUE (base.editor.isTransportHostDriven());
    EXPECT_FALSE (base.editor.isTransportPlaying());
    // The host drives the transport, so construction itself switches the buttons off, with one
    // call. A standalone editor makes no such call.
    ASSERT_EQ (calls.transportEnabled.size(), 1u);
    EXPECT_FALSE (calls.transportEnabled[0]);
    EXPECT_TRUE (LiveEditors::contains (&base.editor));
    EXPECT_EQ (LiveEditors::getUseCount (&base.editor), 0);
}

TEST (MainComponent, IntakeRunsAreToldAfterTheyEndAndCloseTheUndoHistoryOnce)
{
    PanelCalls calls;
    RecordingPanelFactory factory (calls);
    const ScopedPanelFactory installed (factory);
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);

    // The intake runs inside the pitch-track task's job lock: the editor hears of it afterwards,
    // once for the runs that came before the message loop did.
    e.processTrackSource();
    e.processTrackSource();
    // Nothing may reach the panels before the message loop runs. Both runs then share one notice,
    // which hides the history once and leaves the queue empty.
    EXPECT_EQ (calls.historyHides, 0);
    ASSERT_TRUE (dispatchPendingMessages());
    EXPECT_EQ (calls.historyHides, 1);
    EXPECT_FALSE (e.getSession().hasQueuedNotices());
}

TEST (MainComponent, TheEditorWorksWithoutTheProcessWideServices)
{
    // No pitch-track task, pool or registry exists in this test: registration is skipped.
    FakeStandalone standalone;
    auto settings = makeSettings();
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e.processTrackSource();
    EXPECT_FALSE (e.isWaitingForSource ("x.wav"));
    EXPECT_EQ (e.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Mode", "View", "Help" }));
}

} // namespace harlune::test

namespace harlune::test
{

TEST (MainComponent, PaintsItsBackgroundWithTheTrackPanelInTheUpperArea)
{
    FakeStandalone standalone;
    auto settings = makeSettings();
    settings->setValue ("ShowOverview", true);
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e.setSideBarShown (true);
    e.resized();

    // In the 1000 by 600 editor the side bar takes the right 240 pixels (760 + 240 = 1000). The
    // upper area gets the other 760 and, with the lower area hidden, all the height from 84 down
    // (84 + 516 = 600). It begins 6 pixels above the control bar's lower edge, so the child order
    // decides what shows there.
    EXPECT_EQ (e.getControlBar().getComponent().getBounds(), juce::Rectangle<int> (0, 0, 1000, 90));
    EXPECT_EQ (e.sideBarViewport.getBounds(), juce::Rectangle<int> (760, 50, 240, 550));
    EXPECT_EQ (e.upperArea.getBounds(), juce::Rectangle<int> (0, 84, 760, 516));
    EXPECT_TRUE (e.getOverview().getComponent().isVisible());
    EXPECT_FALSE (e.lowerArea.isVisible());

    const auto image = paintToImage (e);
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("HARLUNE_TEST_IMAGES", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("main-component.png"));
        // A juce::FileOutputStream opens an existing file at its end. Going back to 0 and
        // truncating replaces an earlier picture instead of appending to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // 0xFF2E2E2E at brightness x 1.25 (no brightness manager here).
    EXPECT_GT (countPixelsNear (image, juce::Colour (0xFF2E2E2E).withMultipliedBrightness (1.25f)), 1000);
}

} // namespace harlune::test
