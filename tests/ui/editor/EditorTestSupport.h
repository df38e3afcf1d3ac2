/*
 * Lets editor tests run a real MainComponent without a device, a settings file or real panels. A
 * test fills or reads a PanelCalls, hands it to RecordingPanelFactory and puts that factory in
 * place with ScopedPanelFactory before the editor makes its panels; the recording panels then log
 * into that struct or answer from it. ProducerEditor replaces the render step, so samples reach a
 * player's FIFO through appendRamp or the test's own thread. PanelCalls, the settings and the
 * standalone object are passed by reference or pointer, so the test declares them ahead of the
 * editor that uses them.
 */
#pragma once

#include "analysis/MemoryAudioReader.h"
#include "dsp/FakeRenderEditor.h"
#include "ui/editor/EditorPanels.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginBase.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace harlune
{

/** The test's window into an editor's private state. */
struct MainComponentProbe
{
    static int clipUpdates (const MainComponent& e) { return e.clipUpdates; }
    /** The clock the editor's audio callback measures its budget on; set before it plays. */
    static void useClock (MainComponent& e, const Clock& clock) { e.clock = &clock; }
    /** The edit preview's delayed start: the test checks and fires it instead of waiting. */
    static juce::Timer& delayedPreviewStart (MainComponent& e) { return e.delayedPreviewStart; }
};

namespace test
{

/** The standalone program's device holder, without a device; its settings file is in memory
    and its timer does nothing but run. */
class FakeStandalone final : public StandaloneProcessor
{
public:
    juce::AudioDeviceManager& getDeviceManager() override { return devices; }
    juce::PropertiesFile& getSettingsFile() override { return settingsFile; }
    juce::Timer& getTimer() override { return timer; }

    // juce::Timer is abstract, so getTimer() needs a concrete subclass to return; the empty
    // callback makes a started timer harmless to the test.
    struct IdleTimer final : juce::Timer
    {
        void timerCallback() override {}
    };

    juce::AudioDeviceManager devices;
    // The empty juce::File gives the properties no path, so they start without any stored keys.
    juce::PropertiesFile settingsFile { juce::File(), juce::PropertiesFile::Options() };
    IdleTimer timer;
};

/** What the editor asked of its panels. */
struct PanelCalls
{
    // The vectors keep one entry for each call in call order, so a test can check repeats and
    // sequence as well as the last value.
    std::vector<bool> transportEnabled;
    std::vector<std::pair<bool, juce::NotificationType>> sideBarButton;
    std::vector<std::pair<int32_t, float>> mainControls;
    int shortcutBuilds = 0;
    int64_t sideBarScale = -1;   // what the side bar answers the intake (root high, scale low)

    // Commands, keys and the registry's timer
    std::vector<int> editModes;
    // The log of calls, while temporaryNotesMode below holds the latest value, which the bar
    // answers when the editor asks.
    std::vector<bool> temporaryNotes;
    bool temporaryNotesMode = false;
    int cycleToggles = 0, sideBarToggles = 0, historyToggles = 0, historyUpdates = 0, historyHides = 0;
    std::vector<bool> viewClicks;
    // Both an input and a result: a test can preset it, and clickViewButton overwrites it.
    bool noteViewOn = true;
    bool playButton = false, cycleButton = false;
    std::vector<float> levels;
    std::function<void()> onLevel;   // runs inside each level push (the registry's tick)
    int quickHelpToggles = 0, previewSoundToggles = 0, scrollCursorToggles = 0;
    bool mouseEnterFocus = false;
    // Negative means that nothing is requested; a test sets a position here to play the user's
    // click on the ruler.
    float requestedPlayPosition = -1.0f;   // what the ruler hands over once
    bool rulerCycle = false;
    // Kept here and not in the ruler, so a test can preset the range before the panel exists and
    // still read it after the editor is gone.
    std::pair<float, float> rulerCycleRange { -1000.0f, -1000.0f };
};

/** The placeholders, for a test factory to replace the panels it is about: every call goes to
    the placeholder factory unless a subclass overrides it. */
class ForwardingPanelFactory : public EditorPanelFactory
{
public:
    std::unique_ptr<ControlBarPanel> createControlBar (MainComponent& e, TrackPanel& p, bool a, bool b) override
    {
        return base().createControlBar (e, p, a, b);
    }
    std::unique_ptr<SideBarPanel> createSideBar (MainComponent& e, TrackPanel& p, juce::PropertiesFile& s) override
    {
        return base().createSideBar (e, p, s);
    }
    std::unique_ptr<EditorPanel> createNoteRuler (TrackPanel& p, juce::Viewport& v) override { return base().createNoteRuler (p, v); }
    std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent& e, TrackPanel& p, juce::Viewport& v) override
    {
        return base().createTimeRuler (e, p, v);
    }
    std::unique_ptr<EditorPanel> createOvertonePane (TrackPanel& p) override { return base().createOvertonePane (p); }
    std::unique_ptr<EditorPanel> createFrequencyRuler (EditorPanel& o) override { return base().createFrequencyRuler (o); }
    std::unique_ptr<HarmonyPanel> createHarmonyPane (TrackPanel& p, MainComponent& e, juce::Viewport& v,
                                                     juce::CriticalSection& l) override
    {
        return base().createHarmonyPane (p, e, v, l);
    }
    std::unique_ptr<OverviewPanelView> createOverview (MainComponent& e, TrackPanel& p, juce::Viewport& v) override
    {
        return base().createOverview (e, p, v);
    }
    std::unique_ptr<EditorPanel> createAboutPanel (MainComponent& e) override { return base().createAboutPanel (e); }
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent& e) override { return base().createShortcutsPanel (e); }
    std::unique_ptr<SettingsPanelView> createSettingsPanel (MainComponent& e) override { return base().createSettingsPanel (e); }
    std::unique_ptr<ExportProgressView> createExportProgressView (juce::Component& e, double& progress) override
    {
        return base().createExportProgressView (e, progress);
    }

private:
    // Fetched on each forwarded call, so the forwarding factory holds no state of its own.
    static EditorPanelFactory& base() { return EditorPanelFactory::placeholders(); }
};

/** Placeholders that note the calls the tests look at. */
class RecordingPanelFactory final : public ForwardingPanelFactory
{
public:
    // Stores a reference, so the PanelCalls must outlive this factory and the panels it makes.
    explicit RecordingPanelFactory (PanelCalls& c) : calls (c) {}

    std::unique_ptr<ControlBarPanel> createControlBar (MainComponent& e, TrackPanel& p, bool a, bool b) override
    {
        // The panel takes its own reference to the PanelCalls and none to the factory, so it stays
        // usable after the factory has gone.
        struct Bar final : ControlBarPanel
        {
            explicit Bar (PanelCalls& c) : calls (c) {}
            juce::Component& getComponent() override { return component; }
            void setTransportButtonsEnabled (bool on) override { calls.transportEnabled.push_back (on); }
            void updateTransportControls (bool) override {}
            void setSideBarButton (bool on, juce::NotificationType n) override { calls.sideBarButton.emplace_back (on, n); }
            void setRecordButtonVisible (bool) override {}
            // Project state makes a plain round trip: it returns what setProjectState last stored,
            // or a default-constructed state before that.
            ControlBarProjectState getProjectState() override { return state; }
            void setProjectState (const ControlBarProjectState& s) override { state = s; }
            void setEditMode (int mode) override { calls.editModes.push_back (mode); }
            void setTemporaryNoteSeparationMode (bool pressed) override
            {
                calls.temporaryNotes.push_back (pressed);
                calls.temporaryNotesMode = pressed;
            }
            bool isTemporaryNotesMode() const override { return calls.temporaryNotesMode; }
            // The toggles only count. They change no answer of the bar, so cycleButton, for
            // example, keeps its value until setCycleButton is called.
            void toggleCycle() override { ++calls.cycleToggles; }
            void toggleSideBar() override { ++calls.sideBarToggles; }
            void toggleUndoRedoHistory() override { ++calls.historyToggles; }
            void updateUndoRedoHistory() override { ++calls.historyUpdates; }
            void hideUndoRedoHistory() override { ++calls.historyHides; }
            bool isNoteViewOn() const override { return calls.noteViewOn; }
            void clickViewButton (bool noteView) override
            {
                // Logs the click and also switches the view, so that isNoteViewOn() agrees with
                // the last click, as it would with a real button.
                calls.viewClicks.push_back (noteView);
                calls.noteViewOn = noteView;
            }
            bool isPlayButtonOn() const override { return calls.playButton; }
            void setPlayButton (bool on) override { calls.playButton = on; }
            void setCycleButton (bool on) override { calls.cycleButton = on; }
            void pushOutputLevel (float level) override
            {
                // The level is stored before the hook runs, so onLevel finds the current one at
                // levels.back(). An unset hook is skipped, since calling an empty std::function
                // throws.
                calls.levels.push_back (level);
                if (calls.onLevel != nullptr)
                    calls.onLevel();
            }
            PanelCalls& calls;
            ControlBarProjectState state;
            juce::Component component;
        };
        // The placeholder bar needs none of the editor's arguments; this only silences the
        // unused-parameter warnings.
        juce::ignoreUnused (e, p, a, b);
        return std::make_unique<Bar> (calls);
    }
    std::unique_ptr<SideBarPanel> createSideBar (MainComponent& e, TrackPanel& p, juce::PropertiesFile& s) override
    {
        struct Side final : SideBarPanel
        {
            explicit Side (PanelCalls& c) : calls (c) {}
            juce::Component& getComponent() override { return component; }
            juce::ApplicationCommandTarget* getCommandTarget() override { return nullptr; }
            void setMainControl (int32_t kind, float value) override { calls.mainControls.emplace_back (kind, value); }
            void setBpmText (double) override {}
            int64_t getScale() const override { return calls.sideBarScale; }
            void selectScaleRoot (int) override {}
            void selectScaleIndex (int) override {}
            void enableDetectedScalesButton() override {}
            SideBarProjectState getProjectState() override { return state; }
            void setProjectState (const SideBarProjectState& s) override { state = s; }
            void togglePreviewEditingSound() override { ++calls.previewSoundToggles; }
            void toggleScrollCursor() override { ++calls.scrollCursorToggles; }
            bool isMouseEnterKeyboardFocusOn() const override { return calls.mouseEnterFocus; }
            PanelCalls& calls;
            SideBarProjectState state;
            juce::Component component;
        };
        juce::ignoreUnused (e, p, s);
        return std::make_unique<Side> (calls);
    }
    std::unique_ptr<TimeRulerPanel> createTimeRuler (MainComponent&, TrackPanel&, juce::Viewport&) override
    {
        struct Ruler final : TimeRulerPanel
        {
            explicit Ruler (PanelCalls& c) : calls (c) {}
            juce::Component& getComponent() override { return component; }
            juce::ChangeBroadcaster& getChangeBroadcaster() override { return broadcaster; }
            void setPlayTime (float) override {}
            // Taking a request also clears it: with 12.5 in requestedPlayPosition the first call
            // returns 12.5 and leaves -1, so a second call returns -1 and the marker is not moved
            // twice.
            float takeMarkerRequest() override { return std::exchange (calls.requestedPlayPosition, -1.0f); }
            std::pair<float, float> getCycleRange() const override { return calls.rulerCycleRange; }
            void setCycleRange (std::pair<float, float> range) override { calls.rulerCycleRange = range; }
            bool isCycleEnabled() const override { return calls.rulerCycle; }
            void setCycleEnabled (bool enabled) override { calls.rulerCycle = enabled; }
            void setMarkerAt (float, float) override {}
            PanelCalls& calls;
            juce::Component component;
            juce::ChangeBroadcaster broadcaster;
        };
        return std::make_unique<Ruler> (calls);
    }
    std::unique_ptr<ShortcutsPanelView> createShortcutsPanel (MainComponent&) override
    {
        struct Shortcuts final : ShortcutsPanelView
        {
            explicit Shortcuts (PanelCalls& c) : calls (c) {}
            juce::Component& getComponent() override { return component; }
            // Only counts; comparing the count before and after an action shows whether the editor
            // asked for the entries to be rebuilt.
            void buildShortcutEntries() override { ++calls.shortcutBuilds; }
            void toggleQuickHelp() override { ++calls.quickHelpToggles; }
            PanelCalls& calls;
            juce::Component component;
        };
        return std::make_unique<Shortcuts> (calls);
    }

private:
    PanelCalls& calls;
};

/** Installs a factory for the scope. */
struct ScopedPanelFactory
{
    // Only the address is installed, so the factory must outlive this scope. The destructor
    // installs null and not the factory that was there before, so an inner scope does not give the
    // place back to an outer one.
    explicit ScopedPanelFactory (EditorPanelFactory& f) { EditorPanelFactory::install (&f); }
    ~ScopedPanelFactory() { EditorPanelFactory::install (nullptr); }
};

/** Settings in memory, never saved. */
inline std::unique_ptr<juce::PropertiesFile> makeSettings()
{
    return std::make_unique<juce::PropertiesFile> (juce::File(), juce::PropertiesFile::Options());
}

/** A standalone editor whose render step is the test's: the tests fill the FIFOs themselves
    (or let a producer thread do it) and the real render step never runs. */
class ProducerEditor : public MainComponent
{
public:
    ProducerEditor (StandaloneProcessor* standalone, juce::PropertiesFile& settingsFile)
        : MainComponent (standalone, nullptr, nullptr, nullptr, &settingsFile, false)
    {
    }

    // Touches no player and returns a constant, so the FIFO content and positions that a test has
    // set up are not disturbed from here.
    int64_t scheduleRendering() override { return 1000; }

    /** A player over a silent source with a clip over [0, seconds) at the rate; its render
        position set inside the clip. The editor owns the reader. */
    TrackPlayer& addPlayer (int32_t id, double rate, double seconds = 60.0)
    {
        // The clip's end in source samples: 44100 Hz and the default 60 seconds give 2646000. The
        // reader below holds just 16 zero samples, so this length describes the clip and not the
        // audio behind it.
        const int length = (int) (rate * seconds);
        auto reader = std::make_unique<MemoryAudioReader> (std::vector<std::vector<float>> (1, std::vector<float> (16, 0.0f)),
                                                           rate);
        // The false says that the player does not own the reader. The raw pointer is taken here,
        // before the next line moves the reader to the editor; the object itself stays where it
        // is, so the pointer remains valid.
        auto player = std::make_unique<TrackPlayer> (4096, 256, reader.get(), false, rate);
        keepReader (std::move (reader));
        player->clipStart = 0;
        player->clipEnd = length;
        player->renderPosition = 0;
        player->setOutputRate (getOutputSampleRate());
        // Taken before the move below empties the local pointer. Moving a unique_ptr does not move
        // the player, so the reference holds for as long as the editor keeps this player under the
        // id.
        auto& result = *player;
        // The player is set up completely before the locks are taken, so a thread that walks the
        // track players under them sees either no new player or a finished one. Assigning to an id
        // already in use destroys its former player.
        const PlaybackAndDocumentLock locks (*this);
        getTrackPlayers()[id] = std::move (player);
        return result;
    }

    /** Adds a document source and a clip for an existing player, so that positioning finds it. */
    void addClipFor (int32_t id, double rate, double seconds)
    {
        // Source and clip go in under one hold of the document lock, so no other holder sees the
        // one without the other. The source goes first because the clip refers to it by id.
        const juce::ScopedLock sl (getDocumentLock());
        // One frame for each started hop of 256 samples, the hop that addPlayer uses: 1 second at
        // 44100 Hz is 172.27 hops, cut to 172, and the added frame covers the rest.
        getArrangement().insertSource (id, makeSteadyAnalysis (getArrangement(), id, (int) (rate * seconds / 256) + 1, rate));
        getArrangement().addClip (id, std::make_unique<Clip> (getArrangement(), id, 0.0, seconds, 0.0, 1.0, "clip"));
    }
};

/** Appends n samples of a ramp to the player's FIFO: the sample for tag t is rampValue (t) on
    both channels, tags consecutive from next. */
inline float rampValue (int tag) { return (float) ((tag % 100000) + 1) * 1.0e-5f; }

// Tag 0 gives 0.00001 and tag 99999 gives 1.0, then tag 100000 starts again at 0.00001. No tag
// from 0 upwards gives 0, so a ramp sample can't be mistaken for silence, and a gap or a repeat
// shows in the values.
inline void appendRamp (TrackPlayer& player, int& next, int n)
{
    // The block is filled before the lock is taken, which keeps the time short in which a reader
    // of the FIFO has to wait.
    juce::AudioBuffer<float> block (2, n);
    for (int i = 0; i < n; ++i)
        block.setSample (0, i, rampValue (next + i)), block.setSample (1, i, rampValue (next + i));
    // The FIFO and outputPosition change under one hold of the player's lock, so that a thread
    // holding it finds the two in step.
    const juce::ScopedLock sl (player.lock);
    player.fifo.write (block, 0, n, next);
    // One past the last sample written: from next = 1000, 512 samples use tags 1000 to 1511 and
    // leave 1512. The caller's next moves to the same value, so the following call continues
    // without a gap.
    player.outputPosition = next + n;
    next += n;
    // Wakes a thread that waits for samples; it comes after the write and the new position, so
    // that thread finds both.
    player.dataReady.signal();
}

} // namespace test
} // namespace harlune
