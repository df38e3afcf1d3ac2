#include "ui/editor/MainComponent.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/ThreadRoles.h"
#include "model/TimeMapRegistry.h"
#include "ui/editor/MainComponentManager.h"
#include "ui/editor/PluginBase.h"

namespace harlune
{

/** The track panel as the intake sees it. */
class MainComponent::IntakePanel final : public IntakeTrackPanel
{
public:
    explicit IntakePanel (TrackPanel& p) : panel (p) {}

    void arrangementChanged (bool fitHorizontalZoom, bool fitAmplitude, bool keepSelection) override
    {
        panel.arrangementChanged (fitHorizontalZoom, fitAmplitude, keepSelection);
    }
    void showNewTake (float timeSeconds) override { panel.showNewTake (timeSeconds); }
    void updateSize() override { panel.updateSize(); }

private:
    TrackPanel& panel;
};

namespace
{
    /** The settings an editor reads when it is given none: an in-memory file that is never saved. */
    juce::PropertiesFile& fallbackSettings()
    {
        static juce::PropertiesFile file { juce::File(), juce::PropertiesFile::Options() };
        return file;
    }

    const juce::Colour scrollThumb (0xE6AAAAAA);

    void styleScrollBars (juce::Viewport& viewport, bool vertical, bool horizontal)
    {
        viewport.setScrollBarThickness (10);
        viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumb);
        viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumb);
        viewport.setScrollBarsShown (vertical, horizontal, true, horizontal);
    }
}

MainComponent::MainComponent (StandaloneProcessor* standalone, PluginBase* base, FileManagementPanel* panel,
                              juce::ApplicationCommandManager* commands, juce::PropertiesFile* settingsFile, bool host,
                              std::unique_ptr<Session> givenSession)
    // 1. The session (the document with one harmony-voice slot), then the arguments.
    : ownedSession (givenSession != nullptr ? std::move (givenSession) : std::make_unique<Session>()),
      session (*ownedSession),
      standaloneProcessor (standalone),
      pluginBase (base),
      ownerPanel (panel),
      commandManager (commands),
      settings (settingsFile),
      hostFlag (host)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The kind of hosting the session serves, and the editors' clock, before any part reads it:
    // the editor registry's when there is one.
    session.setHosting (standaloneProcessor != nullptr ? SessionHosting::standalone : SessionHosting::ownTrack);
    if (auto* manager = MainComponentManager::getInstance())
        session.setClock (manager->getClock());
    session.setEditor (this);
    session.addListener (this);

    // 2. The export task.
    exportTask = std::make_unique<ExportTask> (*this);
    openFileChooser = std::make_unique<ModalOpenFileChooser>();

    // 4 .. 16. The panels.
    buildChildren();

    // 18. Nesting and viewports.
    nestChildren();

    // 19. Commands; 20. audio formats.
    registerCommands();
    audioFormats.add (new juce::WavAudioFormat());
    audioFormats.add (new juce::AiffAudioFormat());
    audioFormats.add (new juce::FlacAudioFormat());
    audioFormats.add (new juce::OggVorbisAudioFormat());
    audioFormats.add (new juce::MP3AudioFormat());

    // 21. Focus and size; 22. the time ruler's messages.
    setWantsKeyboardFocus (true);
    setSize (1000, 600);
    timeRuler->getChangeBroadcaster().addChangeListener (this);

    // 23 .. 25. The pitch-track task and the processing schedule (the editor registry comes last).
    registerWithServices();

    // 26. Plug-in: the host drives the transport; its buttons wait for a host document.
    if (! session.isStandaloneSession())
    {
        session.setTransportHostDriven (true);
        session.setTransportStateValue (0);
        controlBar->setTransportButtonsEnabled (session.isHostBound());
        timeRuler->getComponent().repaint();
    }

    // 27. Transfer folder; 28. document id: a random version-4 id, 32 lower-case hex digits.
    transferFolder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName() + "/Harlune/Transfer/";
    documentId = juce::Uuid().toString().toLowerCase();

    // 29. The output rate to every player (none yet) and the background track.
    setSampleRate (session.getOutputSampleRate());

    // 31. The shortcut table.
    shortcutsPanel->buildShortcutEntries();

    // 32. Focus and mouse listening.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    addMouseListener (this, true);

    // 33. Host kind and construction time.
    hostKind = detectHostKind();
    hostIsLogicOrGarageBand = isLogicOrGarageBand (hostKind);
    constructionTime = getClock().nowMs();

    // 34. Side bar and overview as last saved.
    readViewSettings();

    // 35. The editor registry, last: from now on its timer may visit the editor.
    // The tooltip windows follow the side bar's toggle as it changes.
    if (auto* toggle = sideBar->getShowTooltipsValue())
        showTooltips.referTo (*toggle);
    else
        showTooltips = settings != nullptr && settings->getBoolValue ("ShowTooltips", true);
    if (auto* manager = MainComponentManager::getInstance())
        manager->registerEditor (this);
    constructed = true;
}

MainComponent::~MainComponent()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // The session outlives the panels: what it queued, and what the teardown queues, reaches no
    // one.
    session.removeListener (this);

    // A running export ends here (its file is left as it was) before the tracks it reads go.
    exportDialog.reset();
    exportTask.reset();

    // 1 .. 3. The analysis jobs and progress entry of this editor; no more render steps.
    PitchTrackTask::unregisterEditor (this);
    if (auto* registry = AnalysisResultRegistry::getInstance())
        registry->releaseEditor (this);
    setPlaying (false);

    // 4. The registries let go of the editor before any of its parts is destroyed.
    leaveEditorRegistry();

    // 5. Only the processing thread serving this editor, if any, is stopped and restarted.
    GlobalThreadPool::removeProcessingClient (&session);
    GlobalThreadPool::setNumProcessingThreads();

    // 6. A plug-in editor leaves the window that still holds it.
    if (! session.isStandaloneSession())
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
    timeRuler->getChangeBroadcaster().removeChangeListener (this);
    if (commandManager != nullptr)
    {
        if (commandManager->getFirstCommandTarget (0) == this)
            commandManager->setFirstCommandTarget (nullptr);
        removeKeyListener (commandManager->getKeyMappings());
    }
    paneDivider->setLookAndFeel (nullptr);

    // 15 first: the preview thread reads the players that step 9 deletes.
    delayedPreviewStart.stopTimer();
    session.releasePreview();

    // 8. The background track.
    setBackgroundReader (nullptr);
    session.getBackgroundTransport().setSource (nullptr);

    // 9, 10. Players, render state and readers (no thread reads them any more).
    {
        const PlaybackAndDocumentLock locks (*this);
        clearTrackData();
        session.clearReaders();
    }

    // 12. Open information windows: the editor owns those still shown.
    for (auto* window : std::set<InfoWindow*> (infoWindows))
    {
        closeChildWindow (window, 0);
        delete window;
    }

    // 14. The overlay panels stop listening to the editor.
    for (auto* panel : std::vector<juce::Component*> (listeningOverlays.begin(), listeningOverlays.end()))
        closeOverlayPanel (*panel);

    // A running take ends while the editor can still tell a problem with it; then the session,
    // destroyed after every panel, no longer asks this editor anything.
    session.getTransferRecorder().finish();
    session.setEditor (nullptr);
}

void MainComponent::leaveEditorRegistry()
{
    auto* manager = MainComponentManager::getInstance();
    if (manager == nullptr)
        return;
    const uint64_t key = session.isHostBound() ? hostBinding->getDocumentKey() : getTimeMapKey();
    manager->unregisterEditor (this);

    // A window that showed this editor gets the one it was opened with back, when that still
    // lives; else its host document's fallback track, if it has one; else it stays empty and
    // draws its message.
    for (auto* window : std::vector<PluginWindow*> (manager->getPluginWindows().begin(),
                                                    manager->getPluginWindows().end()))
    {
        if (window->getShownEditor() != this)
            continue;
        window->releaseShownEditor();
        if (auto* own = window->getOpenedWithEditor(); own != nullptr && own != this && manager->isRegistered (own))
            window->moveTrackToThisEditor (own, false);
        else if (auto* fallback = window->findHostDocumentFallback (*this))
            window->moveTrackToThisEditor (fallback, false);
    }

    // Time maps that no editor uses any more start empty again.
    auto& timeMaps = TimeMapRegistry::getInstance();
    const auto hasMap = [&timeMaps] (uint64_t k)
    {
        const juce::ScopedReadLock rl (timeMaps.getLock());
        return timeMaps.findTimeMap (k) != nullptr;
    };
    if (manager->getEditors().empty() && hasMap (0))
        timeMaps.resetTimeMap (0);
    bool shared = false;
    for (auto* other : manager->getEditors())
        shared = shared
                 || (other->session.isHostBound() ? other->hostBinding->getDocumentKey() : other->getTimeMapKey()) == key;
    if (! shared && hasMap (key))
        timeMaps.resetTimeMap (key);

    manager->updateTimer();
}

void MainComponent::buildChildren()
{
    auto& factory = EditorPanelFactory::current();
    panelFactory = &factory;
    auto& settingsFile = settings != nullptr ? *settings : fallbackSettings();

    trackPanel = std::make_unique<TrackPanel> (*this, session.getArrangement(), trackViewport, settingsFile);
    intakePanel = std::make_unique<IntakePanel> (*trackPanel);
    controlBar = factory.createControlBar (*this, *trackPanel, ! session.isStandaloneSession(), hostFlag);
    sideBar = factory.createSideBar (*this, *trackPanel, settingsFile);
    paneDivider = std::make_unique<juce::StretchableLayoutResizerBar> (&paneLayout, 1, false);
    noteRuler = factory.createNoteRuler (*trackPanel, trackViewport);
    timeRuler = factory.createTimeRuler (*this, *trackPanel, trackViewport);
    overtonePane = factory.createOvertonePane (*trackPanel);
    frequencyRuler = factory.createFrequencyRuler (*overtonePane);
    harmonyPane = factory.createHarmonyPane (*trackPanel, *this, harmonyViewport, session.getDocumentLock());
    overview = factory.createOverview (*this, *trackPanel, trackViewport);
    aboutPanel = factory.createAboutPanel (*this);
    shortcutsPanel = factory.createShortcutsPanel (*this);
    settingsPanel = factory.createSettingsPanel (*this);
    exportDialog = std::make_unique<ExportDialog> (*this, settingsFile);
}

void MainComponent::nestChildren()
{
    setOpaque (true);
    addAndMakeVisible (controlBar->getComponent());
    addAndMakeVisible (upperArea);
    addAndMakeVisible (*paneDivider);
    addAndMakeVisible (lowerArea);

    paneDivider->setLookAndFeel (&resizerLookAndFeel);
    paneLayout.setItemLayout (0, 200, 8000, 400);
    paneLayout.setItemLayout (1, 4, 4, 4);
    paneLayout.setItemLayout (2, 56, 8000, 300);

    noteRulerViewport.setViewedComponent (&noteRuler->getComponent(), false);
    upperArea.addAndMakeVisible (noteRulerViewport);
    noteRulerViewport.setScrollBarsShown (false, false);

    timeRulerViewport.setViewedComponent (&timeRuler->getComponent(), false);
    addAndMakeVisible (timeRulerViewport);
    timeRulerViewport.setScrollBarsShown (false, false);
    timeRulerViewport.setWantsKeyboardFocus (false);

    trackViewport.setViewedComponent (trackPanel.get(), false);
    upperArea.addAndMakeVisible (trackViewport);
    styleScrollBars (trackViewport, true, true);
    trackViewport.setScrollBarsShown (true, true, true, true);
    trackViewport.setWantsKeyboardFocus (false);

    sideBarViewport.setViewedComponent (&sideBar->getComponent(), false);
    addAndMakeVisible (sideBarViewport);
    styleScrollBars (sideBarViewport, true, false);
    sideBarViewport.setWantsKeyboardFocus (false);

    harmonyViewport.setViewedComponent (&harmonyPane->getComponent(), false);
    styleScrollBars (harmonyViewport, true, false);
    harmonyViewport.setWantsKeyboardFocus (false);
    lowerArea.addAndMakeVisible (harmonyViewport);

    overview->getComponent().repaint();
    upperArea.addAndMakeVisible (overview->getComponent());

    overtoneViewport.setViewedComponent (&overtonePane->getComponent(), false);
    lowerArea.addAndMakeVisible (overtoneViewport);
    styleScrollBars (overtoneViewport, true, true);

    frequencyRulerViewport.setViewedComponent (&frequencyRuler->getComponent(), false);
    lowerArea.addAndMakeVisible (frequencyRulerViewport);
    frequencyRulerViewport.setScrollBarsShown (false, false);
}

void MainComponent::registerCommands()
{
    if (commandManager == nullptr)
        return;
    commandManager->registerAllCommandsForTarget (this);
    if (auto* target = sideBar->getCommandTarget())
        commandManager->registerAllCommandsForTarget (target);
    commandManager->setFirstCommandTarget (this);
    addKeyListener (commandManager->getKeyMappings());
    // The menu bar follows the command states (undo names, ticks, the disabled flag).
    setApplicationCommandManagerToWatch (commandManager);
}

void MainComponent::registerWithServices()
{
    PitchTrackTask::registerEditor (this);
    GlobalThreadPool::addProcessingClient (&session);
    GlobalThreadPool::setNumProcessingThreads();
}

void MainComponent::readViewSettings()
{
    auto& file = settings != nullptr ? *settings : fallbackSettings();
    if (file.containsKey ("ShowSidebar") && file.getBoolValue ("ShowSidebar") != sideBarShown)
        controlBar->setSideBarButton (file.getBoolValue ("ShowSidebar"), juce::sendNotification);
    if (file.containsKey ("ShowOverview") && file.getBoolValue ("ShowOverview") != overviewShown)
        setShowOverview (file.getBoolValue ("ShowOverview"));
}

//==================================================================================================

void MainComponent::setSideBarShown (bool shown)
{
    sideBarShown = shown;
    resized();
}

void MainComponent::setShowOverview (bool show)
{
    overviewShown = show;
    resized();
}

//==================================================================================================

juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return sideBar->getCommandTarget();
}

//==================================================================================================

void MainComponent::markDocumentChanged (int32_t sourceId, bool notify)
{
    harlune::markDocumentChanged (*this, sourceId, notify);
}

void MainComponent::getVoiceSettings (std::vector<VoiceSettings>& voices) const
{
    const int n = harmonyPane->getNumVoices();
    voices.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        voices[(size_t) i] = harmonyPane->getVoiceSettings (i);
}

void MainComponent::showPlayPosition (float seconds)
{
    trackPanel->setPlayheadPosition (seconds);
    timeRuler->setPlayTime (seconds);
}

void MainComponent::setHostDocumentBinding (HostDocumentBinding* binding)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    hostBinding = binding;
    session.setHosting (binding != nullptr              ? SessionHosting::hostDocumentTrack
                        : standaloneProcessor != nullptr ? SessionHosting::standalone
                                                         : SessionHosting::ownTrack);
    if (binding != nullptr)
    {
        session.setTransportHostDriven (true);
        session.setTransportStateValue (0);
        controlBar->setTransportButtonsEnabled (true);
        controlBar->updateTransportControls (true);
        controlBar->setRecordButtonVisible (false);
        sideBar->hostDocumentBound();
        resized();
    }
}

void MainComponent::measureBackgroundLevels (std::unique_ptr<juce::AudioFormatReader> reader)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    clearBackgroundLevels();
    if (reader == nullptr)
        return;
    const int request = backgroundLevelsRequest;
    juce::Component::SafePointer<MainComponent> self (this);
    GlobalThreadPool::addJob (new BackgroundLevelJob (std::move (reader), [self, request] (BackgroundLevels levels)
    {
        auto* editor = self.getComponent();
        if (editor == nullptr || editor->backgroundLevelsRequest != request)
            return;
        editor->backgroundLevels = std::move (levels);
        editor->trackPanel->repaint();
    }), true, false);
}

void MainComponent::clearBackgroundLevels()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    ++backgroundLevelsRequest;
    backgroundLevels = {};
    trackPanel->repaint();
}

BackgroundLevelCurve MainComponent::getBackgroundLevelCurve() const
{
    if (const auto recording = getRecordingLevelCurve(); recording.values != nullptr)
        return recording;
    if (backgroundLevels.values.empty() || backgroundLevels.sampleRate <= 0.0)
        return {};
    return { &backgroundLevels.values, BackgroundLevels::hopSamples, backgroundLevels.sampleRate, 0.0 };
}

bool MainComponent::isMouseButtonDownOnEditor() const
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && isMouseOverOrDragging (true);
}

uint64_t MainComponent::getTimeMapKey() const
{
    return pluginBase != nullptr ? pluginBase->timeMapKey : 0;
}

bool MainComponent::showsPitchLines() const
{
    return settings != nullptr && settings->getBoolValue ("ShowPitchLines", false);
}

bool MainComponent::isPreviewEditingSoundOn() const
{
    return settings != nullptr && settings->getBoolValue ("PreviewEditingSound", false);
}

bool MainComponent::showsTrackName() const
{
    return settings != nullptr && settings->getBoolValue ("ShowTrackName", false);
}

juce::String MainComponent::getTrackName() const
{
    return pluginBase != nullptr ? pluginBase->hostTrackName : juce::String();
}

juce::Colour MainComponent::getTrackColour() const
{
    return pluginBase != nullptr ? juce::Colour ((juce::uint32) pluginBase->hostTrackColour) : juce::Colours::transparentBlack;
}

int64_t MainComponent::getScale() const
{
    // The side bar's own construction already shows its scale on the track panel, which asks here.
    if (sideBar == nullptr)
        return -1;
    const int64_t packed = sideBar->getScale();
    if (! isScaleSelected (packed))
        return -1;
    return packScale ((int) (int32_t) (packed & 0xffffffff), (int) (int32_t) (packed >> 32));
}

//==================================================================================================
// The intake's seams

bool MainComponent::isWaitingForSource (const juce::String& sourceKey) const
{
    for (const auto& p : session.getPendingSources())
        if (p.sourceKey == sourceKey)
            return true;
    return false;
}

void MainComponent::processTrackSource()
{
    runIntake ([] (TrackSourceIntakeContext& context) { harlune::processTrackSource (context); });
}

void MainComponent::runIntake (const std::function<void (TrackSourceIntakeContext&)>& step)
{
    session.runIntake ({ *sideBar, *intakePanel, this, *this, *this }, step);
}

HostTrackBinding* MainComponent::getHostTrackBinding()
{
    return session.isHostBound() ? &hostBinding->getTrackBinding() : nullptr;
}

void MainComponent::commandStatusChanged()
{
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
    menuItemsChanged();
}

void MainComponent::coverRange (float start, float end)
{
    if (! session.coverRange (start, end))
        return;
    trackPanel->repaint();
    timeRuler->getComponent().repaint();
}

void MainComponent::startPlaybackIfStopped()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    if (! session.isHostDriven() && session.getTransportState() == 0 && session.hasRenderEngines())
        setTransportState (true);
    else if (session.isHostBound() && session.getTransportState() == 0)
        if (auto* control = hostBinding->getPlaybackControl())
            control->requestStartPlayback();
}

void MainComponent::notifyOtherEditors()
{
    // After an edit in the track panel: the notes drawn elsewhere are drawn again, also when the
    // edit left their rectangles as they were.
    refreshReferenceTracks();
}

} // namespace harlune

namespace harlune
{

//==================================================================================================
// Audio export

void MainComponent::showExportDialog()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // No second export while one runs.
    if (exportTask->isExporting())
        return;
    exportDialog->show();
}

void MainComponent::setCommandsDisabled (bool disabled)
{
    commandsDisabled = disabled;
    commandStatusChanged();
}

std::optional<ExportTrack> MainComponent::getExportTrack()
{
    auto it = session.getTrackPlayers().find (0);
    const auto* clip = session.getArrangement().getClip (0);
    if (it == session.getTrackPlayers().end() || it->second == nullptr || clip == nullptr)
        return std::nullopt;
    auto& player = *it->second;
    const auto* reader = player.sourceReader.getSourceReader();
    return ExportTrack { 0, clip, &player, session.getArrangement().getSource (clip->sourceId),
                         reader != nullptr ? (int) reader->numChannels : 0 };
}

void MainComponent::stopPlaybackForExport()
{
    setTransportState (false);
    if (session.isStandaloneSession())
        setRealtimeRendering (true);
}

juce::File MainComponent::getSourceAudioFile() const
{
    return juce::File::isAbsolutePath (sourceAudioPath) ? juce::File (sourceAudioPath) : juce::File();
}

juce::File MainComponent::chooseExportFile (const juce::File& initialFile, const juce::String& filePattern)
{
    return showSaveChooser ("Export...", initialFile, filePattern);
}

void MainComponent::showInformation (const juce::String& title, const juce::String& reason)
{
    // Not modal: the export reports from its timer, which must not run a modal loop.
    lastInformation = { title, reason };
    juce::Logger::writeToLog (title + ": " + reason);
    showInfoWindow (*this, 0, title, reason, false, nullptr);
}

juce::PropertiesFile& MainComponent::getSettingsFile() noexcept
{
    return settings != nullptr ? *settings : fallbackSettings();
}

} // namespace harlune
