#pragma once

#include "analysis/AnalysisEditor.h"
#include "analysis/AudioFileOpener.h"
#include "dsp/ExportTask.h"
#include "ui/editor/EditorHosts.h"
#include "ui/editor/EditorPanels.h"
#include "ui/editor/ExportDialog.h"
#include "ui/editor/InfoWindow.h"
#include "ui/editor/project/MissingFiles.h"
#include "ui/editor/project/ProjectCommands.h"
#include "platform/Clock.h"
#include "platform/HostKind.h"
#include "session/BackgroundLevels.h"
#include "session/DocumentChanges.h"
#include "session/PlaybackAndDocumentLock.h"
#include "session/Session.h"
#include "session/SessionEditor.h"
#include "session/SessionListener.h"
#include "session/intake/ClipBuilding.h"
#include "session/intake/TrackSourceIntake.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/trackpanel/TrackPanelEditor.h"
#include "ui/widgets/SmallLookAndFeels.h"
#include "ui/widgets/ToolTip.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace harlune
{

class PluginBase;
class ProjectEditor;
class SaveFileChooser;

/** The editor and controller of one document: the top-level component of the document's window
    area with every panel of it, the menu-bar model and first command target. The document
    itself, its three locks, the track players and the audio callback are its session's
    (session/Session.h), which the editor owns and shows; the editor's functions of the same
    names forward to it.

    Split by concern: MainComponent.cpp (construction, teardown, background track, the small
    interfaces), MainComponentUndo.cpp (undo, redo, clip refresh), MainComponentRegions.cpp (the covered-range
    edits), MainComponentCommands.cpp and MainComponentMenus.cpp (the command table, its actions
    and the menu bar), MainComponentLayout.cpp (layout, painting, the focus notice),
    MainComponentKeys.cpp (keys, hold keys, transport), MainComponentOverlays.cpp (the modal
    overlay panels), MainComponentNotifications.cpp (notifications from any thread, the other
    editors' reference tracks, the edit preview's start and stop), MainComponentProject.cpp
    (opening, the load problems, MIDI export, document changes) and
    MainComponentProjectRecord.cpp (a project record gathered from the editor and applied to
    it).

    Threads (docs/threads.md):
    - message thread: construction, components, commands, keys, undo and redo, clip refresh,
      track building, sample-rate changes, setPlayPosition from keys and loading, the registry's
      timer. timingInformationChanged, trackNameOrColorChanged and updateRefTracks may be called
      on any thread: off the message thread they post their work, which finds the editor through
      a SafePointer and does nothing once it is gone. It holds the session's playback lock only
      to insert, move or remove players (take it with PlaybackAndDocumentLock).
    - audio thread: none; the device and the plug-in's processor play the session.
    - processing threads: getVoiceSettings (the session's render step asks it, holding the
      document lock).
    Lock order: playback, document, track, timing. */
class MainComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::FocusChangeListener,
                      public SessionEditor,
                      public SessionListener,
                      public TrackPanelEditor,
                      public AnalysisEditor,
                      public TrackSourceIntakeEditor,
                      public ClipBuildingEditor,
                      public ExportDialogEditor,
                      public ExportEditor,
                      public ProjectEditor,
                      public TransferFilesEditor,
                      public SourceFileEditor,
                      public DocumentChangeEditor,
                      public TooltipEditor
{
    // The session, made first and destroyed last: every panel may read its document until it
    // is gone.
    std::unique_ptr<Session> ownedSession;
    Session& session;

public:
    /** A session of the caller's (a test's) may be handed over; else the editor makes its own.
        The session serves the standalone program with a standalone processor and a plug-in's
        own track without one (a host document binds it later); the editor asks the session's
        hosting value which form it takes, and the pointers only where it uses them. */
    MainComponent (StandaloneProcessor* standaloneProcessor, PluginBase* pluginBase, FileManagementPanel* ownerPanel,
                   juce::ApplicationCommandManager* commandManager, juce::PropertiesFile* settings, bool hostFlag,
                   std::unique_ptr<Session> session = {});
    ~MainComponent() override;

    /** The open document without its window. */
    Session& getSession() noexcept { return session; }
    const Session& getSession() const noexcept { return session; }

    //==============================================================================================
    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::ChangeListener, juce::FocusChangeListener
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================================
    // Playback: the session plays the document (the device and the plug-in's processor call its
    // audio callback); what it counts, for the level display and diagnostics

    const PlaybackCounters& getPlaybackCounters() const noexcept { return session.getPlaybackCounters(); }

    //==============================================================================================
    // Transport and positions (message thread unless stated)

    void setOutputVolume (float gain) noexcept { session.setOutputVolume (gain); }
    float getOutputVolume() const noexcept { return session.getOutputVolume(); }
    float getOutputLevel() const noexcept { return session.getOutputLevel(); }
    float getPlayTime() const noexcept { return session.getPlayTime(); }
    float getPreviewTime() const noexcept { return session.getPreviewTime(); }
    bool isPreviewActive() const noexcept { return session.isPreviewActive(); }
    /** The edit-preview thread's ready flag. */
    void setPreviewActive (bool active) noexcept { session.setPreviewActive (active); }
    /** Starts or stops the editor's own transport (standalone): state, rendering flag. */
    void setTransportState (bool playing) { session.setTransportState (playing); }
    void setRealtimeRendering (bool realtime) noexcept { session.setRealtimeRendering (realtime); }
    void setCycleRange (CycleRange range) { session.setCycleRange (range); }
    /** Plug-in builds: the host's block length and output width, then as setSampleRate. */
    void preparePlayback (int hostBlockSize, bool stereo, double sampleRate)
    {
        session.preparePlayback (hostBlockSize, stereo, sampleRate);
    }

    void setSampleRate (double rate) { session.setSampleRate (rate); }
    void copyTrackPlayer (int32_t fromId, int32_t toId) override { session.copyTrackPlayer (fromId, toId); }
    float getMainTrackTime() const { return session.getMainTrackTime(); }
    void startPlaybackIfStopped();
    void syncBackgroundTrack() { session.syncBackgroundTrack(); }
    /** The background track's transport; its source is set by the side bar's file loader. */
    juce::AudioTransportSource& getBackgroundTransport() noexcept { return session.getBackgroundTransport(); }
    /** The side bar's file loader tells what it put in the transport: the reader (null once
        removed), which the export reads again, and its channel count for the render step. */
    void setBackgroundReader (juce::AudioFormatReader* reader) { session.setBackgroundReader (reader); }
    /** The side bar's background pan, -100 to 100, for the render step. */
    void setBackgroundPan (float pan) { session.setBackgroundPan (pan); }
    /** The background file's level curve is measured from this reader of it on the global pool
        (null, or no pool: none); a later call or clearBackgroundLevels drops what an earlier one
        would still bring. */
    void measureBackgroundLevels (std::unique_ptr<juce::AudioFormatReader> reader);
    void clearBackgroundLevels();

    //==============================================================================================
    // Undo, redo and model refresh (message thread)

    void undoSteps (int n);
    void redoSteps (int n);
    /** The session parks and restores the players with their clips (Session::updateAllClips);
        the panel follows on its clips-changed notice. Building clips calls it under the locks. */
    void updateAllClips() override;
    /** The session brings the clip's player and the engines in line, and its notice is told at
        once (the callers hold no lock and go on with the panel fitted). */
    void updateClip (int32_t trackId);
    void syncTrackPlayer (int32_t trackId) override { session.syncTrackPlayer (trackId); }
    void prepareTrackRendering() override { session.prepareTrackRendering(); }
    /** Deletes every track player (live and parked) and the render engines (the session's). */
    void clearTrackData() { session.clearTrackData(); }
    void moveProcessingRegionBound (int regionIndex, bool moveStart, bool commit, float seconds);
    void cutProcessingRegion (bool commit, float start, float end);
    void mergeProcessingRegions() { session.mergeProcessingRegions(); }
    void closeChildWindow (juce::Component* child, int result);
    void setRangeList (const std::vector<std::pair<float, float>>& ranges) { session.setRangeList (ranges); }
    /** Copies of the region lists, taken under the timing lock. */
    std::vector<std::pair<float, float>> getProcessingRegions() const { return session.getProcessingRegions(); }
    std::vector<std::pair<float, float>> getWorkingRegions() const { return session.getWorkingRegions(); }

    //==============================================================================================
    // Audio export (message thread)

    /** Shows the export dialog over the editor. */
    void showExportDialog();
    ExportDialog& getExportDialog() noexcept { return *exportDialog; }
    /** The name the next export proposes (set by the project loader); empty for the source's. */
    void setStoredExportName (const juce::String& name) { storedExportName = name; }
    /** The last information-window message (title, text). */
    std::pair<juce::String, juce::String> getLastInformation() const { return lastInformation; }

    //==============================================================================================
    // Project files, opening and the load problems, MIDI export, document changes (message
    // thread; MainComponentProject.cpp and MainComponentProjectRecord.cpp)

    // ProjectEditor
    std::unique_ptr<ProjectRecord> gatherProjectRecord() override;
    juce::String getProjectPath() const override { return projectPath; }
    void setProjectPath (const juce::String& path) override { projectPath = path; }
    juce::String getSourceAudioPath() const override { return sourceAudioPath; }
    void setSourceAudioPath (const juce::String& path) override { sourceAudioPath = path; }
    void clearDocumentChanged() override;
    void addToRecentFiles (const juce::String& path) override;
    bool isStandalone() const override { return session.isStandaloneSession(); }
    bool isPluginEditor() const override { return ! session.isStandaloneSession(); }
    juce::String getDocumentId() const override { return documentId; }
    /** Stops the transport and the render step; in the standalone program also takes the
        playback lock, then the document lock, moves every player and reader out and destroys
        them once both locks are released. */
    void stopForLoading() override;
    void replaceDocumentTracks() override;
    /** Through the one opener (analysis/AudioFileOpener): null for a file it refuses. */
    std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file) override;
    void closeTabIfOneOfSeveral() override;
    void setDocumentLoaded() override { documentLoaded = true; }
    void queueAnalysis (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& path,
                        bool fromRecording) override;
    /** Builds every player of the record first (each player record range-checked, every reader
        found), then swaps players and model in under the playback and document locks, and sets
        the panels. The stored output rate is read and dropped: the editor keeps the device's. */
    bool applyProjectRecord (ProjectRecord& record, HostSourceTable& sources) override;
    void clearDocument() override;
    void resynchroniseTracks() override;
    void setNewerVersionFlag (bool newer) override { newerVersionFlag = newer; }
    void setDamagedDataFlag (bool damaged) override { damagedDataFlag = damaged; }

    // InfoWindowHost
    juce::Component& getInfoWindowParent() override { return *this; }
    void clearTrackPanelMarks() override;
    bool isStandaloneEditor() const override { return session.isStandaloneSession(); }
    OpenFileChooser& getOpenFileChooser() override { return *openFileChooser; }
    std::set<InfoWindow*>& getInformationWindows() override { return infoWindows; }

    // TransferFilesEditor
    std::vector<TrackPath> getPendingTransferTracks() const override;
    bool hasWaitingTrack (int32_t trackId) const override { return session.getParkedTrackPlayers().count (trackId) != 0; }
    bool attachAudioToWaitingTrack (int32_t trackId, const juce::File& file) override;
    void restoreWaitingClip (int32_t trackId) override;
    void deleteWaitingTracks() override;
    void setMissingTransferFilesFlag (bool missing) override { missingTransferFilesFlag = missing; }
    juce::String getTransferFolder() const override { return transferFolder; }

    // SourceFileEditor
    void attachSourceToTracks (const juce::File& file) override;
    void setMissingSourceFileFlag (bool missing) override { missingSourceFileFlag = missing; }

    // DocumentChangeEditor
    void setDocumentChangedFlag() override;
    /** The bound host document when its binding also reports changes; else null. */
    HostDocumentChanges* getHostDocument() override;
    /** The plug-in instance when its base also reports changes; else null. */
    PluginDocumentChanges* getPluginInstance() override;

    /** "Midi Export": stops the own playback, asks for the file and writes it. */
    void exportMidi (SaveFileChooser& chooser);

    /** The load and change flags that the registry and the tabs ask about. */
    struct DocumentFlags
    {
        bool loaded = false, changed = false, damagedData = false, newerVersion = false, missingSourceFile = false,
             missingTransferFiles = false;
    };
    DocumentFlags getDocumentFlags() const
    {
        return { documentLoaded, documentChanged, damagedDataFlag, newerVersionFlag, missingSourceFileFlag,
                 missingTransferFilesFlag };
    }

    //==============================================================================================
    // Locks and state

    juce::CriticalSection& getPlaybackLock() override { return session.getPlaybackLock(); }
    juce::CriticalSection& getDocumentLock() override { return session.getDocumentLock(); }
    juce::CriticalSection& getTimingLock() noexcept { return session.getTimingLock(); }
    Arrangement& getArrangement() override { return session.getArrangement(); }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() { return session.getTrackPlayers(); }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getParkedTrackPlayers() { return session.getParkedTrackPlayers(); }
    EditorRenderState& getRenderState() override { return session.getRenderState(); }
    TrackPanel& getTrackPanel() noexcept { return *trackPanel; }
    ControlBarPanel& getControlBar() noexcept { return *controlBar; }
    SideBarPanel& getSideBar() noexcept { return *sideBar; }
    HarmonyPanel& getHarmonyPane() noexcept { return *harmonyPane; }
    TimeRulerPanel& getTimeRuler() noexcept { return *timeRuler; }
    OverviewPanelView& getOverview() noexcept { return *overview; }
    void setDocumentId (const juce::String& id) { documentId = id; }
    bool isConstructed() const noexcept { return constructed; }
    bool isSideBarShown() const noexcept { return sideBarShown; }
    void setSideBarShown (bool shown);
    bool isOverviewShown() const noexcept { return overviewShown; }
    /** The lower pane's two views (the control bar's mode changes set them); resized lays them out. */
    void setOvertonePaneShown (bool shown) noexcept { overtoneShown = shown; }
    void setHarmonyPaneShown (bool shown) noexcept { harmonyShown = shown; }
    bool isOvertonePaneShown() const noexcept { return overtoneShown; }
    bool isHarmonyPaneShown() const noexcept { return harmonyShown; }
    bool isHostLogicOrGarageBand() const noexcept { return hostIsLogicOrGarageBand; }
    int64_t getConstructionTime() const noexcept { return constructionTime; }
    juce::OwnedArray<juce::AudioFormat>& getAudioFormats() noexcept { return audioFormats; }
    StandaloneProcessor* getStandaloneProcessor() const noexcept { return standaloneProcessor; }
    PluginBase* getPluginBase() const noexcept { return pluginBase; }
    void setHostDocumentBinding (HostDocumentBinding* binding);
    HostDocumentBinding* getHostDocumentBinding() const noexcept { return hostBinding; }
    bool isTransportHostDriven() const noexcept { return session.isHostDriven(); }
    int getHarmonyVoiceCount() const noexcept { return session.getHarmonyVoiceCount(); }
    void setHarmonyVoiceCount (int count) { session.setHarmonyVoiceCount (count); }
    /** The main voice's controls as the render step reads them (the side bar writes them). */
    void setMainControlValue (int32_t editKind, float value) { session.setMainControlValue (editKind, value); }

    //==============================================================================================
    // Track switcher (MainComponentTrackSwitcher.cpp)

    /** The key of the editor's document: its host document's, else its plug-in track's; 0 in
        the standalone program. */
    uint64_t getDocumentKey() const;

    //==============================================================================================
    // Keyboard-shortcut help (the panels themselves are under the overlay panels below)

    /** The label of the track switcher's key scheme for this editor's document; empty while
        there is no track switcher. */
    juce::String getTrackSwitchShortcutLabel() const;

    juce::Viewport trackViewport, noteRulerViewport, timeRulerViewport, overtoneViewport, frequencyRulerViewport,
        sideBarViewport, harmonyViewport;
    juce::Component upperArea, lowerArea;

    //==============================================================================================
    // Side bar: what its adapter asks of the editor
    /** Rebuilds the keyboard help entries of the shortcuts panel. */
    void rebuildShortcutEntries() { shortcutsPanel->buildShortcutEntries(); }

    //==============================================================================================
    // SessionEditor (and TrackPanelEditor's isHostBound)
    bool isHostBound() const override { return session.isHostBound(); }
    /** Sets the document-changed flag and tells the host and the tabs (sourceId -1: every
        source); the panels call it directly, the session's edits through their notice. */
    void markDocumentChanged (int32_t sourceId, bool notify);
    /** The render step's question, with the document lock held: the harmony pane changes its
        strip list only under that lock, and each strip hands out a consistent copy of its own. */
    void getVoiceSettings (std::vector<VoiceSettings>& voices) const override;
    void showPlayPosition (float seconds) override;

    // The session's render values and positioning, as the editor's callers still ask them
    int64_t scheduleRendering() { return session.scheduleRendering(); }
    bool isPlaying() const noexcept { return session.isPlaying(); }
    void setPlaying (bool playing) noexcept { session.setPlaying (playing); }
    double getOutputSampleRate() const { return session.getOutputSampleRate(); }
    int getHostBlockLength() const { return session.getHostBlockLength(); }
    bool isRealtimeRendering() const { return session.isRealtimeRendering(); }
    bool isHostDriven() const { return session.isHostDriven(); }
    bool hasStandaloneHost() const { return session.hasStandaloneHost(); }
    bool isStereoOutput() const { return session.isStereoOutput(); }
    bool isTransportPlaying() const { return session.isTransportPlaying(); }
    CycleRange getCycleRange() const override { return session.getCycleRange(); }
    float getMainVoicePitch() const { return session.getMainVoicePitch(); }
    float getFormantShift() const { return session.getFormantShift(); }
    float getVolumePercent() const { return session.getVolumePercent(); }
    float getMainVoicePan() const { return session.getMainVoicePan(); }
    void setPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position, bool reset, bool fade,
                          bool updateDisplay)
    {
        session.setPlayPosition (regionKey, trackId, position, reset, fade, updateDisplay);
    }
    void moveRenderPositions (float seconds) { session.moveRenderPositions (seconds); }

    // TrackPanelEditor
    bool isPlugin() const override { return ! session.isStandaloneSession(); }
    int getEditorHeight() const override { return getHeight(); }
    bool hasBackgroundTrack() const override { return session.hasBackgroundTrack(); }
    void setShowOverview (bool show) override;
    std::vector<TrackPanelEditor*> getReferenceTracks (int& colourMode) override;
    /** The plug-in window that shows this editor takes the other editor's track instead. */
    void moveToReferenceTrack (TrackPanelEditor& other) override;
    /** The other tracks of a host document (its track list), else the other own tracks of the
        same document key; none in the standalone program. */
    std::vector<const Arrangement*> getTimelineCompanions() override;
    void notifyOtherEditors() override;
    bool hasTrackSwitcherTracks() override;
    void showTrackSwitcher() override;
    bool isTrackSwitcherShownOverEditor() const override;
    bool isMouseButtonDownOnAnyTrackSwitcher() const override;
    bool isMouseButtonDownOnEditor() const override;
    int getOpenInformationWindowCount() const override { return (int) infoWindows.size(); }
    uint64_t getTimeMapKey() const override;
    BeatGrid getHostDocumentBeatGrid() override { return session.isHostBound() ? hostBinding->getBeatGrid() : BeatGrid {}; }
    bool showsPitchLines() const override;
    bool showsTrackName() const override;
    juce::String getTrackName() const override;
    juce::Colour getTrackColour() const override;
    HostKind getHostKind() const override { return hostKind; }
    bool isRecording() const override { return session.getTransferRecorder().isRecording(); }
    /** The edit preview plays (its start has found its clip), until it is stopped. */
    bool isNotePreviewPlaying() const override { return previewPlaying; }
    /** A transfer recording's level curve while the editor holds one (plug-ins), else the
        background file's (the program). */
    BackgroundLevelCurve getBackgroundLevelCurve() const override;
    bool showsMidiReference() const override { return sideBar != nullptr && sideBar->showsMidiReference(); }
    /** The side bar's scale in the panel's packing (root low, scale index high). */
    int64_t getScale() const override;

    // What the track panel's editing tools ask.
    void startPreviewRendering (int trackId, int firstFrame, int endFrame, bool immediate) override;
    void stopPreviewPlayback() override { stopPreviewRendering(); }
    void setPreviewFrameRange (int firstFrame, int endFrame) override;
    bool isPreviewEditingSoundOn() const override;
    /** The side bar's preview and auto-cycle chooser. */
    PreviewRangeSettings getPreviewRangeSettings() const override { return sideBar->getPreviewRangeSettings(); }
    bool isCycleButtonEnabled() const override { return controlBar->isCycleButtonEnabled(); }
    void startPlaybackFromCursor() override { startPlaybackIfStopped(); }
    void handleKeyState() override;
    int getDoubleClickSnap() const override { return sideBar != nullptr ? sideBar->getDoubleClickSnap() : 1; }

    /** Tells the command manager and the menu-bar model that their states changed. */
    void commandStatusChanged();

    // SessionListener: the session's notices, delivered with no session lock held
    // (MainComponentNotifications.cpp)
    void sessionSourcesAdded() override;
    void sessionClipsChanged (const std::vector<int32_t>& clipIds) override;
    void sessionRecordingFinished() override;
    void sessionDocumentChanged (int32_t sourceId, bool notify) override;
    void sessionCommandStateChanged() override;

    // AnalysisEditor
    bool isWaitingForSource (const juce::String& sourceKey) const override;
    void processTrackSource() override;

    // TrackSourceIntakeEditor
    AnalysisEditor& getAnalysisEditor() override { return *this; }
    HostTrackBinding* getHostTrackBinding() override;
    void sourcesTakenIn() override { session.queueSourcesAdded(); }
    void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) override { session.keepReader (std::move (reader)); }
    void lockTrackPlayers() override { session.lockTrackPlayers(); }
    void unlockTrackPlayers() override { session.unlockTrackPlayers(); }

    // ClipBuildingEditor
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override
    {
        return session.getCoveredRangesCopy();
    }
    void coverRange (float start, float end) override;
    void createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source) override
    {
        session.createTrackPlayer (clipId, entry, source);
    }
    void resetStandalonePlayback() override { session.resetStandalonePlayback(); }
    void clipsBuilt() override;

    // ExportDialogEditor (the cycle range, the document lock, the render state and the preview
    // stop are the ones above)
    juce::Component& getEditorComponent() override { return *this; }
    void setCommandsDisabled (bool disabled) override;
    std::optional<ExportTrack> getExportTrack() override;
    /** No background file is loaded yet: the side bar's loader keeps its reader when it exists. */
    juce::AudioFormatReader* getBackgroundReader() override { return session.getBackgroundReader(); }
    void stopPlaybackForExport() override;
    ExportTask& getExportTask() override { return *exportTask; }
    juce::String getStoredExportName() const override { return storedExportName; }
    void clearStoredExportName() override { storedExportName = {}; }
    juce::File getSourceAudioFile() const override;
    juce::File getLastExportFolder() const override { return lastExportFolder; }
    void setLastExportFolder (const juce::File& folder) override { lastExportFolder = folder; }
    /** The framework's save chooser (showSaveChooser); tests answer it themselves. */
    juce::File chooseExportFile (const juce::File& initialFile, const juce::String& filePattern) override;
    void showInformation (const juce::String& title, const juce::String& reason) override;

    // ExportEditor
    RenderEditor& getRenderEditor() override { return session; }
    /** The progress panel from the editor's panel factory (none from the placeholders). */
    std::unique_ptr<ExportProgressView> createExportProgressView (double& progress) override
    {
        return panelFactory->createExportProgressView (*this, progress);
    }

    // Settings panel
    /** The global settings file the editor was built with (an in-memory stand-in when none). */
    juce::PropertiesFile& getSettingsFile() noexcept;

    //==============================================================================================
    // Menus and commands (MainComponentCommands.cpp, MainComponentMenus.cpp)

    /** The command manager the editor registered with (the standalone program's, or its own). */
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager; }
    /** The editor as its menu bar's model. */
    juce::MenuBarModel& getMenuBarModel() noexcept { return *this; }
    bool areCommandsDisabled() const noexcept { return commandsDisabled; }
    /** Ends the edit preview (flags, the preview thread joined, the shared engines freed). */
    void stopPreviewRendering();
    /** Stops the preview, hides the history popup and posts the owner panel's closeTab. */
    void closeButtonClicked();
    /** Stops the preview, hides the history popup and posts the application's quit request. */
    void quitButtonClicked();
    void selectAllNotes();
    /** Delete Notes (plug-ins without a host document): one undo step of kind-26 records. */
    void deleteSelectedNotes();
    /** The "Open Recent" submenu of the owner panel's recent files. */
    juce::PopupMenu buildRecentFilesMenu() const;
    /** The save dialogs of Save As and the MIDI export; null: the framework's modal dialog. */
    void setSaveChooser (SaveFileChooser* chooser) noexcept { saveChooser = chooser; }
    SaveFileChooser& getSaveChooser();
    /** The undo (or redo) command's step name and whether it can act. */
    std::pair<juce::String, bool> undoRedoName (bool isRedo) const;

    //==============================================================================================
    // Layout, painting, focus and keys (MainComponentLayout.cpp, MainComponentKeys.cpp)

    void paintOverChildren (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    /** Space and the play button: true when the request was handled. */
    bool setTransportRunning();
    void startPlayback();
    /** The overview's height for an editor height (0 with the overview hidden). */
    static int overviewHeightFor (int editorHeight, bool overviewShown);
    /** The side bar's content height for the editor's height. */
    int sideBarContentHeight() const;
    /** The keyboard-focus notice: its opacity (-1 off) and when it started. */
    float getFocusNoticeFade() const noexcept { return focusNoticeFade; }
    /** The registry's 20 ms step of the notice (fade, end by time or lost focus, repaint). */
    void stepFocusNotice();
    /** The registry's hold-key watchdog (Logic Pro, GarageBand): ends hold-key modes whose keys
        are still reported down 2000 ms after the last key event; keyDown is asked per key code. */
    void runHoldKeyWatchdog (int64_t nowMs, const std::function<bool (int keyCode)>& isKeyDown);
    bool isRKeyHeld() const noexcept { return rKeyHeld; }
    bool isMKeyHeld() const noexcept { return mKeyHeld; }
    bool isNotePreviewActive() const noexcept { return notePreviewActive; }
    /** Whether the registry's timer has something to show for this editor: always in a plug-in
        (the host may start), in the standalone program while it plays, drains, previews or its
        meter has not fallen back to 0. */
    bool needsDisplayTicks() const noexcept;

    //==============================================================================================
    // Overlay panels (MainComponentOverlays.cpp)

    void showAboutPanel();
    void showShortcutsPanel();
    void showSettingsPanel();
    /** Removes a shown overlay panel: modal state left, no longer listening to the editor, the
        commands-disabled flag cleared with both notifications, out of the children, hidden. */
    void closeOverlayPanel (juce::Component& panel);
    /** The settings panel, the history popup, the two side-bar popups, the shortcuts panel and
        every pop-up menu (the track switcher before it shows itself). */
    void closeTransientPanels();
    EditorPanel& getAboutPanel() noexcept { return *aboutPanel; }
    ShortcutsPanelView& getShortcutsPanel() noexcept { return *shortcutsPanel; }
    SettingsPanelView& getSettingsPanel() noexcept { return *settingsPanel; }

    //==============================================================================================
    // Posted updates and cross-editor notifications (MainComponentNotifications.cpp)

    /** Any thread: the work runs on the message thread, at once there, else posted (a posted call
        after the editor is gone does nothing). */
    void timingInformationChanged();
    void trackNameOrColorChanged();
    void updateRefTracks();
    /** Drops the changed editor's reference drawing from this track panel and repaints it. */
    void refreshReferenceTrack (MainComponent* changed);
    /** The project file's name, else the source audio file's; empty when neither is set. */
    juce::String getDisplayName() const;
    /** The view as it stands; nothing in the editor changes. */
    static ViewState captureViewState (MainComponent& editor);
    /** Puts a captured view on this editor (it is moved into another editor's window). */
    void applyViewState (const ViewState& state);
    /** The editor's side of leaving a window: previews end, popups and the shortcuts panel close. */
    void prepareToLeaveWindow();
    bool isPreviewRequested() const noexcept { return previewRequested; }
    bool isPreviewPlaying() const noexcept { return previewPlaying; }
    int getPreviewTrack() const noexcept { return previewTrack; }

    // TooltipEditor
    juce::Value& getShowTooltipsValue() override { return showTooltips; }

    //==============================================================================================
    // Registry (MainComponentManager)

    /** Transport and display state the registry's timer reads and writes. */
    bool isProcessingEnabled() const noexcept { return isPlaying(); }
    void setProcessingEnabled (bool enabled) noexcept { setPlaying (enabled); }
    int getTransportState() const noexcept { return session.getTransportState(); }
    void setTransportStateValue (int state) noexcept { session.setTransportStateValue (state); }
    void setOutputLevel (float level) noexcept { session.setOutputLevel (level); }
    /** Milliseconds of the last key-state change and whether the watchdog has run since. */
    int64_t getLastKeyStateTime() const noexcept { return lastKeyStateTime; }
    /** The editor's clock (its key, focus notice and audio callback times): the editor registry's
        (MainComponentManager) when one existed at the editor's construction, else the system's. */
    const Clock& getClock() const noexcept override { return session.getClock(); }
    bool isHoldKeyWatchdogDone() const noexcept { return holdKeyWatchdogDone; }
    /** The host position last shown and when it last changed (plug-ins, seconds on the editors'
        clock). */
    double lastShownHostPosition = -1.0, lastHostPositionChange = 0.0;
    bool hostPositionSeen = false;
    /** The plug-ins' load messages wait for the editor to show (set by the loader). */
    bool deferredMessagesShown = false;
    bool missingTransferFilesFlag = false, missingSourceFileFlag = false, damagedDataFlag = false,
         newerVersionFlag = false;
    /** The plug-ins' load messages, which the registry asks for once the editor is showing,
        once: the missing source and transfer files asked for, then the damaged-data and
        newer-version windows, each as its flag says. */
    void showDeferredLoadMessages();
    /** The registry's copy of the host's loop into the time ruler (plug-ins). */
    void applyHostLoop (bool looping, float start, float end);
    /** The host tempo last applied to the side bar. */
    double appliedHostTempo = -1.0;
    int appliedNumerator = -1, appliedDenominator = -1;

    //==============================================================================================
    // Following the host's selection (plug-ins in a host document; MainComponentHostSelection.cpp)

    /** Whether a range of the host's timeline (seconds) may be brought into view; unset allows
        every range. */
    std::function<bool (float start, float end)> hostTimelineCheck;
    /** Brings the region's clip into view and makes it the current clip, when the editor has a
        clip for the region and the host-timeline check allows the clip's range; else nothing. */
    void showPlaybackRegion (const HostPlaybackRegion& region);

    //==============================================================================================
    // Transfer recording and host time ranges (plug-in own tracks; MainComponentTransfer.cpp)

    TransferRecorder& getTransferRecorder() noexcept { return session.getTransferRecorder(); }
    /** Ends a running transfer recording (message thread); nothing when none runs. */
    void finishRecording();
    /** Audio thread: whether a committed processing region (start, end) has start <= to and
        from <= end. The timing lock is only tried: busy counts as no region (busy is set). */
    bool hasProcessingRegionIn (float from, float to, bool& busy) const noexcept
    {
        return session.hasProcessingRegionIn (from, to, busy);
    }
    /** The control bar's record button. Armed: the recorder takes the host's audio into a new
        transfer file in the transfer folder from the next played block, one channel per output
        channel of the instance; a recording that cannot start is told in an information window.
        Disarmed: a running recording ends. */
    void setRecordingArmed (bool armed);
    /** A take the recorder has finished (the session keeps them). */
    using FinishedTake = Session::FinishedTake;
    /** Finished takes wait, in the order they finished, for the registry's timer, which merges
        each one's tempo changes into the shared time map and then opens it (takeFinishedTake).
        Takes that finish between two ticks all wait. */
    bool isRecordedFileWaiting() const noexcept { return ! session.getFinishedTakes().empty(); }
    /** The oldest waiting take, once; its start position is kept for the analysis request that
        opening its file makes, which places its clip by it. Nothing when no take waits. */
    std::optional<FinishedTake> takeFinishedTake();
    /** The transfer recording's level curve as the overview and the track panel draw it (values
        empty when there is none): one value per level step of the recording's rate, the first at
        the take's start position. It is the editor's copy, taken while the take is recorded and
        kept until the take's clip is built. */
    BackgroundLevelCurve getRecordingLevelCurve() const;
    /** The registry's timer: while the recorder is armed, and once more when it has stopped,
        takes its level curve as the recording's (the views are told after the last copy). */
    void refreshRecordingLevels();

    //==============================================================================================
    // A host document's track: what the track asks of its editor (MainComponentHostTrack.cpp)

    /** Appends one pending analysis per modification (its persistent id and its audio source's,
        three parallel lists). */
    void queueModificationAnalyses (const std::vector<HostAudioModification*>& modifications,
                                    const juce::StringArray& persistentIds, const juce::StringArray& sourceIds);
    /** Takes in what is ready of the pending analyses (a restored or kept analysis, else the
        cached one); the track then stops waiting for each of them. */
    void processPendingAnalyses();
    /** Makes a copy of an existing analysis the source of the modification (a new source id);
        returns the id. */
    int32_t adoptHostAnalysis (const HostAudioModification& modification, const juce::String& persistentId,
                               const TrackAnalysis& analysis);
    /** Reads an analysis record from the stream and makes it the modification's source (replacing
        an earlier one); false when the record is not sound. */
    bool restoreModificationAnalysis (const HostAudioModification& modification, const juce::String& persistentId,
                                      juce::InputStream& in);
    /** Gives the track's waiting regions their clips where they can have one, then builds clips. */
    void placeWaitingRegions();
    /** Rebuilds the clips of the queued entries. */
    void rebuildTrackClips();
    /** The modification's source leaves the document (preview and playback stopped first). */
    void removeModificationSource (const HostAudioModification& modification);
    /** The region's queued entries and its clip leave the document. */
    void removeRegionClip (const HostPlaybackRegion& region);
    /** The region's clip (or its queued entry) takes the region's new times, rate, fades and name. */
    void updateRegionClip (const HostPlaybackRegion& region, const HostPlaybackRegion& newProperties, double rate);
    /** Exchanges the deferred-refresh flag (set when a source of a host-bound document went) for
        false. */
    bool takeDeferredRefresh() noexcept { return std::exchange (deferredRefresh, false); }
    bool hasSourceForHostKey (uint64_t hostKey) const { return session.findSourceOfHostKey (hostKey).has_value(); }
    bool hasClipForRegionKey (uint64_t regionKey) const { return session.findClipOfRegion (regionKey).has_value(); }

private:
    class IntakePanel;
    friend struct MainComponentProbe;

    void buildChildren();
    void nestChildren();
    void registerCommands();
    void registerWithServices();
    void readViewSettings();
    void layOutPanes (int sideBarRoom);

    /** n undo (or redo) steps, then one refresh. */
    void stepThroughHistory (bool isRedo, int n);
    void refreshAfterUndo (bool timingChanged);
    void undoOrRedoStep (bool isRedo, bool last, bool& timingChanged);
    void stepNoteEdit (bool isRedo, bool last);
    void discardOpenPitchCorrection();
    void showUndoneRange (const UndoResult& result, bool last);
    /** Undo's notice to the editors linked with this one: in a host document its other tracks'
        editors, in a plug-in without one every other registered editor, update their reference
        tracks (the standalone program has none). */
    void notifyLinkedEditors();
    /** Every editor that may draw this editor's track as a reference drops its drawing of it and
        repaints: in a host document the editors of its other tracks, in a plug-in without one
        every registered editor, this one included; the standalone program has none. */
    void refreshReferenceTracks();

    // Commands, keys, overlays and notifications
    void showOverlayPanel (juce::Component& panel);
    void endNotePreview();
    void releaseHoldKeys (const std::function<bool (char letter)>& isHeld);
    /** Runs the work at once on the message thread, else posts it holding a SafePointer. */
    void onMessageThread (std::function<void (MainComponent&)> work);
    void startPreviewStep (int trackId, int firstFrame, int endFrame);
    /** The edit preview's start, 300 ms after a request without the immediate flag; a later
        request replaces it (message thread). */
    struct DelayedPreviewStart final : juce::Timer
    {
        explicit DelayedPreviewStart (MainComponent& e) : editor (e) {}
        void timerCallback() override
        {
            stopTimer();
            editor.startPreviewStep (trackId, firstFrame, endFrame);
        }
        MainComponent& editor;
        int trackId = -1, firstFrame = 0, endFrame = 0;
    };
    /** One clip's part of Delete Notes: the record, or none when nothing of the clip was cut.
        Each further piece that becomes a clip is listed (cut clip, new clip) for its player.
        The caller holds the document lock. */
    std::optional<EditRecord> deleteNotesOfClip (int32_t clipId, const std::set<int>& notes,
                                                 std::vector<std::pair<int32_t, int32_t>>& newPieces);
    /** Teardown's registry step: out of the editor list, out of the plug-in windows, unused time
        maps reset, the timer updated. */
    void leaveEditorRegistry();
    /** Runs one intake step with the editor's intake context. */
    void runIntake (const std::function<void (TrackSourceIntakeContext&)>& step);

    //==============================================================================================
    // Constructor arguments (not owned)
    StandaloneProcessor* const standaloneProcessor;
    PluginBase* const pluginBase;
    FileManagementPanel* const ownerPanel;
    juce::ApplicationCommandManager* const commandManager;
    juce::PropertiesFile* const settings;
    const bool hostFlag;

    HostDocumentBinding* hostBinding = nullptr;
    bool deferredRefresh = false;   // a host document's source went: the panel refreshes after the edit
    bool commandsDisabled = false;
    bool constructed = false;

    std::unique_ptr<ExportTask> exportTask;
    EditorPanelFactory* panelFactory = nullptr;   // the one the panels came from
    std::unique_ptr<TrackPanel> trackPanel;
    std::unique_ptr<IntakePanel> intakePanel;
    std::unique_ptr<ControlBarPanel> controlBar;
    std::unique_ptr<SideBarPanel> sideBar;
    juce::OwnedArray<juce::AudioFormat> audioFormats;
    ResizerLookAndFeel resizerLookAndFeel;
    juce::StretchableLayoutManager paneLayout;
    std::unique_ptr<juce::StretchableLayoutResizerBar> paneDivider;
    std::unique_ptr<EditorPanel> noteRuler;
    std::unique_ptr<TimeRulerPanel> timeRuler;
    std::unique_ptr<EditorPanel> overtonePane;
    std::unique_ptr<EditorPanel> frequencyRuler;
    std::unique_ptr<HarmonyPanel> harmonyPane;
    std::unique_ptr<OverviewPanelView> overview;
    std::set<InfoWindow*> infoWindows;
    std::set<juce::Component*> ownedOverlays;
    std::unique_ptr<EditorPanel> aboutPanel;
    std::unique_ptr<ShortcutsPanelView> shortcutsPanel;
    std::unique_ptr<SettingsPanelView> settingsPanel;
    std::unique_ptr<ExportDialog> exportDialog;
    juce::String storedExportName;
    juce::File lastExportFolder;
    std::pair<juce::String, juce::String> lastInformation;
    bool overtoneShown = false, harmonyShown = false, overviewShown = false, sideBarShown = false;

    // Keys, focus notice and the edit preview's state (message thread)
    int64_t focusNoticeStart = 0;
    float focusNoticeFade = -1.0f;
    int64_t lastKeyStateTime = 0;
    bool holdKeyWatchdogDone = false;
    bool rKeyHeld = false, mKeyHeld = false;
    bool notePreviewActive = false;
    bool previewRequested = false, previewPlaying = false, previewStopping = false;
    int previewTrack = -1;
    DelayedPreviewStart delayedPreviewStart { *this };
    std::set<juce::Component*> listeningOverlays;
    SaveFileChooser* saveChooser = nullptr;
    juce::Value showTooltips;

    juce::String sourceAudioPath, projectPath;

    // Project files (MainComponentProject.cpp, MainComponentProjectRecord.cpp)
    class MidiExportSeam;
    AudioFileOpener audioFileOpener;
    std::unique_ptr<OpenFileChooser> openFileChooser;
    // A host document's bindings as a project keeps them: track id to {host source key, source
    // key}, and source key to track id. Empty in the standalone program.
    std::map<int32_t, std::pair<uint64_t, juce::String>> trackSourceBindings;
    std::map<juce::String, int32_t> keyTracks;
    bool initialVerticalZoomDone = false;
    bool documentLoaded = false, documentChanged = false;

    using TrackData = Session::TrackData;
    TrackData takeTrackData() { return session.takeTrackData(); }
    void applyPanelState (const ProjectRecord& record);
    void gatherPanelState (ProjectRecord& record);

    BackgroundLevels backgroundLevels;     // message thread
    int backgroundLevelsRequest = 0;       // the measurement whose result is wanted
    juce::String transferFolder, documentId;
    HostKind hostKind = HostKind::other;
    bool hostIsLogicOrGarageBand = false;
    int64_t constructionTime = 0;

    // Where the take being opened began (samples at its rate), for its analysis request.
    int32_t recordingStartPosition = 0;
    // The recording's level curve (values in the session's live recording levels) and whether the
    // timer still follows the recorder.
    int recordingLevelStep = 0;
    double recordingLevelRate = 0.0;
    int32_t recordingLevelStart = 0;
    bool followingRecordingLevels = false;

    int clipUpdates = 0;    // updateClip calls that found their clip (for tests)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace harlune
