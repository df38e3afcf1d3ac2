#pragma once

#include "analysis/AnalysisEditor.h"
#include "dsp/EditorRenderState.h"
#include "dsp/ExportTask.h"
#include "dsp/RenderEditor.h"
#include "dsp/TrackPlayer.h"
#include "editor/EditorHosts.h"
#include "editor/EditorPanels.h"
#include "editor/ExportDialog.h"
#include "editor/PlaybackAndDocumentLock.h"
#include "editor/PlaybackCounters.h"
#include "editor/TransferRecorder.h"
#include "editor/intake/ClipBuilding.h"
#include "editor/intake/DetectedScales.h"
#include "editor/intake/EditorSourceMaps.h"
#include "editor/intake/TrackSourceIntake.h"
#include "foundation/PreviewFifo.h"
#include "foundation/VdspFft.h"
#include "model/Arrangement.h"
#include "model/DocumentEditor.h"
#include "platform/HostKind.h"
#include "ui/trackpanel/TrackPanel.h"
#include "ui/trackpanel/TrackPanelEditor.h"
#include "ui/widgets/SmallLookAndFeels.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace harlune
{

class PluginBase;

/** The editor and controller of one document: the top-level component of the document's window
    area with every panel of it, the audio source that plays the document from its tracks' FIFOs,
    the menu-bar model and first command target, and the owner of the document model, the track
    players and the document's three locks.

    Split by concern: MainComponent.cpp (construction, background track, the small interfaces),
    MainComponentPlayback.cpp (the audio callback and play positioning), MainComponentTracks.cpp
    (track players of new clips, sample rate), MainComponentUndo.cpp (undo, redo, clip refresh,
    render resources), MainComponentRegions.cpp (the covered-range edits).

    Threads (docs/threads.md):
    - message thread: construction, components, undo and redo, clip refresh, track building,
      sample-rate changes, setPlayPosition from keys and loading. It holds the playback lock only
      to insert, move or remove players (take it with PlaybackAndDocumentLock).
    - audio thread: getNextAudioBlock, renderTracks, renderTrack and requestPlayPosition. They are
      real-time safe: they allocate nothing, do no I/O, only try the playback lock (a busy lock
      gives a silent block, counted), hold a track lock for one FIFO read at a time, and wait for
      the render step at most until the block's deadline (standalone, real-time plug-in) before
      leaving the rest silent and counting an underrun.
    - processing threads: scheduleRendering (the render step, holding the document lock) and the
      RenderEditor getters, which read atomics.
    Lock order: playback, document, track, timing. */
class MainComponent : public juce::Component,
                      public juce::AudioSource,
                      public juce::ChangeListener,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::FocusChangeListener,
                      public DocumentEditor,
                      public RenderEditor,
                      public TrackPanelEditor,
                      public AnalysisEditor,
                      public TrackSourceIntakeEditor,
                      public ClipBuildingEditor,
                      public ExportDialogEditor,
                      public ExportEditor
{
public:
    MainComponent (StandaloneProcessor* standaloneProcessor, PluginBase* pluginBase, FileManagementPanel* ownerPanel,
                   juce::ApplicationCommandManager* commandManager, juce::PropertiesFile* settings, bool hostFlag);
    ~MainComponent() override;

    //==============================================================================================
    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::AudioSource
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    /** Audio thread. Standalone: clears the block's region, then renderTracks. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    // juce::ChangeListener, juce::FocusChangeListener
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================================
    // Playback (audio thread)

    /** Every track (empty key list) or the tracks of the given region keys, in order, under the
        playback lock if it can be had at once; hostPosition -1 outside a plug-in host. */
    void renderTracks (const juce::AudioSourceChannelInfo& info, const uint64_t* regionKeys, int numKeys,
                       int64_t hostPosition = -1);
    /** One track's queued audio into the block (standalone or plug-in form). The caller holds
        the playback lock. */
    void renderTrack (const juce::AudioSourceChannelInfo& info, int32_t trackId, int64_t hostPosition = -1);
    /** The edit preview into the block while the transport is stopped (standalone form, step 3). */
    void renderPreview (const juce::AudioSourceChannelInfo& info);
    /** Plug-in builds: a play-position change asked for on the audio thread. */
    void requestPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position);

    const PlaybackCounters& getPlaybackCounters() const noexcept { return counters; }

    /** The edit preview's output, written by the edit-preview thread under the preview lock; it
        signals previewReady after each append and sets the preview-active flag. */
    PreviewFifo& getPreviewFifo() noexcept { return previewFifo; }
    juce::CriticalSection& getPreviewLock() noexcept { return previewLock; }
    juce::WaitableEvent& getPreviewReady() noexcept { return previewReady; }

    //==============================================================================================
    // Transport and positions (message thread unless stated)

    void setOutputVolume (float gain) noexcept { outputVolume.store (gain, std::memory_order_relaxed); }
    float getOutputVolume() const noexcept { return outputVolume.load (std::memory_order_relaxed); }
    float getOutputLevel() const noexcept { return outputLevel.load (std::memory_order_relaxed); }
    float getPlayTime() const noexcept { return playTime.load (std::memory_order_relaxed); }
    float getPreviewTime() const noexcept { return previewTime.load (std::memory_order_relaxed); }
    bool isPreviewActive() const noexcept { return previewActive.load (std::memory_order_relaxed); }
    /** The edit-preview thread's ready flag. */
    void setPreviewActive (bool active) noexcept { previewActive.store (active, std::memory_order_relaxed); }
    /** Starts or stops the editor's own transport (standalone): state, rendering flag. */
    void setTransportState (bool playing);
    void setRealtimeRendering (bool realtime) noexcept { realtimeRendering.store (realtime, std::memory_order_relaxed); }
    void setCycleRange (CycleRange range);
    /** Plug-in builds: the host's block length and output width, then as setSampleRate. */
    void preparePlayback (int hostBlockSize, bool stereo, double sampleRate);

    void setSampleRate (double rate);
    void copyTrackPlayer (int32_t fromId, int32_t toId) override;
    float getMainTrackTime() const;
    void startPlaybackIfStopped();
    void syncBackgroundTrack();
    /** The background track's transport; its source is set by the side bar's file loader. */
    juce::AudioTransportSource& getBackgroundTransport() noexcept { return backgroundTransport; }

    //==============================================================================================
    // Undo, redo and model refresh (message thread)

    void undoSteps (int n);
    void redoSteps (int n);
    void updateAllClips() override;
    void updateClip (int32_t trackId);
    void syncTrackPlayer (int32_t trackId) override;
    void prepareTrackRendering() override;
    void moveProcessingRegionBound (int regionIndex, bool moveStart, bool commit, float seconds);
    void cutProcessingRegion (bool commit, float start, float end);
    void mergeProcessingRegions();
    void closeChildWindow (juce::Component* child, int result);
    void setRangeList (const std::vector<std::pair<float, float>>& ranges) override;
    /** Copies of the region lists, taken under the timing lock. */
    std::vector<std::pair<float, float>> getProcessingRegions() const;
    std::vector<std::pair<float, float>> getWorkingRegions() const;

    //==============================================================================================
    // Audio export (message thread)

    /** Shows the export dialog over the editor. */
    void showExportDialog();
    ExportDialog& getExportDialog() noexcept { return *exportDialog; }
    /** The name the next export proposes (set by the project loader); empty for the source's. */
    void setStoredExportName (const juce::String& name) { storedExportName = name; }
    /** The last information-window message, until the information window exists (title, text). */
    std::pair<juce::String, juce::String> getLastInformation() const { return lastInformation; }

    //==============================================================================================
    // Locks and state

    juce::CriticalSection& getPlaybackLock() override { return playbackLock; }
    juce::CriticalSection& getDocumentLock() override { return documentLock; }
    juce::CriticalSection& getTimingLock() noexcept { return timingLock; }
    Arrangement& getArrangement() override { return arrangement; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() override { return tracks; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getParkedTrackPlayers() { return parkedTracks; }
    EditorRenderState& getRenderState() override { return renderState; }
    TrackPanel& getTrackPanel() noexcept { return *trackPanel; }
    ControlBarPanel& getControlBar() noexcept { return *controlBar; }
    SideBarPanel& getSideBar() noexcept { return *sideBar; }
    HarmonyPanel& getHarmonyPane() noexcept { return *harmonyPane; }
    TimeRulerPanel& getTimeRuler() noexcept { return *timeRuler; }
    EditorPanel& getOverview() noexcept { return *overview; }
    const juce::String& getDocumentId() const noexcept { return documentId; }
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
    const juce::String& getTransferFolder() const noexcept { return transferFolder; }
    juce::OwnedArray<juce::AudioFormat>& getAudioFormats() noexcept { return audioFormats; }
    StandaloneProcessor* getStandaloneProcessor() const noexcept { return standaloneProcessor; }
    PluginBase* getPluginBase() const noexcept { return pluginBase; }
    void setHostDocumentBinding (HostDocumentBinding* binding);
    HostDocumentBinding* getHostDocumentBinding() const noexcept { return hostBinding; }
    bool isTransportHostDriven() const noexcept { return transportIsHosts; }
    int getHarmonyVoiceCount() const noexcept { return harmonyVoiceCount; }
    void setHarmonyVoiceCount (int count) { harmonyVoiceCount = count; }
    /** The main voice's controls as the render step reads them (the side bar writes them). */
    void setMainControlValue (int32_t editKind, float value);
    /** A copy of the voice strips' settings for the render step (the harmony pane writes it). */
    void setVoiceSettingsCopy (std::vector<VoiceSettings> voices);

    juce::Viewport trackViewport, noteRulerViewport, timeRulerViewport, overtoneViewport, frequencyRulerViewport,
        sideBarViewport, harmonyViewport;
    juce::Component upperArea, lowerArea;

    //==============================================================================================
    // DocumentEditor
    bool isHostBound() const override { return hostBinding != nullptr; }
    void markDocumentChanged (int32_t sourceId, bool notify) override;
    void refreshMenuBar() override { menuItemsChanged(); }

    // ProcessingClient / RenderEditor
    int64_t scheduleRendering() override;
    double getOutputSampleRate() const override { return outputSampleRate.load (std::memory_order_relaxed); }
    int getHostBlockLength() const override { return blockSize.load (std::memory_order_relaxed); }
    bool isRealtimeRendering() const override { return realtimeRendering.load (std::memory_order_relaxed); }
    bool isHostDriven() const override { return transportIsHosts; }
    bool hasStandaloneHost() const override { return standaloneProcessor != nullptr; }
    bool isStereoOutput() const override { return stereoOutput.load (std::memory_order_relaxed); }
    bool isTransportPlaying() const override { return transportState.load (std::memory_order_relaxed) == 1; }
    CycleRange getCycleRange() const override;
    float getMainVoicePitch() const override { return mainPitch.load (std::memory_order_relaxed); }
    float getFormantShift() const override { return formantShift.load (std::memory_order_relaxed); }
    float getVolumePercent() const override { return volumePercent.load (std::memory_order_relaxed); }
    float getMainVoicePan() const override { return mainPan.load (std::memory_order_relaxed); }
    void getVoiceSettings (std::vector<VoiceSettings>& voices) const override;
    BackgroundMix getBackgroundTrack() override;
    ReferenceSoundSwitches getReferenceSounds() const override { return {}; }
    void setPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position, bool reset, bool fade,
                          bool updateDisplay) override;
    void moveRenderPositions (float seconds) override;

    // TrackPanelEditor
    bool isPlugin() const override { return pluginBase != nullptr; }
    int getEditorHeight() const override { return getHeight(); }
    bool hasBackgroundTrack() const override;
    void setShowOverview (bool show) override;
    std::vector<TrackPanelEditor*> getReferenceTracks (int& colourMode) override;
    void moveToReferenceTrack (TrackPanelEditor&) override {}
    std::vector<const Arrangement*> getTimelineCompanions() override { return {}; }
    void notifyOtherEditors() override;
    bool hasTrackSwitcherTracks() override { return false; }
    void showTrackSwitcher() override {}
    bool isTrackSwitcherShownOverEditor() const override { return false; }
    bool isMouseButtonDownOnAnyTrackSwitcher() const override { return false; }
    bool isMouseButtonDownOnEditor() const override;
    int getOpenInformationWindowCount() const override { return (int) infoWindows.size(); }
    uint64_t getTimeMapKey() const override;
    BeatGrid getHostDocumentBeatGrid() override { return {}; }
    bool showsPitchLines() const override;
    bool showsTrackName() const override;
    juce::String getTrackName() const override;
    juce::Colour getTrackColour() const override;
    HostKind getHostKind() const override { return hostKind; }
    bool isRecording() const override { return false; }
    bool isNotePreviewPlaying() const override { return false; }
    BackgroundLevelCurve getBackgroundLevelCurve() const override { return {}; }
    bool showsMidiReference() const override { return false; }
    /** The side bar's scale in the panel's packing (root low, scale index high). */
    int64_t getScale() const override;

    // What the track panel's editing tools ask. The edit preview and the side bar's preview and
    // auto-cycle chooser are not wired into the editor yet: no preview starts, the ranges keep
    // their defaults and the double-click snap goes to the nearest semitone ("Pitch Center").
    void startPreviewRendering (int, int, int, bool) override {}
    void stopPreviewPlayback() override {}
    void setPreviewFrameRange (int, int) override {}
    bool isPreviewEditingSoundOn() const override;
    PreviewRangeSettings getPreviewRangeSettings() const override { return {}; }
    bool isCycleButtonEnabled() const override { return true; }
    void startPlaybackFromCursor() override { startPlaybackIfStopped(); }
    void handleKeyState() override {}
    int getDoubleClickSnap() const override { return 1; }

    // AnalysisEditor
    bool isWaitingForSource (const juce::String& sourceKey) const override;
    void processTrackSource() override;

    // TrackSourceIntakeEditor
    AnalysisEditor& getAnalysisEditor() override { return *this; }
    HostTrackBinding* getHostTrackBinding() override;
    void hideUndoHistory() override {}
    void commandStatusChanged() override;
    void keepReader (std::unique_ptr<juce::AudioFormatReader> reader) override;
    void grabFocusIfShowing() override;
    void lockTrackPlayers() override;
    void unlockTrackPlayers() override;

    // ClipBuildingEditor
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const override { return regionsCopy; }
    void coverRange (float start, float end) override;
    void createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source) override;
    void resetStandalonePlayback() override;
    void refreshOtherEditors() override {}

    // ExportDialogEditor (the cycle range, the document lock, the render state and the preview
    // stop are the ones above)
    juce::Component& getEditorComponent() override { return *this; }
    void setCommandsDisabled (bool disabled) override;
    std::optional<ExportTrack> getExportTrack() override;
    /** No background file is loaded yet: the side bar's loader keeps its reader when it exists. */
    juce::AudioFormatReader* getBackgroundReader() override { return nullptr; }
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
    RenderEditor& getRenderEditor() override { return *this; }
    /** The progress panel from the editor's panel factory (none from the placeholders). */
    std::unique_ptr<ExportProgressView> createExportProgressView (double& progress) override
    {
        return panelFactory->createExportProgressView (*this, progress);
    }

    //==============================================================================================
    // Transfer recording and host time ranges (plug-in own tracks; MainComponentTransfer.cpp)

    TransferRecorder& getTransferRecorder() noexcept { return transferRecorder; }
    /** Ends a running transfer recording (message thread); nothing when none runs. */
    void finishRecording();
    /** Audio thread: whether a committed processing region (start, end) has start <= to and
        from <= end. The timing lock is only tried: busy counts as no region (busy is set). */
    bool hasProcessingRegionIn (float from, float to, bool& busy) const noexcept;

    /** The intake's state (the document loader and the plug-in side queue sources here). */
    std::vector<PendingTrackSource> pendingSources;
    EditorSourceMaps sourceMaps;
    DetectedScales detectedScales;
    ClipBuildingState clipState;

private:
    class IntakePanel;
    friend struct MainComponentProbe;

    void buildChildren();
    void nestChildren();
    void registerCommands();
    void registerWithServices();
    void readViewSettings();
    void layOutPanes();

    // The standalone and the plug-in form of renderTrack.
    void renderStandaloneTrack (const juce::AudioSourceChannelInfo& info, TrackPlayer& player);
    void renderHostTrack (const juce::AudioSourceChannelInfo& info, TrackPlayer& player, int64_t hostPosition);
    /** Reads what the player's FIFO holds (up to the remaining count) into the block at the
        cursor; returns the count read and adds to the tag sum. Takes the track lock. */
    int readQueued (TrackPlayer& player, juce::AudioBuffer<float>& out, int cursor, int remaining, double& tagSum,
                    int& reads, int64_t dropBefore, bool& pastClip);
    void applyVolumeAndMeter (const juce::AudioSourceChannelInfo& info);
    /** Milliseconds left until the current block's deadline (audio thread). */
    double millisecondsLeft() const noexcept;

    void setTrackPositionAndDisplay (TrackPlayer& player, const Clip& clip, int32_t position, bool reset, bool fade,
                                     bool updateDisplay);
    void applyOutputRate (TrackPlayer& player, double rate);
    void setPlayerTimesFromClip (TrackPlayer& player, const Clip& clip);
    void refreshAfterUndo (bool timingChanged);
    void undoOrRedoStep (bool isRedo, bool last, bool& timingChanged);
    void stepNoteEdit (bool isRedo, bool last);
    void showUndoneRange (const UndoResult& result, bool last);
    void notifyLinkedEditors();
    void refreshReferenceTracks();

    //==============================================================================================
    // Constructor arguments (not owned)
    StandaloneProcessor* const standaloneProcessor;
    PluginBase* const pluginBase;
    FileManagementPanel* const ownerPanel;
    juce::ApplicationCommandManager* const commandManager;
    juce::PropertiesFile* const settings;
    const bool hostFlag;

    HostDocumentBinding* hostBinding = nullptr;
    bool commandsDisabled = false;
    bool constructed = false;

    // Locks: see the class comment.
    juce::CriticalSection documentLock, playbackLock;
    mutable juce::CriticalSection timingLock;

    std::unique_ptr<ExportTask> exportTask;
    EditorPanelFactory* panelFactory = nullptr;   // the one the panels came from
    Arrangement arrangement { *this };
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
    std::unique_ptr<EditorPanel> overview;
    std::set<juce::Component*> infoWindows;
    std::set<juce::Component*> ownedOverlays;
    std::unique_ptr<EditorPanel> aboutPanel;
    std::unique_ptr<ShortcutsPanelView> shortcutsPanel;
    std::unique_ptr<EditorPanel> settingsPanel;
    std::unique_ptr<ExportDialog> exportDialog;
    juce::String storedExportName;
    juce::File lastExportFolder;
    std::pair<juce::String, juce::String> lastInformation;
    bool overtoneShown = false, harmonyShown = false, overviewShown = false, sideBarShown = false;

    // Playback and preview buffers, allocated here so that nothing on the way of the audio
    // allocates.
    const int fftSize = 8192, fftHopSize = 512;
    std::unique_ptr<VdspFft> fft;
    std::vector<std::vector<float>> fftWork;
    juce::AudioBuffer<float> playbackBlock { 2, 512 };
    juce::AudioBuffer<float> previewBuffer { 1, 32768 };
    std::vector<float> zeroes = std::vector<float> (32768, 0.0f);
    PreviewFifo previewFifo { 2, 32768 };
    juce::CriticalSection previewLock;
    juce::WaitableEvent previewReady { false };
    InterpolatingRingBuffer previewRingBuffer;

    juce::String sourceAudioPath, projectPath;
    uint8_t loadState = 0;

    // Tracks: the map itself changes only under the playback lock and then the document lock.
    std::map<int32_t, std::unique_ptr<TrackPlayer>> tracks;
    std::map<int32_t, std::unique_ptr<TrackPlayer>> parkedTracks;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    std::map<int32_t, juce::AudioFormatReader*> playerReaders;   // clip id -> the reader its player plays
    EditorRenderState renderState;
    EngineSetLayout builtLayout { -1, false, false };
    int builtEngineSets = -1;
    int harmonyVoiceCount = 0;

    // Processing regions (seconds), under the timing lock; the copy is the message thread's.
    std::vector<std::pair<float, float>> processingRegions, workingRegions, regionsCopy;

    juce::TimeSliceThread backgroundThread { {} };
    juce::AudioTransportSource backgroundTransport;
    juce::String transferFolder, pendingFilePath, documentId;
    HostKind hostKind = HostKind::other;
    bool hostIsLogicOrGarageBand = false;
    std::atomic<bool> transportIsHosts { false };   // read by the render step
    int64_t constructionTime = 0;

    // Shared with the audio thread and the render threads: relaxed atomics.
    std::atomic<double> outputSampleRate { 44100.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<bool> stereoOutput { true };
    std::atomic<int> transportState { 0 };
    std::atomic<bool> realtimeRendering { true };
    std::atomic<float> playTime { 0.0f }, previewTime { 0.0f }, outputLevel { 0.0f };
    std::atomic<bool> previewActive { false };
    std::atomic<float> outputVolume { 1.0f };
    std::atomic<float> mainPitch { 0.0f }, formantShift { 0.0f }, volumePercent { 100.0f }, mainPan { 0.0f };
    // The time bar's cycle, read by the render step as one whole.
    mutable juce::SpinLock cycleLock;
    CycleRange cycle;
    std::vector<VoiceSettings> voiceSettingsCopy;   // under the document lock
    PlaybackCounters counters;
    TransferRecorder transferRecorder;

    int clipUpdates = 0;    // updateClip calls that found their clip (for tests)

    // The current block's deadline (audio thread only).
    double blockStartMs = 0.0, blockBudgetMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace harlune
