// The editor registry: its timer, the per-editor steps and what the registry keeps.

#include "EditorTestSupport.h"

#include "model/TimeMapRegistry.h"
#include "platform/HostKind.h"
#include "support/SteppedClock.h"
#include "support/TestFolders.h"
#include "ui/editor/MainComponentManager.h"

#include <gtest/gtest.h>

namespace harlune::test
{
namespace
{

/** A plug-in window that the registry walks. */
class FakeWindow final : public PluginWindow
{
public:
    MainComponent* getShownEditor() const override { return shown; }
    juce::Component& getWindowComponent() override { return component; }
    MainComponent* getOpenedWithEditor() const override { return openedWith; }
    // Forgets the editor as a real window would, so a pointer to a leaving editor does not stay
    // behind in shown.
    void releaseShownEditor() override
    {
        ++releases;
        shown = nullptr;
    }
    // Records the request with its force flag and then shows the editor, so tests can check both
    // the call and the state after it.
    void moveTrackToThisEditor (MainComponent* editor, bool force) override
    {
        moves.emplace_back (editor, force);
        shown = editor;
    }
    bool isStandaloneWrapper() const override { return true; }
    void setMouseAway (bool away) override { mouseAway = away; }
    void hideTooltip() override { ++tooltipHides; }

    juce::Component component;
    MainComponent* shown = nullptr;
    // The editor that the window falls back to when the one it shows goes away; tests set it
    // directly.
    MainComponent* openedWith = nullptr;
    int releases = 0, tooltipHides = 0;
    bool mouseAway = false;
    std::vector<std::pair<MainComponent*, bool>> moves;
};

// The registry runs on a stepped clock, so time passes when a test advances it, and tests call
// tick() themselves instead of waiting for the timer. Editors and plug-in windows are locals of
// the tests, so the manager outlives them and can take their departure.
class EditorRegistry : public ::testing::Test
{
protected:
    PanelCalls calls;
    RecordingPanelFactory factory { calls };
    ScopedPanelFactory installed { factory };
    SteppedClock clock;
    // Built after the clock it reads. Constructing it also makes it the instance that editors find
    // through getInstance().
    MainComponentManager manager { clock };
    FakeStandalone standalone;
    std::unique_ptr<juce::PropertiesFile> settings = makeSettings();
};

TEST_F (EditorRegistry, TheTimerRunsWhileAWindowOrAPlugInIsRegisteredOrAStandaloneEditorsDisplaysMove)
{
    EXPECT_EQ (MainComponentManager::getInstance(), &manager);
    EXPECT_EQ (TooltipEditorRegistry::getInstance(), &manager);
    EXPECT_FALSE (manager.isTimerRunning());
    {
        // An idle standalone editor has nothing to show: no timer, no wake-ups.
        MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
        // Editors enter the registry while they are built, so this is a second registration; the
        // list must still hold the editor once.
        manager.registerEditor (&e);
        EXPECT_EQ (manager.getEditors(), (std::vector<MainComponent*> { &e }));
        EXPECT_TRUE (manager.isRegisteredEditor (&e));
        EXPECT_FALSE (manager.isTimerRunning());

        // Playing starts it; after the stop, the tick that shows the stopped state ends it.
        e.startPlayback();
        EXPECT_TRUE (manager.isTimerRunning());
        manager.tick();
        EXPECT_TRUE (manager.isTimerRunning());
        // The call toggles: playback is running, so it stops. The timer must survive until the
        // next tick has shown that state.
        e.setTransportRunning();   // stop
        manager.tick();
        EXPECT_FALSE (manager.isTimerRunning());

        // A meter still falling keeps it until it shows 0.
        e.setOutputLevel (0.5f);
        // Lets the registry judge again whether a display still has to move, now that the level is
        // above 0.
        manager.updateTimer();
        EXPECT_TRUE (manager.isTimerRunning());
        manager.tick();
        EXPECT_FALSE (manager.isTimerRunning());
    }
    EXPECT_TRUE (manager.getEditors().empty());
    EXPECT_FALSE (manager.isTimerRunning());
    {
        PluginBase base (nullptr, settings.get());   // a plug-in follows its host all the time
        EXPECT_TRUE (manager.isTimerRunning());
        manager.tick();
        EXPECT_TRUE (manager.isTimerRunning());
    }
    EXPECT_FALSE (manager.isTimerRunning());

    // A window keeps the timer running by itself, with no editor registered.
    FakeWindow window;
    manager.addPluginWindow (&window);
    EXPECT_TRUE (manager.isTimerRunning());
    manager.removePluginWindow (&window);
    EXPECT_FALSE (manager.isTimerRunning());
}

TEST_F (EditorRegistry, StandalonePlaybackDrainsOnlyWithATrackZero)
{
    ProducerEditor e (&standalone, *settings);
    // A transport still marked as running while processing is off. The tick turns this into a full
    // stop, but needs a track 0 to do so.
    e.setTransportStateValue (1);
    e.setProcessingEnabled (false);
    e.setRealtimeRendering (false);
    manager.tick();
    EXPECT_EQ (e.getTransportState(), 1);   // no track 0: never reset
    EXPECT_TRUE (calls.playButton);

    e.addPlayer (0, 44100.0);
    manager.tick();
    EXPECT_EQ (e.getTransportState(), 0);
    // The reset also switches realtime rendering back on, which was turned off above.
    EXPECT_TRUE (e.isRealtimeRendering());
    EXPECT_FALSE (calls.playButton);
    // Stopped: the meter gets 0.
    e.setOutputLevel (0.7f);
    manager.tick();
    EXPECT_FLOAT_EQ (calls.levels.back(), 0.0f);
}

TEST_F (EditorRegistry, AHostPositionFrozenForMoreThanAThirdOfASecondStopsThePlayButtonInLogic)
{
    setHostKindOverride (HostKind::logicPro);
    PluginBase base (nullptr, settings.get());
    setHostKindOverride (std::nullopt);
    auto& e = base.editor;

    // The host time stays at 4.0 for the whole test, so each advance of the clock adds to the time
    // the position has been frozen.
    base.hostTime = 4.0f;
    e.setProcessingEnabled (true);
    e.setTransportStateValue (1);
    manager.tick();   // the position is seen
    EXPECT_TRUE (calls.playButton);
    clock.advance (299);
    manager.tick();
    EXPECT_TRUE (calls.playButton);   // not frozen long enough

    // While a take is being written the button stays on, frozen or not.
    const auto folder = uniqueTestFolder ("registry-take");
    auto& recorder = e.getTransferRecorder();
    ASSERT_TRUE (recorder.arm (folder, 1));
    juce::AudioBuffer<float> block (1, 256);
    block.clear();
    TransferRecorder::HostBlock host;
    host.numSamples = 256;
    // Arming is not enough: the recorder counts as recording once a block has arrived, and the
    // button depends on that.
    recorder.recordBlock (block, host);
    ASSERT_TRUE (recorder.isRecording());
    // Makes 299 + 11 = 310 ms without movement, enough to clear the button if no take were being
    // written.
    clock.advance (11);
    manager.tick();
    EXPECT_TRUE (calls.playButton);
    // The clock stands still from here to the next tick, so the end of the take is what clears the
    // button.
    recorder.finish();

    manager.tick();
    EXPECT_FALSE (calls.playButton);
    folder.deleteRecursively();

    // The host's tempo reaches the side bar only when it changes.
    EXPECT_DOUBLE_EQ (e.appliedHostTempo, 120.0);
    base.hostTempo = 98.0;
    manager.tick();
    EXPECT_DOUBLE_EQ (e.appliedHostTempo, 98.0);
}

TEST_F (EditorRegistry, TheHostLoopReachesTheRulerUnlessItsStartIsNegative)
{
    PluginBase base (nullptr, settings.get());
    auto& e = base.editor;
    e.applyHostLoop (true, 1.0f, 3.0f);
    EXPECT_TRUE (calls.cycleButton);   // the ruler's change message reached the editor

    // Cleared by hand, so that a second message from the ruler would show up as true again.
    calls.cycleButton = false;
    calls.rulerCycle = false;
    // A start of -1 is refused as a whole: the cycle is not switched on, although the end of 3
    // would be valid.
    e.applyHostLoop (true, -1.0f, 3.0f);
    EXPECT_FALSE (calls.cycleButton);
}

TEST_F (EditorRegistry, TheWatchdogOfTheTickUsesTheRegistrysClockAndKeyState)
{
    setHostKindOverride (HostKind::garageBand);
    MainComponent e (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    setHostKindOverride (std::nullopt);
    e.keyPressed (juce::KeyPress ('N'));
    // Stamps the time from the registry's clock. No key is really down, so it also ends the mode,
    // and N has to be pressed again.
    e.handleKeyState();
    e.keyPressed (juce::KeyPress ('N'));
    ASSERT_TRUE (calls.temporaryNotesMode);

    const auto stamp = e.getLastKeyStateTime();
    // Replaced after that call, so the tick finds N still held and the release can come from the
    // elapsed time alone.
    manager.isKeyDown = [] (int code) { return code == 'N'; };
    ASSERT_EQ (stamp, clock.nowMs());
    clock.advance (2000);
    manager.tick();
    EXPECT_TRUE (calls.temporaryNotesMode);   // not yet
    clock.advance (100);
    manager.tick();
    EXPECT_FALSE (calls.temporaryNotesMode);
}

// The tick pushes a level to each editor it visits, and the hook on that push does the harm from
// inside. A nested tick that did any work would push again and call the hook again, without end.
TEST_F (EditorRegistry, ATickNeitherReentersNorVisitsAnEditorThatLeftDuringIt)
{
    auto first = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    auto second = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    int pushes = 0;
    calls.onLevel = [&]
    {
        ++pushes;
        manager.tick();     // as a modal loop inside a step would
        second.reset();     // the other editor goes meanwhile
    };
    manager.tick();
    // One push shows both rules: the inner tick did nothing, and the outer one skipped the second
    // editor, destroyed before its turn.
    EXPECT_EQ (pushes, 1);
    EXPECT_EQ (manager.getEditors(), (std::vector<MainComponent*> { first.get() }));
    // The hook captures locals by reference, and these go before the first editor does, so it is
    // removed first.
    calls.onLevel = nullptr;
}

TEST_F (EditorRegistry, AWindowShowingALeavingEditorGetsItsOwnEditorBack)
{
    PluginBase own (nullptr, settings.get());
    auto other = std::make_unique<PluginBase> (nullptr, settings.get());
    FakeWindow window;
    window.openedWith = &own.editor;
    window.shown = &other->editor;
    manager.addPluginWindow (&window);

    // The leaving editor is the one on show, so the window must first release it and then get its
    // own editor, without force.
    other.reset();
    EXPECT_EQ (window.releases, 1);
    ASSERT_EQ (window.moves.size(), 1u);
    EXPECT_EQ (window.moves[0], std::make_pair (&own.editor, false));
    // The window is destroyed before own, so the registry must drop its pointer before own's
    // editor leaves.
    manager.removePluginWindow (&window);
}

TEST_F (EditorRegistry, ClosingTheLastEditorResetsTimeMapZeroAndStopsTheTimer)
{
    auto& maps = TimeMapRegistry::getInstance();
    {
        // The lock is confined to this block, because closing the editor below changes the same
        // map.
        const juce::ScopedWriteLock wl (maps.getLock());
        auto& map = maps.getOrCreateTimeMap (0);
        map.records.push_back ({});
    }
    auto e = std::make_unique<MainComponent> (&standalone, nullptr, nullptr, nullptr, settings.get(), false);
    e->startPlayback();
    EXPECT_TRUE (manager.isTimerRunning());
    e.reset();
    EXPECT_TRUE (manager.getEditors().empty());
    EXPECT_FALSE (manager.isTimerRunning());
    const juce::ScopedReadLock rl (maps.getLock());
    // The map itself stays registered; what the last editor clears is its records.
    ASSERT_NE (maps.findTimeMap (0), nullptr);
    EXPECT_TRUE (maps.findTimeMap (0)->records.empty());
}

} // namespace
} // namespace harlune::test
