/*
 * Assembles the editor window and connects it to the services around it: commands, settings, the
 * processing thread pool, the host document and audio export. The constructor builds the panels,
 * nests them in viewports, and only then registers the editor with the shared services; the
 * destructor leaves those services before the tracks go. Layout follows a few visibility flags,
 * which the setters change before laying out again. Much of the rest answers questions from the
 * panels, the render step and the track intake, with separate locks guarding the cycle range, the
 * processing regions and the track players.
 */
#include "editor/MainComponent.h"

#include "analysis/AnalysisResultRegistry.h"
#include "analysis/PitchTrackTask.h"
#include "editor/PluginBase.h"
#include "foundation/GlobalThreadPool.h"
#include "foundation/ThreadRoles.h"
#include "model/TimeMapRegistry.h"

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
    // The panel's own order is (withPitch, time).
    void scrollToTimeAndMeanPitch (float timeSeconds, bool scrollToMeanPitch) override
    {
        panel.scrollToTimeAndMeanPitch (scrollToMeanPitch, timeSeconds);
    }
    void updateSize() override { panel.updateSize(); }

private:
    // Borrowed, not owned: buildChildren creates the track panel first and hands it over.
    TrackPanel& panel;
};

namespace
{
    /** The settings an editor reads when it is given none: an in-memory file that is never saved. */
    juce::PropertiesFile& fallbackSettings()
    {
        // One object serves the whole process, so editors without settings of their own share
        // whatever is written into it.
        static juce::PropertiesFile file { juce::File(), juce::PropertiesFile::Options() };
        return file;
    }

    const juce::Colour scrollThumb (0xE6AAAAAA);

    void styleScrollBars (juce::Viewport& viewport, bool vertical, bool horizontal)
    {
        viewport.setScrollBarThickness (10);
        viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumb);
        viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, scrollThumb);
        // The third argument lets the wheel scroll vertically even while no vertical bar is
        // visible; the fourth allows the same sideways only where a horizontal bar was asked for.
        viewport.setScrollBarsShown (vertical, horizontal, true, horizontal);
    }
}

// The numbered steps depend on each other. The panels must exist before they are nested, laid out
// or asked for their command target, and the editor joins the processing schedule only once the
// document, panels and buffers are in place, because a render step may then call back into it.
MainComponent::MainComponent (StandaloneProcessor* standalone, PluginBase* base, FileManagementPanel* panel,
                              juce::ApplicationCommandManager* commands, juce::PropertiesFile* settingsFile, bool host)
    // 1. The arguments.
    : standaloneProcessor (standalone),
      pluginBase (base),
      ownerPanel (panel),
      commandManager (commands),
      settings (settingsFile),
      hostFlag (host)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;

    // 2. The export task; 3. the document with one harmony-voice slot.
    exportTask = std::make_unique<ExportTask> (*this);
    openFileChooser = std::make_unique<ModalOpenFileChooser>();
    arrangement.initialise();
    // Slot 0 goes into both lists before voice 0 is cleared, so the finished and the working
    // ranges start out with the same number of voices.
    arrangement.harmonyRanges.emplace_back();
    arrangement.workingHarmonyRanges.emplace_back();
    arrangement.clearHarmonyVoiceTimeline (0, false);

    // 4 .. 16. The panels.
    buildChildren();

    // 17. Buffers (members), background transport, host kind and the preview machinery.
    fftWork.assign (6, std::vector<float> ((size_t) fftSize, 0.0f));
    playbackBlock.clear();
    previewBuffer.clear();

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
    // Setting the size calls resized at once, which uses the panels and viewports, so this cannot
    // come before buildChildren and nestChildren.
    setSize (1000, 600);
    timeRuler->getChangeBroadcaster().addChangeListener (this);

    // 23 .. 25. The pitch-track task, the editor registry (not built yet) and the processing schedule.
    registerWithServices();

    // 26. Plug-in: the host drives the transport; its buttons wait for a host document.
    if (pluginBase != nullptr)
    {
        transportIsHosts = true;
        transportState = 0;
        // hostBinding is normally set later through setHostDocumentBinding, which then enables the
        // buttons.
        controlBar->setTransportButtonsEnabled (hostBinding != nullptr);
        timeRuler->getComponent().repaint();
    }

    // 27. Transfer folder; 28. document id: a random version-4 id, 32 lower-case hex digits.
    transferFolder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName() + "/Harlune/Transfer/";
    documentId = juce::Uuid().toString().toLowerCase();

    // 29. The output rate to every player (none yet) and the background track.
    setSampleRate (outputSampleRate.load());

    // 30. The FFT; 31. the shortcut table.
    fft = std::make_unique<VdspFft> (VdspFft::forLength (fftSize));
    shortcutsPanel->buildShortcutEntries();

    // 32. Focus and mouse listening.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // The second argument asks for the mouse events of all nested children too, not just those on
    // the editor's bare surface.
    addMouseListener (this, true);

    // 33. Host kind and construction time.
    hostKind = detectHostKind();
    hostIsLogicOrGarageBand = isLogicOrGarageBand (hostKind);
    constructionTime = juce::Time::currentTimeMillis();

    // 34. Side bar and overview as last saved.
    readViewSettings();

    // 35.
    constructed = true;
}

MainComponent::~MainComponent()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    // A running export ends here (its file is left as it was) before the tracks it reads go.
    exportDialog.reset();
    exportTask.reset();
    // No render step may run on a half-destroyed editor: leave the schedule first.
    GlobalThreadPool::removeProcessingClient (this);
    GlobalThreadPool::setNumProcessingThreads();
    PitchTrackTask::unregisterEditor (this);
    // There may be no registry instance, in which case there is nothing to release.
    if (auto* registry = AnalysisResultRegistry::getInstance())
        registry->releaseEditor (this);

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
    timeRuler->getChangeBroadcaster().removeChangeListener (this);
    if (commandManager != nullptr)
    {
        // The command manager belongs to the caller and may have been given another first target
        // since; only this editor's own entry is cleared.
        if (commandManager->getFirstCommandTarget (0) == this)
            commandManager->setFirstCommandTarget (nullptr);
        removeKeyListener (commandManager->getKeyMappings());
    }
    // The divider points to resizerLookAndFeel, a member of the editor, so it is detached before
    // either of them is destroyed.
    paneDivider->setLookAndFeel (nullptr);
    // Takes the source away from the transport while everything it reads from still exists.
    backgroundTransport.setSource (nullptr);

    // The loop runs over a copy of the set, so a window that takes itself out of infoWindows while
    // being deleted cannot invalidate the iteration.
    for (auto* window : std::set<InfoWindow*> (infoWindows))
        delete window;
    infoWindows.clear();

    // Players are destroyed with both locks held, so neither playback nor a document user can be
    // in the middle of reading one. The locks are released at the end of this body, before the
    // lock members themselves are destroyed.
    const PlaybackAndDocumentLock locks (*this);
    tracks.clear();
    parkedTracks.clear();
}

// Creation order matters, because later panels receive references to earlier ones: nearly all take
// the track panel, and the frequency ruler takes the overtone pane. A panel's constructor may also
// call back into the editor while later members are still null, as getScale allows for.
void MainComponent::buildChildren()
{
    auto& factory = EditorPanelFactory::current();
    panelFactory = &factory;
    auto& settingsFile = settings != nullptr ? *settings : fallbackSettings();

    trackPanel = std::make_unique<TrackPanel> (*this, arrangement, trackViewport, settingsFile);
    intakePanel = std::make_unique<IntakePanel> (*trackPanel);
    controlBar = factory.createControlBar (*this, *trackPanel, pluginBase != nullptr, hostFlag);
    sideBar = factory.createSideBar (*this, *trackPanel, settingsFile);
    // The bar moves item 1 of paneLayout, the entry between the two areas in layOutPanes. False
    // makes it a horizontal bar that is dragged up and down.
    paneDivider = std::make_unique<juce::StretchableLayoutResizerBar> (&paneLayout, 1, false);
    noteRuler = factory.createNoteRuler (*trackPanel, trackViewport);
    timeRuler = factory.createTimeRuler (*this, *trackPanel, trackViewport);
    overtonePane = factory.createOvertonePane (*trackPanel);
    frequencyRuler = factory.createFrequencyRuler (*overtonePane);
    harmonyPane = factory.createHarmonyPane (*trackPanel, *this, harmonyViewport, documentLock);
    overview = factory.createOverview (*this, *trackPanel, trackViewport);
    aboutPanel = factory.createAboutPanel (*this);
    shortcutsPanel = factory.createShortcutsPanel (*this);
    settingsPanel = factory.createSettingsPanel (*this);
    exportDialog = std::make_unique<ExportDialog> (*this, settingsFile);
}

void MainComponent::nestChildren()
{
    // An opaque component promises to cover its whole area, which paint does by filling it with a
    // colour of full alpha.
    setOpaque (true);
    addAndMakeVisible (controlBar->getComponent());
    addAndMakeVisible (upperArea);
    addAndMakeVisible (*paneDivider);
    addAndMakeVisible (lowerArea);

    paneDivider->setLookAndFeel (&resizerLookAndFeel);
    // The arguments are item, minimum, maximum and preferred height. The upper area keeps at least
    // 200 pixels, the divider is fixed at 4 and the lower area keeps at least 56. At a total of
    // 704 pixels all three get their preferred size: 400 + 4 + 300.
    paneLayout.setItemLayout (0, 200, 8000, 400);
    paneLayout.setItemLayout (1, 4, 4, 4);
    paneLayout.setItemLayout (2, 56, 8000, 300);

    // False here, and for the other viewports below, means that the viewport does not delete its
    // content; the panels stay owned by the editor's own pointers.
    noteRulerViewport.setViewedComponent (&noteRuler->getComponent(), false);
    upperArea.addAndMakeVisible (noteRulerViewport);
    // With no bars and no permission to scroll without them, the user cannot scroll this viewport
    // directly; its position changes only from code.
    noteRulerViewport.setScrollBarsShown (false, false);

    timeRulerViewport.setViewedComponent (&timeRuler->getComponent(), false);
    // Child of the editor rather than of upperArea, because resized places it over the lower part
    // of the control bar. It is added after the control bar and therefore lies in front of it.
    addAndMakeVisible (timeRulerViewport);
    timeRulerViewport.setScrollBarsShown (false, false);
    timeRulerViewport.setWantsKeyboardFocus (false);

    trackViewport.setViewedComponent (trackPanel.get(), false);
    upperArea.addAndMakeVisible (trackViewport);
    styleScrollBars (trackViewport, true, true);
    trackViewport.setScrollBarsShown (true, true, true, true);
    // A viewport with keyboard focus uses the cursor and page keys for scrolling. Refusing the
    // focus leaves those keys to the editor's key mappings.
    trackViewport.setWantsKeyboardFocus (false);

    sideBarViewport.setViewedComponent (&sideBar->getComponent(), false);
    addAndMakeVisible (sideBarViewport);
    styleScrollBars (sideBarViewport, true, false);
    sideBarViewport.setWantsKeyboardFocus (false);

    harmonyViewport.setViewedComponent (&harmonyPane->getComponent(), false);
    styleScrollBars (harmonyViewport, true, false);
    harmonyViewport.setWantsKeyboardFocus (false);
    // The harmony and overtone viewports share lowerArea; layOutPanes decides which of them is
    // visible.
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
    // The side bar may bring a command target of its own. getNextCommandTarget returns the same
    // target, so a command that the editor does not handle is passed on to it.
    if (auto* target = sideBar->getCommandTarget())
        commandManager->registerAllCommandsForTarget (target);
    commandManager->setFirstCommandTarget (this);
    addKeyListener (commandManager->getKeyMappings());
}

// From here on other threads may call into the editor. The destructor undoes these registrations,
// the processing client first.
void MainComponent::registerWithServices()
{
    PitchTrackTask::registerEditor (this);
    GlobalThreadPool::addProcessingClient (this);
    GlobalThreadPool::setNumProcessingThreads();
}

void MainComponent::readViewSettings()
{
    auto& file = settings != nullptr ? *settings : fallbackSettings();
    // A missing key leaves the built-in default, and a saved value equal to the current one causes
    // no work. The side bar is switched through its button with a notification, while the overview
    // is switched directly.
    if (file.containsKey ("ShowSidebar") && file.getBoolValue ("ShowSidebar") != sideBarShown)
        controlBar->setSideBarButton (file.getBoolValue ("ShowSidebar"), juce::sendNotification);
    if (file.containsKey ("ShowOverview") && file.getBoolValue ("ShowOverview") != overviewShown)
        setShowOverview (file.getBoolValue ("ShowOverview"));
}

//==================================================================================================

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E1E));
}

// Places the top strip and the side bar, then leaves the rest to layOutPanes. At 1000 x 600 with
// the side bar shown, the side bar takes x 760 to 1000 from y 50 down, and the time ruler starts
// at x 40 with a width of 720.
void MainComponent::resized()
{
    auto area = getLocalBounds();
    // removeFromTop yields less than 90 pixels in a very low window; withHeight keeps the control
    // bar at full height even then.
    controlBar->getComponent().setBounds (area.removeFromTop (90).withHeight (90));
    if (sideBarShown)
        sideBarViewport.setBounds (getWidth() - 240, 50, 240, std::max (0, getHeight() - 50));
    sideBarViewport.setVisible (sideBarShown);
    if (sideBarShown)
        area.removeFromRight (240);
    // The ruler spans y 50 to 84, inside the 90 pixels of the top strip. The 40 pixels on the left
    // match the width of the note ruler, so time positions line up with the track viewport below.
    timeRulerViewport.setBounds (area.getX() + 40, 50, std::max (0, area.getWidth() - 40), 34);
    layOutPanes();
    recentreInformationWindows();
}

// Works out its area afresh from the editor's bounds instead of taking it from resized, so it can
// also run alone when only a pane inside that area changes.
void MainComponent::layOutPanes()
{
    auto area = getLocalBounds().withTrimmedTop (90);
    if (sideBarShown)
        area.removeFromRight (240);
    const bool lowerShown = overtoneShown || harmonyShown;
    lowerArea.setVisible (lowerShown);
    paneDivider->setVisible (lowerShown);
    if (lowerShown)
    {
        // The order must match the item numbers in nestChildren: upper area 0, divider 1, lower
        // area 2. The two closing flags stack the items vertically and stretch each one to the
        // full width.
        juce::Component* items[] = { &upperArea, paneDivider.get(), &lowerArea };
        paneLayout.layOutComponents (items, 3, area.getX(), area.getY(), area.getWidth(), area.getHeight(), true, true);
    }
    else
    {
        upperArea.setBounds (area);
    }

    auto upper = upperArea.getLocalBounds();
    // The overview is cut off before the note ruler, so it runs under the ruler along the whole
    // width, and the ruler ends above it.
    if (overviewShown)
        overview->getComponent().setBounds (upper.removeFromBottom (60));
    overview->getComponent().setVisible (overviewShown);
    noteRulerViewport.setBounds (upper.removeFromLeft (40));
    trackViewport.setBounds (upper);

    auto lower = lowerArea.getLocalBounds();
    // The harmony pane wins when both flags are set: the overtone pane and its frequency ruler
    // then stay hidden.
    harmonyViewport.setVisible (harmonyShown);
    overtoneViewport.setVisible (overtoneShown && ! harmonyShown);
    frequencyRulerViewport.setVisible (overtoneShown && ! harmonyShown);
    // Gets the whole lower area, since the ruler's 40 pixels are cut off only afterwards.
    harmonyViewport.setBounds (lower);
    frequencyRulerViewport.setBounds (lower.removeFromLeft (40));
    overtoneViewport.setBounds (lower);
}

void MainComponent::setSideBarShown (bool shown)
{
    sideBarShown = shown;
    // The full layout is needed because the side bar also shortens the time ruler, which
    // layOutPanes does not place.
    resized();
}

void MainComponent::setShowOverview (bool show)
{
    overviewShown = show;
    layOutPanes();
}

//==================================================================================================

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*) {}

void MainComponent::globalFocusChanged (juce::Component*) {}

juce::StringArray MainComponent::getMenuBarNames()
{
    return { "File", "Edit", "Mode", "View", "Help" };
}

juce::PopupMenu MainComponent::getMenuForIndex (int, const juce::String&)
{
    return {};
}

juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return sideBar->getCommandTarget();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>&) {}

void MainComponent::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& result)
{
    // Commands are inactive as long as commandsDisabled is set; setCommandsDisabled triggers the
    // new query that makes a change visible.
    result.setActive (! commandsDisabled);
}

bool MainComponent::perform (const InvocationInfo&)
{
    return false;
}

//==================================================================================================

void MainComponent::markDocumentChanged (int32_t sourceId, bool notify)
{
    // The qualifier picks the free function; an unqualified name would find this member instead.
    harlune::markDocumentChanged (*this, sourceId, notify);
}

// A binding hands the transport to the host and enables the buttons that the constructor may have
// left disabled. Null only clears the pointer; the transport fields and buttons keep their state.
void MainComponent::setHostDocumentBinding (HostDocumentBinding* binding)
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    hostBinding = binding;
    if (binding != nullptr)
    {
        transportIsHosts = true;
        transportState = 0;
        controlBar->setTransportButtonsEnabled (true);
        controlBar->updateTransportControls (true);
        controlBar->setRecordButtonVisible (false);
    }
}

// Only stores the value in the field for its kind; an unknown kind changes nothing.
void MainComponent::setMainControlValue (int32_t editKind, float value)
{
    switch (editKind)
    {
        case editMainPitchShift:   mainPitch = value; break;
        case editMainFormantShift: formantShift = value; break;
        case editMainVolume:       volumePercent = value; break;
        case editMainPan:          mainPan = value; break;
        default: break;
    }
}

void MainComponent::getVoiceSettings (std::vector<VoiceSettings>& voices) const
{
    // The render step holds the document lock while it asks; the harmony pane changes its strip
    // list only under that lock, and each strip hands out a consistent copy of its own.
    const int n = harmonyPane->getNumVoices();
    // Resizing the caller's vector reuses its storage, so repeated calls with an unchanged number
    // of voices need no new array.
    voices.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        voices[(size_t) i] = harmonyPane->getVoiceSettings (i);
}

// Copies the whole range under the lock, so a reader on another thread never gets one half of an
// old range and one half of a new one.
CycleRange MainComponent::getCycleRange() const
{
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    return cycle;
}

void MainComponent::setCycleRange (CycleRange range)
{
    const juce::SpinLock::ScopedLockType sl (cycleLock);
    cycle = range;
}

BackgroundMix MainComponent::getBackgroundTrack()
{
    return {};
}

bool MainComponent::hasBackgroundTrack() const
{
    return backgroundTransport.getTotalLength() > 0;
}

std::vector<TrackPanelEditor*> MainComponent::getReferenceTracks (int& colourMode)
{
    colourMode = 1;
    return {};
}

bool MainComponent::isMouseButtonDownOnEditor() const
{
    // Both conditions are needed: a button held down over another window does not count, while a
    // press on a nested child does.
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && isMouseOverOrDragging (true);
}

uint64_t MainComponent::getTimeMapKey() const
{
    // 0 is the key of an editor without a plug-in base.
    return pluginBase != nullptr ? pluginBase->timeMapKey : 0;
}

bool MainComponent::showsPitchLines() const
{
    // Without a settings file the answer is false; the fallback file is not consulted. The next
    // two queries work alike.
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
    // Splits the packed value into its low and high 32 bits and packs them again. Going through
    // int32_t keeps the sign of each half: a low half of 0xffffffff becomes -1, not 4294967295.
    // With 5 in the low half and 2 in the high half the call is packScale (5, 2).
    return packScale ((int) (int32_t) (packed & 0xffffffff), (int) (int32_t) (packed >> 32));
}

//==================================================================================================
// The intake's seams

bool MainComponent::isWaitingForSource (const juce::String& sourceKey) const
{
    for (const auto& p : pendingSources)
        if (p.sourceKey == sourceKey)
            return true;
    return false;
}

void MainComponent::processTrackSource()
{
    // Set on each call, before the context is built, so that the clip state refers to this
    // editor's own map.
    clipState.sourceKeyMap = &sourceMaps.sourceKeyMap;
    SourceBuildingContext sources { arrangement, sourceMaps, detectedScales, *sideBar, *intakePanel, this };
    // Both contexts live on the stack and refer to the editor's members, so nothing may keep them
    // after the call. The editor is passed twice because it fills two separate roles in the
    // context.
    TrackSourceIntakeContext context { sources, clipState, *this, *this, pendingSources, 0 };
    harlune::processTrackSource (context);
}

HostTrackBinding* MainComponent::getHostTrackBinding()
{
    return hostBinding != nullptr ? &hostBinding->getTrackBinding() : nullptr;
}

void MainComponent::commandStatusChanged()
{
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
    // The menus are told as well, since the command manager may be absent.
    menuItemsChanged();
}

void MainComponent::keepReader (std::unique_ptr<juce::AudioFormatReader> reader)
{
    // The list owns the reader from now on. Raw pointers to it stay valid when the list grows,
    // because only the owning pointers move.
    readers.push_back (std::move (reader));
}

void MainComponent::grabFocusIfShowing()
{
    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
}

// Enters each player's lock in map order; unlockTrackPlayers leaves them in reverse. The set of
// tracks must not change between the two calls, or a lock would be left held or be released
// without having been entered.
void MainComponent::lockTrackPlayers()
{
    for (auto& [id, player] : tracks)
        player->lock.enter();
}

void MainComponent::unlockTrackPlayers()
{
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        it->second->lock.exit();
}

// Adds one range to the processing regions. The list is copied with the new range appended, merged
// in workingRegions and then published. Does nothing in the standalone program or with a host
// document bound.
void MainComponent::coverRange (float start, float end)
{
    if (standaloneProcessor != nullptr || hostBinding != nullptr)
        return;
    {
        const juce::ScopedLock tl (timingLock);
        workingRegions = processingRegions;
        workingRegions.emplace_back (start, end);
    }
    // Runs outside both lock scopes, so this method holds timingLock only while it copies lists.
    mergeProcessingRegions();
    {
        const juce::ScopedLock tl (timingLock);
        processingRegions = workingRegions;
        // Updated in the same lock scope, so the two lists agree for anyone who takes timingLock.
        regionsCopy = processingRegions;
    }
    trackPanel->repaint();
    timeRuler->getComponent().repaint();
}

void MainComponent::notifyOtherEditors()
{
    notifyLinkedEditors();
}

} // namespace harlune

namespace harlune
{

//==================================================================================================
// Audio export

void MainComponent::showExportDialog()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    exportDialog->show();
}

void MainComponent::setCommandsDisabled (bool disabled)
{
    commandsDisabled = disabled;
    // The flag is stored first, because the refresh makes getCommandInfo read it.
    commandStatusChanged();
}

// Export covers track 0 alone and needs both its player and its clip; otherwise the result is
// empty. The pointers are borrowed from the document and are valid only while the track and clip
// exist.
std::optional<ExportTrack> MainComponent::getExportTrack()
{
    auto it = tracks.find (0);
    const auto* clip = arrangement.getClip (0);
    if (it == tracks.end() || it->second == nullptr || clip == nullptr)
        return std::nullopt;
    auto& player = *it->second;
    const auto* reader = player.sourceReader.getSourceReader();
    // A channel count of 0 means that the player has no source reader.
    return ExportTrack { 0, clip, &player, arrangement.getSource (clip->sourceId),
                         reader != nullptr ? (int) reader->numChannels : 0 };
}

void MainComponent::stopPlaybackForExport()
{
    setTransportState (false);
    if (standaloneProcessor != nullptr)
        setRealtimeRendering (true);
}

juce::File MainComponent::getSourceAudioFile() const
{
    // A path that is not absolute gives an empty File instead of one resolved against the current
    // directory.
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
    // The same choice as in buildChildren, so callers here see the values that the panels read and
    // write.
    return settings != nullptr ? *settings : fallbackSettings();
}

} // namespace harlune
