#pragma once

#include "dsp/EditorRenderState.h"
#include "dsp/InterpolatingRingBuffer.h"
#include "dsp/PreviewRendering.h"
#include "dsp/RenderEditor.h"
#include "dsp/TrackPlayer.h"
#include "foundation/PreviewFifo.h"
#include "foundation/VdspFft.h"
#include "model/Arrangement.h"
#include "model/DocumentEditor.h"
#include "model/TempoRecord.h"
#include "platform/Clock.h"
#include "session/PlaybackCounters.h"
#include "session/SessionEditor.h"
#include "session/SessionHosting.h"
#include "session/SessionNotices.h"
#include "session/TransferRecorder.h"
#include "session/intake/ClipBuilding.h"
#include "session/intake/DetectedScales.h"
#include "session/intake/EditorSourceMaps.h"
#include "session/intake/TrackSourceIntake.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace harlune
{

/** One open document without any window: the document model and its three locks, the track
    players and the readers they play, the render state, the transport values the render step
    and the audio callback read, the covered ranges, the intake's state, the transfer recorder,
    the edit preview's output, and the audio callback that plays the document from its tracks'
    FIFOs. An editor shows a session, answers what the session asks of a window (SessionEditor)
    and listens to its notices (SessionListener): what changed while the session held its locks
    is queued and told from the message loop once they are released. A session without an
    editor renders and plays all the same.

    Split by concern: Session.cpp (construction, the render editor's values, the background
    mix), SessionPlayback.cpp (the audio callback and play positioning), SessionTracks.cpp (track
    players, output rate, render engines), SessionRanges.cpp (the covered ranges),
    SessionPreview.cpp (the edit preview's start and stop) and SessionIntake.cpp (the intake's
    state and the intake calls).

    Threads (docs/threads.md):
    - message thread: construction, setEditor, setHosting, the listeners and the notices (queued
      by the document's edits, undo and redo, and delivered from the message loop with no
      session lock held, or at once by deliverNotices), track players inserted, moved and
      removed (under the playback lock and then the document lock: PlaybackAndDocumentLock),
      sample-rate changes, the range list, the edit preview's start and stop, the recorder's
      arming and its finished takes (its onFinished, set here).
    - audio thread: getNextAudioBlock, renderTracks, renderTrack, renderPreview,
      requestPlayPosition and hasProcessingRegionIn. They are real-time safe: they allocate
      nothing, do no I/O, only try the playback lock (a busy lock gives a silent block, counted)
      and the timing lock, hold a track lock for one FIFO read at a time, and wait for the render
      step at most until the block's deadline in the standalone program; a plug-in's real-time
      callback does not wait at all. A block that runs short is left silent and counted as an
      underrun. The transport values are relaxed atomics any thread may read. A host
      document's audio callback also reads the clip of a playback region and the current clip
      (findClipOfRegion, getCurrentClipId) while it holds the playback or the document lock,
      only tried; whatever changes them holds both.
    - processing threads: scheduleRendering (the render step, holding the document lock) and the
      RenderEditor getters, which read atomics; setPlayPosition from the render step, which finds
      a region's clip under the document lock.
    Lock order: playback, document, track, timing. */
class Session : public juce::AudioSource,
                public DocumentEditor,
                public RenderEditor
{
public:
    explicit Session (SessionHosting hosting = SessionHosting::standalone);
    ~Session() override;

    //==============================================================================================
    // Hosting and the editor (message thread)

    /** The editor that shows the session; null for none (then nothing is shown). */
    void setEditor (SessionEditor* editor) noexcept { shownBy = editor; }
    /** A listener hears the notices delivered after it was added; one that goes removes itself
        first (a queued notice then reaches no one). */
    void addListener (SessionListener* listener) { notices.addListener (listener); }
    void removeListener (SessionListener* listener) { notices.removeListener (listener); }
    /** Delivers the queued notices now, for a caller whose next step needs their effect (the
        document-changed flag before it is cleared, say). The caller holds no session lock; called
        from a listener's handler it does nothing (the handler's own notices follow in the next
        round). */
    void deliverNotices() { notices.deliver(); }
    bool hasQueuedNotices() const noexcept { return ! notices.isEmpty(); }
    /** Queues a clips-changed notice (-1: every clip) for clips changed outside updateClip (built
        by the intake). */
    void queueClipsChanged (int32_t clipId) { notices.clipsChanged (clipId); }
    /** Queues a sources-added notice (the intake has run). */
    void queueSourcesAdded() { notices.sourcesAdded(); }
    SessionHosting getHosting() const noexcept { return hosting.load (std::memory_order_relaxed); }
    /** Set before the audio starts, and again when a host document binds the track. */
    void setHosting (SessionHosting kind) noexcept { hosting.store (kind, std::memory_order_relaxed); }
    bool isStandaloneSession() const noexcept { return getHosting() == SessionHosting::standalone; }
    /** The plug-in runs inside the framework's standalone wrapper (not a host). */
    void setStandaloneWrapper (bool wrapper) noexcept { standaloneWrapper = wrapper; }
    /** The clock the audio callback measures its budget on; set before it plays. */
    void setClock (const Clock& c) noexcept { clock = &c; }
    const Clock& getClock() const noexcept { return *clock; }

    //==============================================================================================
    // juce::AudioSource and the audio callback (audio thread)

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    /** Standalone: clears the block's region, then renderTracks. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    /** Every track (empty key list) or the tracks of the given region keys, in order, under the
        playback lock if it can be had at once; hostPosition -1 outside a plug-in host. */
    void renderTracks (const juce::AudioSourceChannelInfo& info, const uint64_t* regionKeys, int numKeys,
                       int64_t hostPosition = -1);
    /** One track's queued audio into the block (standalone or plug-in form). The caller holds
        the playback lock. */
    void renderTrack (const juce::AudioSourceChannelInfo& info, int32_t trackId, int64_t hostPosition = -1);
    /** The edit preview into the block while the transport is stopped. */
    void renderPreview (const juce::AudioSourceChannelInfo& info);
    /** Plug-in builds: a play-position change asked for on the audio thread. */
    void requestPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position);
    /** Audio thread: whether a committed processing region (start, end) has start <= to and
        from <= end. The timing lock is only tried: busy counts as no region (busy is set). */
    bool hasProcessingRegionIn (float from, float to, bool& busy) const noexcept;

    const PlaybackCounters& getPlaybackCounters() const noexcept { return counters; }

    /** The edit preview's output, written by the edit-preview thread under the preview lock; it
        signals previewReady after each append and sets the preview-active flag. */
    PreviewFifo& getPreviewFifo() noexcept { return previewFifo; }
    juce::CriticalSection& getPreviewLock() noexcept { return previewLock; }
    juce::WaitableEvent& getPreviewReady() noexcept { return previewReady; }

    //==============================================================================================
    // The edit preview (message thread)

    /** Renders the clip's frames firstFrame .. endFrame of the track in a loop on the preview
        thread (made on first use, with the shared engines when given), at the main voice's
        values and the gain; true when it started, and the preview is then active. */
    bool startPreview (int32_t trackId, int firstFrame, int endFrame, float gain, PreviewEngines* engines);
    void setPreviewFrameRange (int firstFrame, int endFrame);
    /** Ends the edit preview: inactive, the preview thread joined, its output and time dropped. */
    void stopPreview();
    /** The preview's time is unknown until it plays again. */
    void clearPreviewTime() noexcept { previewTime.store (-1.0f, std::memory_order_relaxed); }
    /** Destroys the preview thread (teardown: before the players it reads). */
    void releasePreview() { previewRendering.reset(); }

    //==============================================================================================
    // Transport (any thread reads; message thread writes unless stated)

    void setOutputVolume (float gain) noexcept { outputVolume.store (gain, std::memory_order_relaxed); }
    float getOutputVolume() const noexcept { return outputVolume.load (std::memory_order_relaxed); }
    float getOutputLevel() const noexcept { return outputLevel.load (std::memory_order_relaxed); }
    void setOutputLevel (float level) noexcept { outputLevel.store (level, std::memory_order_relaxed); }
    float getPlayTime() const noexcept { return playTime.load (std::memory_order_relaxed); }
    float getPreviewTime() const noexcept { return previewTime.load (std::memory_order_relaxed); }
    bool isPreviewActive() const noexcept { return previewActive.load (std::memory_order_relaxed); }
    /** The edit-preview thread's ready flag. */
    void setPreviewActive (bool active) noexcept { previewActive.store (active, std::memory_order_relaxed); }
    /** Starts or stops the session's own transport: state, rendering flag (any thread). */
    void setTransportState (bool playing);
    int getTransportState() const noexcept { return transportState.load (std::memory_order_relaxed); }
    void setTransportStateValue (int state) noexcept { transportState.store (state, std::memory_order_relaxed); }
    void setRealtimeRendering (bool realtime) noexcept { realtimeRendering.store (realtime, std::memory_order_relaxed); }
    /** The host moves the play position (plug-ins). */
    void setTransportHostDriven (bool driven) noexcept { transportIsHosts = driven; }
    void setCycleRange (CycleRange range);
    /** The main voice's controls as the render step reads them (the side bar writes them). */
    void setMainControlValue (int32_t editKind, float value);
    /** Plug-in builds: the host's block length and output width, then as setSampleRate. */
    void preparePlayback (int hostBlockSize, bool stereo, double sampleRate);
    /** The output rate to every player (live and parked), then the background track. */
    void setSampleRate (double rate);
    /** The main track's output position in seconds; -1 without a main track. */
    float getMainTrackTime() const;

    //==============================================================================================
    // The background track (message thread unless stated)

    juce::AudioTransportSource& getBackgroundTransport() noexcept { return backgroundTransport; }
    /** The reader in the transport (null once removed) and its channel count for the render step. */
    void setBackgroundReader (juce::AudioFormatReader* reader);
    juce::AudioFormatReader* getBackgroundReader() const noexcept { return backgroundReader; }
    /** The background pan, -100 to 100, for the render step. */
    void setBackgroundPan (float pan) { backgroundPan.store (pan); }
    bool hasBackgroundTrack() const { return backgroundTransport.getTotalLength() > 0; }
    void syncBackgroundTrack();

    //==============================================================================================
    // Track players and the render engines (message thread)

    /** The player of a new clip over the entry's reader (kept by keepReader). */
    void createTrackPlayer (int32_t clipId, const AudioSourceEntry& entry, const TrackAnalysis& source);
    /** A player for a split-off clip, over the same reader as the clip it came from. */
    void copyTrackPlayer (int32_t fromId, int32_t toId);
    /** Parks the players of clips the document has set aside and brings back those of clips it
        has restored (under the playback and then the document lock), then updates each restored
        clip; returns their ids. The caller may hold both locks (building clips does). */
    std::vector<int32_t> updateAllClips();
    /** The clip's player bounds (clip end, tail) from its clip and the render engines in line,
        under the document lock, and a clips-changed notice queued for it; false (nothing done)
        when the document has no such clip. */
    bool updateClip (int32_t clipId);
    /** Takes ownership of a reader that a clip's player plays from. */
    void keepReader (std::unique_ptr<juce::AudioFormatReader> reader);
    /** Takes ownership of a reader that the track's player now plays from. */
    void keepPlayerReader (int32_t trackId, std::unique_ptr<juce::AudioFormatReader> reader);
    /** Deletes a kept reader that no player reads (an entry dropped before its clip was built). */
    void dropReader (const juce::AudioFormatReader* reader);
    /** Deletes every kept reader; teardown calls it after the players are gone. */
    void clearReaders();
    /** The file a queued reader reads, for the player made from it. */
    void setReaderPath (const juce::AudioFormatReader* reader, const juce::String& path) { readerPaths[reader] = path; }
    /** Every track player's own lock, in player-map order; unlockTrackPlayers in reverse. */
    void lockTrackPlayers();
    void unlockTrackPlayers();
    /** Standalone: every player's output rate applied again and its queued audio dropped, the
        background track in step, and every track back at 0. */
    void resetStandalonePlayback();
    /** Every player's output rate applied again and its queued audio dropped, then the
        background track in step (after a device change). */
    void resynchroniseTracks();
    /** A player's lead-in, clip bounds, source offset and tail from its clip, at the player's
        rate (takes the track lock). */
    void setPlayerTimesFromClip (TrackPlayer& player, const Clip& clip);
    /** Deletes every track player (live and parked) and the render engines. Takes no lock:
        teardown calls it with every thread stopped, the loader under both locks. */
    void clearTrackData();
    /** Moves every player and reader out under the playback and then the document lock; the
        caller destroys what it gets after the locks are gone. */
    struct TrackData
    {
        TrackData() = default;
        TrackData (TrackData&&) = default;
        ~TrackData() { clear(); }
        /** The players go before the readers they read. */
        void clear()
        {
            tracks.clear();
            parkedTracks.clear();
            readers.clear();
        }

        std::map<int32_t, std::unique_ptr<TrackPlayer>> tracks, parkedTracks;
        std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    };
    TrackData takeTrackData();
    /** Exchanges the players (live and parked) and the readers with data's, and takes the map of
        each clip to the reader its player plays. The caller (the project loader) holds the
        playback and then the document lock and destroys what data then holds after them. */
    void swapTrackData (TrackData& data, std::map<int32_t, juce::AudioFormatReader*>&& readerOfTrack);

    /** Whether prepareTrackRendering has built the render engines. */
    bool hasRenderEngines() const noexcept { return builtEngineSets >= 0; }
    int getHarmonyVoiceCount() const noexcept { return harmonyVoiceCount; }
    void setHarmonyVoiceCount (int count) { harmonyVoiceCount = count; }

    //==============================================================================================
    // The covered ranges (seconds; every write under the timing lock)

    void setRangeList (const std::vector<std::pair<float, float>>& ranges) override;
    /** Copies of the region lists, taken under the timing lock. */
    std::vector<std::pair<float, float>> getProcessingRegions() const;
    std::vector<std::pair<float, float>> getWorkingRegions() const;
    /** The message thread's copy of the committed list. */
    const std::vector<std::pair<float, float>>& getCoveredRangesCopy() const noexcept { return regionsCopy; }
    /** The working list, sorted, with overlapping neighbours merged. */
    void mergeProcessingRegions();
    /** The time bar moves a range's start or end to t (seconds, already inside the timeline);
        a range stays at least 0.1 s long. A commit makes the working list the committed one and
        pushes an undo step. Message thread. */
    void moveProcessingRegionBound (int regionIndex, bool moveStart, bool commit, float t);
    /** Cuts start .. end out of the ranges (dropping what is left shorter than 0.05 s) and
        commits the list; with commit, also an undo step. Message thread. */
    void cutProcessingRegion (bool commit, float start, float end);
    /** Adds a committed range (plug-in own tracks only); false when the hosting has none. */
    bool coverRange (float start, float end);

    //==============================================================================================
    // Locks and state

    juce::CriticalSection& getPlaybackLock() noexcept { return playbackLock; }
    juce::CriticalSection& getDocumentLock() override { return documentLock; }
    juce::CriticalSection& getTimingLock() noexcept { return timingLock; }
    Arrangement& getArrangement() override { return arrangement; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getTrackPlayers() override { return tracks; }
    std::map<int32_t, std::unique_ptr<TrackPlayer>>& getParkedTrackPlayers() noexcept { return parkedTracks; }
    EditorRenderState& getRenderState() override { return renderState; }

    //==============================================================================================
    // Transfer recording (plug-in own tracks; message thread)

    TransferRecorder& getTransferRecorder() noexcept { return transferRecorder; }
    /** A take the recorder has finished: its file, the tempo changes seen while it was recorded,
        and where it began on the host's timeline (samples at its rate). */
    struct FinishedTake
    {
        juce::File file;
        std::vector<TempoRecord> tempos;
        int32_t startPosition = 0;
    };
    /** The finished takes in the order they finished; each queues a recording-finished notice. */
    std::deque<FinishedTake>& getFinishedTakes() noexcept { return finishedTakes; }

    //==============================================================================================
    // DocumentEditor
    bool isHostBound() const override { return getHosting() == SessionHosting::hostDocumentTrack; }
    /** Queues a document-changed notice (the document lock may be held). */
    void markDocumentChanged (int32_t sourceId, bool notify) override { notices.documentChanged (sourceId, notify); }
    void syncTrackPlayer (int32_t clipId) override;
    /** Queues a command-state notice. */
    void refreshMenuBar() override { notices.commandStateChanged(); }

    // ProcessingClient / RenderEditor
    int64_t scheduleRendering() override;
    double getOutputSampleRate() const override { return outputSampleRate.load (std::memory_order_relaxed); }
    int getHostBlockLength() const override { return blockSize.load (std::memory_order_relaxed); }
    bool isRealtimeRendering() const override { return realtimeRendering.load (std::memory_order_relaxed); }
    bool isHostDriven() const override { return transportIsHosts; }
    bool hasStandaloneHost() const override { return isStandaloneSession(); }
    bool isStereoOutput() const override { return stereoOutput.load (std::memory_order_relaxed); }
    bool isTransportPlaying() const override { return transportState.load (std::memory_order_relaxed) == 1; }
    CycleRange getCycleRange() const override;
    float getMainVoicePitch() const override { return mainPitch.load (std::memory_order_relaxed); }
    float getFormantShift() const override { return formantShift.load (std::memory_order_relaxed); }
    float getVolumePercent() const override { return volumePercent.load (std::memory_order_relaxed); }
    float getMainVoicePan() const override { return mainPan.load (std::memory_order_relaxed); }
    void getVoiceSettings (std::vector<VoiceSettings>& voices) const override;
    BackgroundMix getBackgroundTrack() override;
    // No command switches the diagnostic sounds on: they stay off.
    ReferenceSoundSwitches getReferenceSounds() const override { return {}; }
    void setPlayPosition (uint64_t regionKey, int32_t trackId, int32_t position, bool reset, bool fade,
                          bool updateDisplay) override;
    void moveRenderPositions (float seconds) override;
    /** Brings the render engines in line with the players (slot count, layout, harmonic range). */
    void prepareTrackRendering();

    //==============================================================================================
    // The intake's state: the sources waiting for their analysis, where the document's sources
    // came from, the detected scales, and the entries waiting to become clips with the clip of
    // each playback region (message thread unless stated)

    /** Queues a source whose analysis has been asked for; the intake takes it in once the
        analysis is done. */
    void queueSourceForAnalysis (const PendingTrackSource& source) { pendingSources.push_back (source); }
    bool hasPendingSources() const noexcept { return ! pendingSources.empty(); }
    /** Whether a source of the host's audio modification waits for its analysis. */
    bool isHostSourcePending (uint64_t hostKey) const;
    /** The waiting sources, oldest first. */
    const std::vector<PendingTrackSource>& getPendingSources() const noexcept { return pendingSources; }

    /** The source taken in for a host key (a host's audio modification); none when it has none. */
    std::optional<int32_t> findSourceOfHostKey (uint64_t hostKey) const;
    /** The host key a source was taken in for; none for a source of a file. */
    std::optional<uint64_t> findHostKeyOfSource (int32_t sourceId) const;
    /** The host key leaves the source maps (both ways, and its name) and the waiting sources. */
    void forgetHostSource (uint64_t hostKey);

    /** Queues an analysed source to become a clip at the next clip building. */
    void queueClipEntry (const AudioSourceEntry& entry) { clipState.entries.push_back (entry); }
    /** The first queued entry of a playback region; null when none. Valid until the entries
        change. */
    AudioSourceEntry* findQueuedClipEntry (uint64_t regionKey);
    /** Drops the playback region's queued entries and the readers they brought. */
    void dropQueuedClipEntries (uint64_t regionKey);

    /** The clip of a playback region; none when it has none. Also the audio thread and the
        render step, holding the playback or the document lock: whatever changes the map holds
        both. */
    std::optional<int32_t> findClipOfRegion (uint64_t regionKey) const;
    /** The clip the last clip building left current; read as findClipOfRegion. */
    int32_t getCurrentClipId() const noexcept { return clipState.currentClipId; }
    /** The playback region no longer has a clip. Takes the playback and then the document lock,
        as every change of the region clips does (a host document's audio callback reads them
        under either). */
    void forgetRegionClip (uint64_t regionKey);
    /** No playback region has a clip any more (the document's clips went); takes both locks. */
    void forgetRegionClips();

    /** The transfer recording's level curve while it records (empty otherwise); clip building
        clears it. */
    const std::vector<float>& getLiveRecordingLevels() const noexcept { return clipState.liveRecordingLevels; }
    void setLiveRecordingLevels (std::vector<float> levels) { clipState.liveRecordingLevels = std::move (levels); }

    /** What a project keeps of the intake's state. */
    struct IntakeRecord
    {
        std::vector<int32_t> regionClipIds;   // the clips of the playback regions, in region-key order
        int32_t hopPhase = 0;
        bool clipsShown = false;
        DetectedScales detectedScales;
    };
    IntakeRecord getIntakeRecord() const;
    /** A loaded project's intake state. Its region keys are not kept: every clip goes under key 0,
        and the first one stays. Takes both locks, as forgetRegionClip. */
    void restoreIntakeRecord (const IntakeRecord& record);

    /** What one intake call works on beside the session's own state: the editor's side bar and
        track panel, its handle in the analysis registry, and what the intake asks of it. */
    struct IntakeViews
    {
        IntakeSideBar& sideBar;
        IntakeTrackPanel& trackPanel;
        AnalysisResultRegistry::EditorHandle editor;
        ClipBuildingEditor& clipEditor;
        TrackSourceIntakeEditor& intakeEditor;
    };
    /** Runs one intake step (processTrackSource, placeWaitingRegions, ...) on the session's
        intake state and the views; the context lives for the call only. */
    void runIntake (const IntakeViews& views, const std::function<void (TrackSourceIntakeContext&)>& step);

private:
    friend struct SessionProbe;   // tests: region clips and host sources set up by hand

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

    std::atomic<SessionHosting> hosting;
    bool standaloneWrapper = false;
    SessionEditor* shownBy = nullptr;
    // Before the document and the recorder, whose teardown may still queue (to no one).
    SessionNotices notices;
    const Clock* clock = &Clock::system();   // read by the audio thread; set before it plays

    // Locks: see the class comment.
    juce::CriticalSection documentLock, playbackLock;
    mutable juce::CriticalSection timingLock;

    Arrangement arrangement { *this };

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
    std::unique_ptr<PreviewRendering> previewRendering;

    std::map<const juce::AudioFormatReader*, juce::String> readerPaths;   // a queued reader's file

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
    juce::AudioFormatReader* backgroundReader = nullptr;   // owned by the side bar's reader source
    std::atomic<int> backgroundChannels { 0 };             // read by the render step
    std::atomic<float> backgroundPan { 0.0f };
    std::atomic<bool> transportIsHosts { false };   // read by the render step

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
    PlaybackCounters counters;
    // The finished takes waiting to be opened (message thread). Declared before the recorder,
    // whose destruction finishes a running take and so still calls its onFinished.
    std::deque<FinishedTake> finishedTakes;
    TransferRecorder transferRecorder;

    // The current block's deadline (audio thread only).
    double blockStartMs = 0.0, blockBudgetMs = 0.0;

    // The intake's state (see its functions); clip building finds a host source's id through
    // the source maps.
    std::vector<PendingTrackSource> pendingSources;
    EditorSourceMaps sourceMaps;
    DetectedScales detectedScales;
    ClipBuildingState clipState { {}, &sourceMaps.sourceKeyMap };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Session)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};

} // namespace harlune
